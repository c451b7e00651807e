#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>

#include "BlockingWork.h"
#include "DeadlineWatch.h"
#include "HttpExchange.h"

struct MHD_Daemon;
struct MHD_Connection;

// The service's HTTP server: libmicrohttpd with a few event threads over epoll, so that a
// waiting or slow client costs a socket and a little memory, never a thread. Work that may
// block (a password hash) runs on a small pool of its own while its connection is suspended.
// Every limit on clients is set here, in one place.
class HttpServer {
public:
    struct Limits {
        unsigned eventThreads = 4;
        unsigned blockingThreads = 2;
        unsigned maxConnections = 1024;
        unsigned maxPerAddress = 128;
        // A head must fit in a connection's memory; one that does not is answered with 431.
        std::size_t connectionMemory = 64 * 1024;
        std::size_t maxHeaderLines = 100;
        std::chrono::seconds idle{10};               // silence on a connection
        std::chrono::milliseconds head{10000};       // from ready for a request to its whole head
        std::chrono::milliseconds bodyGrace{10000};  // a body may start slowly...
        std::size_t minBodyRate = 1024;              // ...then must average this many bytes/s
        std::chrono::milliseconds drain{1000};       // requests in progress at a stop
    };
    struct Tls {
        std::string certPem;
        std::string keyPem;
    };

    HttpServer(HttpHandler handler, Limits limits, bool log);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Serves on a socket that is bound and listening, with TLS when `tls` is given.
    bool Start(int listenFd, const Tls* tls, std::string& error);
    // Takes no new connections, lets requests in progress finish for a short while, then ends
    // the rest and joins every thread.
    void Stop();

private:
    struct Request;
    friend struct HttpServerCalls;
    Request* Open(MHD_Connection* connection, const char* uri);
    bool Begin(MHD_Connection* connection, const char* url, const char* method, Request& request);
    bool Body(MHD_Connection* connection, Request& request, const char* data, std::size_t* size);
    bool End(MHD_Connection* connection, Request& request);
    bool Send(MHD_Connection* connection, Request& request, const HttpResponse& response);
    void TakeLibraryRefusal(MHD_Connection* connection, Request& request);
    void Completed(MHD_Connection* connection, Request* request);

    HttpHandler m_handler;
    Limits m_limits;
    bool m_log;
    MHD_Daemon* m_daemon = nullptr;
    DeadlineWatch m_deadlines;
    BlockingWork m_blocking;
    std::mutex m_mutex;
    std::condition_variable m_idle;
    int m_inProgress = 0;
};
