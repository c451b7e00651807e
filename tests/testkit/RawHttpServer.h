#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// A small HTTP/1.1 server for tests, on 127.0.0.1 at a free port. It records every request byte
// for byte (request line, headers as sent, body) and answers as the test scripted: an answer, a
// reset, a stall, a plain close, bytes that are not HTTP, an answer that drips in. It can also
// stop listening for a while, so that connections are refused. Each connection has its own
// thread and keeps alive until the client closes it; every wait is bounded by the stop flag.
//
// Answers come from the scripted answers (SetAnswer) first, then from the handler. The scripted
// answers are kept under the server's lock, so a test may change them while a client (another
// thread or process) is talking to the server; a handler that reads the test's own variables
// would race with the test writing them.
class RawHttpServer {
public:
    struct Request {
        std::string requestLine;
        std::vector<std::pair<std::string, std::string>> headers;  // name and value as sent
        std::string body;                                          // at most kMaxRecordedBody bytes
        std::size_t bodyBytes = 0;                                 // all body bytes that arrived
        bool complete = false;  // the whole Content-Length arrived
        int connection = 0;     // 0-based number of the connection it came on

        std::string Path() const;  // the target of the request line
        // The value of a header (name without regard to case); empty when absent.
        std::string Header(const std::string& name) const;
        bool HasHeader(const std::string& name) const;
        std::vector<std::string> HeaderNames() const;  // lower-case, sorted
    };

    // RespondAndClose answers and then drops the connection without announcing it.
    // ResetInAnswer sends the head and the first half of the body, then resets.
    // Garbage sends the body as it is, with no status line or head, then closes.
    // Drip sends the answer one byte every kDripPause, then keeps the connection.
    enum class Action {
        Respond,
        RespondAndClose,
        Reset,
        Stall,
        Close,
        ResetInAnswer,
        Garbage,
        Drip
    };
    struct Reply {
        Action action = Action::Respond;
        int status = 200;
        std::string body;
        std::vector<std::string> extraHeaders;  // full header lines without CRLF
        long long declaredLength = -1;  // the Content-Length to announce; -1: the body's size

        static Reply Text(int status, std::string body) {
            return Reply{Action::Respond, status, std::move(body), {}};
        }
        static Reply Fault(Action action) { return Reply{action, 200, {}, {}}; }
    };
    using Handler = std::function<Reply(const Request&)>;

    static constexpr std::size_t kMaxRecordedBody = 8 * 1024 * 1024;
    static constexpr std::chrono::milliseconds kDripPause{20};

    // Answers every request with 200 and "OK" unless a handler is given.
    explicit RawHttpServer(Handler handler = {});
    ~RawHttpServer();
    RawHttpServer(const RawHttpServer&) = delete;
    RawHttpServer& operator=(const RawHttpServer&) = delete;

    int Port() const { return m_port; }
    std::string BaseUrl() const;  // "http://127.0.0.1:PORT"

    // From now on, requests for `path` (the request target, exactly) whose body contains
    // `bodyContains` get `reply`. A later answer for the same request wins over an earlier one.
    void SetAnswer(const std::string& path, Reply reply, const std::string& bodyContains = {});
    // Called once per request when its first body bytes have arrived (before the rest).
    void SetBodyStartHook(std::function<void()> hook);

    // Stops listening (new connections are refused; those open go on) or listens again on the
    // same port. Returns once it is so, so that a test (or a handler, before it answers) knows
    // what the next connection meets.
    void SetRefusing(bool refusing);
    bool Refusing() const;

    // Ends every connection (a stalled one too) and stops taking new ones; the port then
    // refuses. Also done when the server goes.
    void Stop();

    std::vector<Request> Requests() const;
    // The targets of the requests so far, in order.
    std::vector<std::string> Paths() const;
    int ConnectionCount() const;
    // The first bytes that arrived on a connection (to see what was spoken, TLS or HTTP).
    std::string FirstBytes(int connection) const;
    // Waits (bounded) until at least `count` requests were recorded, complete or not.
    bool WaitForRequests(std::size_t count) const;
    // Waits (bounded) until a request for `path` was recorded.
    bool WaitForPath(const std::string& path) const;
    // Waits (bounded) until the client has hung up at least `count` connections between
    // requests.
    bool WaitForHangUps(int count) const;

    // A port on 127.0.0.1 where nothing listens.
    static int ClosedPort();

private:
    struct ScriptedAnswer {
        std::string path;
        std::string bodyContains;
        Reply reply;
    };

    Reply ReplyTo(const Request& request) const;
    void AcceptLoop();
    void Serve(int fd, int connection);
    bool ReadRequest(int fd, std::string& buffer, Request& request);
    bool WaitReadable(int fd) const;
    void Record(const Request& request);
    void NoteHangUp();
    void ApplyRefusing();
    bool SendReply(int fd, const Reply& reply);

    Handler m_handler;
    int m_listenFd = -1;
    int m_port = 0;
    bool m_wantRefusing = false;  // under m_lock; the accept thread makes it so
    bool m_refusing = false;      // under m_lock
    std::atomic<bool> m_stop{false};
    std::thread m_acceptThread;

    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    std::vector<std::thread> m_connectionThreads;
    std::vector<Request> m_requests;
    std::vector<std::string> m_firstBytes;
    int m_hangUps = 0;
    std::function<void()> m_bodyStartHook;
    std::vector<ScriptedAnswer> m_answers;
};

// The value of a field of a url-encoded body ("a=1&b=2"), decoded; empty when absent.
std::string FormValue(const std::string& body, const std::string& name);
