/*
 * Runs HTTP or HTTPS on libmicrohttpd and turns its C callbacks into calls on an HttpExchange.
 * Open makes a Request, Begin fills it from the head and makes the exchange, Body feeds that, End
 * asks it for the answer, and Completed logs and frees the Request. Answers that may block are
 * worked out on another thread while the connection is suspended, and End is then entered again to
 * send them. DeadlineWatch ends connections that are too slow, and a count of begun requests lets
 * Stop wait for them before the daemon goes.
 */
#include "HttpServer.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <optional>

#include "RequestLog.h"

#if MHD_VERSION < 0x00097500
#error "libmicrohttpd 0.9.75 or later is needed"
#endif

namespace {

using Clock = DeadlineWatch::Clock;

// After a refusal in the middle of a body the rest is read and dropped, so that the answer
// reaches a client still sending; beyond this much the connection is simply ended.
const std::size_t kMaxDroppedBytes = 1024 * 1024;

struct Peer {
    std::string address;
    std::string peer;
};

// Both texts stay empty when the library gives no address. An IPv6 address goes in brackets, as
// its own colons would otherwise run into the one before the port.
Peer PeerOf(MHD_Connection* connection) {
    const MHD_ConnectionInfo* info =
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    Peer peer;
    if (!info || !info->client_addr) {
        return peer;
    }
    char text[INET6_ADDRSTRLEN] = "";
    const sockaddr* addr = info->client_addr;
    if (addr->sa_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(addr);
        inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
        peer.address = text;
        peer.peer = "[" + peer.address + "]:" + std::to_string(ntohs(v6->sin6_port));
    } else {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(addr);
        inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
        peer.address = text;
        peer.peer = peer.address + ":" + std::to_string(ntohs(v4->sin_port));
    }
    return peer;
}

MHD_Result CollectPair(void* cls, MHD_ValueKind, const char* key, const char* value) {
    auto* pairs = static_cast<std::vector<std::pair<std::string, std::string>>*>(cls);
    pairs->emplace_back(key ? key : "", value ? value : "");
    return MHD_YES;
}

// The library's own complaints are about single clients; the request log says what matters.
void DropLibraryLog(void*, const char*, va_list) {}

// The time this many bytes may take at the least rate: 5000 bytes at 1000 a second give 5000 *
// 1000 / 1000 = 5000 ms. A rate of zero counts as 1, which keeps the division defined.
std::chrono::milliseconds TimeFor(std::size_t bytes, std::size_t rate) {
    return std::chrono::milliseconds(bytes * 1000 / (rate ? rate : 1));
}

}  // namespace

// State of one request, reached through the library's context pointer. The event thread uses it,
// except that a worker has it while the connection is suspended. exchange is declared after http
// and so destroyed before it, which lets an exchange keep a reference to the HttpRequest it was
// made from.
struct HttpServer::Request {
    HttpRequest http;
    bool begun = false;  // the request reached Begin: the library took its head
    std::unique_ptr<HttpExchange> exchange;
    std::optional<HttpResponse> pending;  // waits for the body's end, or came from a worker
    bool stopped = false;                 // the exchange took no more of the body
    bool working = false;                 // a worker has the answer in hand
    bool sent = false;
    int status = 0;
    std::size_t bytesIn = 0;
    std::size_t bytesOut = 0;
    std::size_t bodyBytes = 0;
    std::size_t dropped = 0;
    Clock::time_point started = Clock::now();
    std::chrono::system_clock::time_point when = std::chrono::system_clock::now();
};

// The C callbacks, which reach the server's private parts.
struct HttpServerCalls {
    // The library calls this several times for one request: first with the head alone, then for
    // the pieces of the body, and last with a size of zero. begun tells the first call from the
    // last, as both can come without data.
    static MHD_Result OnRequest(void* self, MHD_Connection* connection, const char* url,
                                const char* method, const char*, const char* data,
                                std::size_t* size, void** context) {
        auto* server = static_cast<HttpServer*>(self);
        auto* request = static_cast<HttpServer::Request*>(*context);
        bool go = false;
        try {
            if (!request) {
                request = server->Open(connection, url);
                *context = request;
            }
            if (!request->begun) {
                go = server->Begin(connection, url, method, *request);
            } else if (*size > 0) {
                go = server->Body(connection, *request, data, size);
            } else {
                go = server->End(connection, *request);
            }
        } catch (...) {
            go = false;  // the connection ends; nothing may unwind through the library
        }
        return go ? MHD_YES : MHD_NO;
    }

    // The request line has been read. The request is ours from here on, so that one the
    // library refuses itself (a head too large or malformed) still reaches Completed.
    static void* OnRequestLine(void* self, const char* uri, MHD_Connection* connection) {
        try {
            return static_cast<HttpServer*>(self)->Open(connection, uri);
        } catch (...) {
            return nullptr;  // out of memory: the access handler makes it, or the request ends
        }
    }

    static void OnCompleted(void* self, MHD_Connection* connection, void** context,
                            MHD_RequestTerminationCode) {
        static_cast<HttpServer*>(self)->Completed(connection,
                                                  static_cast<HttpServer::Request*>(*context));
        *context = nullptr;
    }

    static void OnConnection(void* self, MHD_Connection* connection, void** context,
                             MHD_ConnectionNotificationCode what) {
        auto* server = static_cast<HttpServer*>(self);
        if (what == MHD_CONNECTION_NOTIFY_STARTED) {
            const MHD_ConnectionInfo* info =
                MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
            *context = new Peer(PeerOf(connection));
            if (info) {
                // The connection is the key in m_deadlines. The time allowed for its first head
                // starts here, before any of it is read, so a TLS handshake counts too.
                server->m_deadlines.Watch(connection, info->connect_fd,
                                          Clock::now() + server->m_limits.head);
            }
        } else {
            server->m_deadlines.Forget(connection);
            delete static_cast<Peer*>(*context);
            *context = nullptr;
        }
    }
};

HttpServer::HttpServer(HttpHandler handler, Limits limits, bool log)
    : m_handler(std::move(handler)),
      m_limits(limits),
      m_log(log),
      m_blocking(limits.blockingThreads) {}

HttpServer::~HttpServer() {
    Stop();
}

bool HttpServer::Start(int listenFd, const Tls* tls, std::string& error) {
    // The library must be told the family of a socket it did not open. If getsockname fails, the
    // zeroed family leaves the IPv6 flag off.
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    getsockname(listenFd, reinterpret_cast<sockaddr*>(&bound), &length);
    // End needs suspending for answers that may block; the inter-thread channel lets a resume or a
    // quiesce wake an event thread that sleeps in epoll.
    unsigned flags = MHD_USE_EPOLL_INTERNAL_THREAD | MHD_ALLOW_SUSPEND_RESUME | MHD_USE_ITC;
    if (bound.ss_family == AF_INET6) {
        flags |= MHD_USE_IPv6;
    }
    if (tls) {
        flags |= MHD_USE_TLS;
    }
    // Without tls the certificate and key rows turn into MHD_OPTION_END, which ends the list
    // early, so no row that plain HTTP needs may come after them.
    MHD_OptionItem options[] = {
        {MHD_OPTION_LISTEN_SOCKET, listenFd, nullptr},
        {MHD_OPTION_THREAD_POOL_SIZE, m_limits.eventThreads, nullptr},
        {MHD_OPTION_CONNECTION_LIMIT, m_limits.maxConnections, nullptr},
        {MHD_OPTION_PER_IP_CONNECTION_LIMIT, m_limits.maxPerAddress, nullptr},
        {MHD_OPTION_CONNECTION_MEMORY_LIMIT, static_cast<intptr_t>(m_limits.connectionMemory),
         nullptr},
        {MHD_OPTION_CONNECTION_TIMEOUT, static_cast<intptr_t>(m_limits.idle.count()), nullptr},
        {MHD_OPTION_NOTIFY_COMPLETED, reinterpret_cast<intptr_t>(&HttpServerCalls::OnCompleted),
         this},
        {MHD_OPTION_NOTIFY_CONNECTION, reinterpret_cast<intptr_t>(&HttpServerCalls::OnConnection),
         this},
        {MHD_OPTION_URI_LOG_CALLBACK, reinterpret_cast<intptr_t>(&HttpServerCalls::OnRequestLine),
         this},
        {MHD_OPTION_EXTERNAL_LOGGER, reinterpret_cast<intptr_t>(&DropLibraryLog), nullptr},
        {MHD_OPTION_SIGPIPE_HANDLED_BY_APP, 1, nullptr},
        {tls ? MHD_OPTION_HTTPS_MEM_CERT : MHD_OPTION_END, 0,
         tls ? const_cast<char*>(tls->certPem.c_str()) : nullptr},
        {tls ? MHD_OPTION_HTTPS_MEM_KEY : MHD_OPTION_END, 0,
         tls ? const_cast<char*>(tls->keyPem.c_str()) : nullptr},
        {MHD_OPTION_END, 0, nullptr},
    };
    m_daemon = MHD_start_daemon(flags, 0, nullptr, nullptr, &HttpServerCalls::OnRequest, this,
                                MHD_OPTION_ARRAY, options, MHD_OPTION_END);
    if (!m_daemon) {
        error = tls ? "cannot start the HTTPS server (is the certificate and key pair valid?)"
                    : "cannot start the HTTP server";
        return false;
    }
    return true;
}

// Accepting ends first, then requests in progress get up to m_limits.drain to finish, then the
// workers and the daemon end. With no daemon it returns at once, so the destructor may call it
// again after an explicit Stop.
void HttpServer::Stop() {
    if (!m_daemon) {
        return;
    }
    const MHD_socket listening = MHD_quiesce_daemon(m_daemon);
    if (listening != MHD_INVALID_SOCKET) {
        ::close(listening);
    }
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_idle.wait_for(lock, m_limits.drain, [this] { return m_inProgress == 0; });
    }
    // Suspended connections must be resumed before the daemon stops: the workers finish first.
    m_blocking.Finish();
    // Ends the connections still open and runs the callbacks for them, so the server's members
    // must still exist here.
    MHD_stop_daemon(m_daemon);
    m_daemon = nullptr;
}

HttpServer::Request* HttpServer::Open(MHD_Connection* connection, const char* uri) {
    auto request = std::make_unique<Request>();
    HttpRequest& http = request->http;
    http.path = uri ? uri : "";  // until Begin: the target as the request line has it
    const auto* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    if (info && info->socket_context) {
        const Peer* peer = static_cast<const Peer*>(info->socket_context);
        http.peerAddress = peer->address;
        http.peer = peer->peer;
    }
    return request.release();
}

bool HttpServer::Begin(MHD_Connection* connection, const char* url, const char* method,
                       Request& r) {
    // Set before the handler can throw, because Completed lowers m_inProgress for begun requests
    // however they end.
    r.begun = true;
    // The body's deadlines and the logged duration run from the moment the whole head is in.
    r.started = Clock::now();
    r.when = std::chrono::system_clock::now();
    {
        // Counted from here: a stop waits a while for requests whose heads are in.
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_inProgress;
    }
    HttpRequest& http = r.http;
    http.method = method ? method : "";
    http.path = url ? url : "";
    MHD_get_connection_values(connection, MHD_HEADER_KIND, &CollectPair, &http.headers);
    MHD_get_connection_values(connection, MHD_GET_ARGUMENT_KIND, &CollectPair, &http.query);
    r.bytesIn = http.method.size() + http.path.size() + 13;
    for (const auto& [name, value] : http.headers) {
        r.bytesIn += name.size() + value.size() + 4;
    }
    m_deadlines.Set(connection, Clock::now() + m_limits.bodyGrace);

    if (http.headers.size() > m_limits.maxHeaderLines) {
        HttpResponse refusal;
        refusal.status = 431;
        refusal.body = "Too many header lines";
        refusal.Set("Content-Type", "text/plain; charset=utf-8");
        refusal.close = true;
        return Send(connection, r, refusal);
    }
    r.exchange = m_handler(http);
    if (auto early = r.exchange->Early()) {
        early->close = true;
        return Send(connection, r, *early);
    }
    return true;
}

bool HttpServer::Body(MHD_Connection* connection, Request& request, const char* data,
                      std::size_t* size) {
    // Setting the size to zero tells the library that the whole piece was taken; anything left
    // would be offered again.
    const std::size_t length = *size;
    *size = 0;
    request.bytesIn += length;
    request.bodyBytes += length;
    // Counted from the start and the total, not from the last piece, so a trickle falls behind:
    // with a grace of 10 s and 1000 bytes a second, 5000 bytes in all put the deadline at 10 + 5 =
    // 15 s after the start.
    m_deadlines.Set(connection, request.started + m_limits.bodyGrace +
                                    TimeFor(request.bodyBytes, m_limits.minBodyRate));
    if (request.sent) {
        return true;
    }
    // The refusal in pending waits for End. Past the limit it is lost with the connection:
    // 1,000,000 bytes dropped and a piece of 60,000 make 1,060,000, over 1,048,576, so false comes
    // back.
    if (request.stopped) {
        request.dropped += length;
        return request.dropped <= kMaxDroppedBytes;
    }
    if (request.exchange->Feed(data, length)) {
        return true;
    }
    request.stopped = true;
    // Work for later is not run here: an exchange that offers only that after refusing a body is
    // answered with an empty 500.
    HttpReply reply = request.exchange->Finish(false);
    request.pending = reply.now ? *reply.now : HttpResponse{};
    request.pending->close = true;
    return true;
}

bool HttpServer::End(MHD_Connection* connection, Request& request) {
    m_deadlines.Pause(connection);
    if (request.sent || request.working) {
        return true;
    }
    // Holds a refusal made in Body, or the worker's result once the resumed connection brings the
    // library back here.
    if (request.pending) {
        return Send(connection, request, *request.pending);
    }
    HttpReply reply = request.exchange->Finish(true);
    if (reply.now) {
        return Send(connection, request, *reply.now);
    }
    request.working = true;
    // Comes before Post: a quick worker could otherwise resume a connection not yet suspended,
    // which would then sleep on.
    MHD_suspend_connection(connection);
    m_blocking.Post([connection, &request, work = std::move(reply.later)] {
        try {
            request.pending = work();
        } catch (...) {
            request.pending = HttpResponse{};
            request.pending->body = "Internal error";
        }
        // Cleared before the resume, after which the event thread may enter End at any moment and
        // must find working false and pending filled.
        request.working = false;
        MHD_resume_connection(connection);
    });
    return true;
}

// Queues the answer; false makes OnRequest end the connection. sent changes only once the library
// has accepted the answer, and Completed logs only requests that have it set.
bool HttpServer::Send(MHD_Connection* connection, Request& request, const HttpResponse& response) {
    // The body is copied because response may be a local that dies before the library writes it
    // out.
    MHD_Response* answer = MHD_create_response_from_buffer(
        response.body.size(), const_cast<char*>(response.body.data()), MHD_RESPMEM_MUST_COPY);
    if (!answer) {
        return false;
    }
    for (const auto& [name, value] : response.headers) {
        MHD_add_response_header(answer, name.c_str(), value.c_str());
    }
    if (response.close) {
        MHD_add_response_header(answer, MHD_HTTP_HEADER_CONNECTION, "close");
    }
    const bool queued =
        MHD_queue_response(connection, static_cast<unsigned>(response.status), answer) == MHD_YES;
    MHD_destroy_response(answer);
    if (queued) {
        request.sent = true;
        request.status = response.status;
        request.bytesOut = response.body.size();
    }
    return queued;
}

// A request the library answered itself, before its head reached Begin (a head too large for
// a connection's memory: 431; a malformed header line: 400), is logged like any other, with the
// library's status. Its method and the size of its head are not known here.
void HttpServer::TakeLibraryRefusal(MHD_Connection* connection, Request& request) {
    const MHD_ConnectionInfo* status =
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_HTTP_STATUS);
    if (status == nullptr || status->http_status == 0) {
        return;  // nothing was answered: the client went away or fell silent
    }
    request.sent = true;
    request.status = static_cast<int>(status->http_status);
    request.http.method = "-";
}

void HttpServer::Completed(MHD_Connection* connection, Request* request) {
    if (!request) {
        return;
    }
    // A kept-alive connection now has the head's time limit for its next request, idle time
    // included; after End's Pause it would otherwise have no deadline.
    m_deadlines.Set(connection, Clock::now() + m_limits.head);
    const bool begun = request->begun;
    if (!begun) {
        TakeLibraryRefusal(connection, *request);
    }
    if (m_log && request->sent) {
        RequestLogEntry entry;
        entry.when = request->when;
        entry.peer = request->http.peer;
        entry.method = request->http.method;
        entry.target = request->http.path;
        entry.status = request->status;
        entry.bytesIn = request->bytesIn;
        entry.bytesOut = request->bytesOut;
        entry.duration =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - request->started);
        std::fprintf(stderr, "%s\n", FormatRequestLogLine(entry).c_str());
    }
    delete request;
    // Only Begin raised the count, so a request the library refused itself must not lower it.
    if (!begun) {
        return;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    // The last one out wakes Stop, which waits for zero.
    if (--m_inProgress == 0) {
        m_idle.notify_all();
    }
}
