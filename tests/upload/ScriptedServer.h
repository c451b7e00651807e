#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// One request as the server read it.
struct RecordedRequest {
    std::string method;
    std::string path;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
};

// What to answer: a status and a body, or no answer at all (the connection is closed).
struct ScriptedReply {
    int status = 200;
    std::string body;
    bool drop = false;
};

// A small HTTP/1.1 server on 127.0.0.1 (a free port) for tests: it reads each request whole,
// keeps it, and answers what the handler says. Keep-alive connections are served until the
// client closes them. Stops and joins everything when destroyed.
class ScriptedServer {
public:
    using Handler = std::function<ScriptedReply(const RecordedRequest&)>;
    explicit ScriptedServer(Handler handler);
    ~ScriptedServer();
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    std::vector<RecordedRequest> Requests() const;
    // The paths of the requests so far, in order.
    std::vector<std::string> Paths() const;

private:
    void Accept();
    void Serve(int fd);

    Handler m_handler;
    int m_listen = -1;
    int m_port = 0;
    std::thread m_acceptor;
    mutable std::mutex m_lock;
    std::vector<RecordedRequest> m_requests;
    std::vector<int> m_connections;
    std::vector<std::thread> m_workers;
    bool m_bStopping = false;
};

// The field value of a url-encoded body ("a=1&b=2"), decoded; empty when absent.
std::string FormValue(const std::string& body, const std::string& name);
