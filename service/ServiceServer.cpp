#include "ServiceServer.h"

#include <sys/socket.h>

#include <cstdio>

#include "ConnectionStream.h"
#include "RequestLog.h"

namespace {

// The connection whose request this thread serves: httplib calls the logger with only the
// request and the answer.
thread_local Connection* t_current = nullptr;

// httplib hands each accepted socket to a task queue. This one passes it straight to the hub,
// which decides when a thread is needed.
class HubQueue : public httplib::TaskQueue {
public:
    explicit HubQueue(ConnectionHub& hub) : m_hub(hub) {}
    void enqueue(std::function<void()> fn) override { fn(); }
    void shutdown() override { m_hub.Shutdown(); }

private:
    ConnectionHub& m_hub;
};

// An answer that says so, or one to a request that could not be framed, ends the connection:
// whatever follows on it cannot be trusted to start a request.
bool EndsConnection(const httplib::Response& res) {
    return res.get_header_value("Connection") == "close" || res.status == 400 ||
           res.status == 413 || res.status == 414 || res.status == 431;
}

}  // namespace

ServiceServer::ServiceServer(bool log, ConnectionHub::Limits limits)
    : m_log(log), m_hub(limits, [this](Connection& conn) { return ServeOne(conn); }) {
    new_task_queue = [this] { return new HubQueue(m_hub); };
    // Only what the Keep-Alive header tells clients; the hub applies the limits.
    set_keep_alive_timeout(
        std::chrono::duration_cast<std::chrono::seconds>(limits.keepAlive).count());
    set_keep_alive_max_count(limits.requestsPerConnection);
    set_logger(
        [this](const httplib::Request& req, const httplib::Response& res) { Log(req, res); });
}

ServiceServer::~ServiceServer() {
    m_hub.Shutdown();
}

void ServiceServer::WidenBacklog() {
    ::listen(svr_sock_, SOMAXCONN);
}

bool ServiceServer::process_and_close_socket(socket_t sock) {
    m_hub.Adopt(sock);
    return true;
}

bool ServiceServer::ServeOne(Connection& conn) {
    conn.bytesIn = 0;
    conn.closeAfter = false;
    t_current = &conn;
    ConnectionStream stream(conn, m_hub.Settings().io);
    bool clientCloses = false;
    const bool last = ++conn.requests >= m_hub.Settings().requestsPerConnection;
    const bool answered = process_request(stream, last, clientCloses, nullptr);
    t_current = nullptr;
    return answered && !last && !clientCloses && !conn.closeAfter;
}

void ServiceServer::Log(const httplib::Request& req, const httplib::Response& res) {
    Connection* conn = t_current;
    if (!conn) {
        return;
    }
    conn->closeAfter = EndsConnection(res);
    if (!m_log) {
        return;
    }
    RequestLogEntry entry;
    entry.when = std::chrono::system_clock::now();
    entry.peer = conn->Peer();
    entry.method = req.method;
    entry.target = req.path;
    entry.status = res.status;
    entry.bytesIn = conn->bytesIn;
    entry.bytesOut = res.body.size();
    entry.duration = std::chrono::duration_cast<std::chrono::milliseconds>(
        Connection::Clock::now() - conn->started);
    std::fprintf(stderr, "%s\n", FormatRequestLogLine(entry).c_str());
}
