/*
 * A scripted HTTP/1.1 server on loopback that records what clients send and can misbehave on
 * demand. The accept thread gives each connection a thread of its own, where Serve reads a
 * request, records it, picks a reply and sends it, then goes on to the next request on that
 * connection. m_lock guards the lists and counters shared with the test, and m_changed wakes the
 * test's waits when they change. The threads wait in short polls so that they notice m_stop, and
 * Stop joins them all before it closes the listening socket.
 */
#include "testkit/RawHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

namespace {

// How long a thread waits before it looks at m_stop again; a longer time makes Stop slower.
constexpr int kPollMs = 20;
// The longest the test's own waits last before they give up, so that a missing request fails a
// test instead of hanging it.
constexpr auto kWaitLimit = std::chrono::seconds(20);

std::string Lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

// Listens on `port` (0: a free one, which `port` then holds). The address may be taken again at
// once, while connections of an earlier listener on it are still open.
int ListenOnLoopback(int& port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    socklen_t length = sizeof address;
    const int reuse = 1;
    // The option only helps when set before bind, and the port number can be asked for only after
    // it.
    if (fd < 0 || setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse) != 0 ||
        bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(fd, 64) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("test server cannot listen");
    }
    port = ntohs(address.sin_port);
    return fd;
}

// Repeats because one send may take only part of the data. MSG_NOSIGNAL makes a client that has
// gone an error here instead of a signal that ends the test program.
bool SendAll(int fd, const std::string& data) {
    std::size_t sent = 0;
    while (sent < data.size()) {
        const ssize_t n = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// Undoes form encoding: "a%2Fb+c" becomes "a/b c". A percent sign with fewer than two characters
// after it stays as it is, so "5%" is unchanged.
std::string FormDecode(const std::string& raw) {
    std::string text;
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '+') {
            text += ' ';
        } else if (raw[i] == '%' && i + 2 < raw.size()) {
            text += static_cast<char>(std::strtol(raw.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        } else {
            text += raw[i];
        }
    }
    return text;
}

std::string StatusLine(int status) {
    const char* reason = status == 200 ? "OK" : status < 400 ? "Redirect" : "Error";
    return "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n";
}

}  // namespace

// Takes what stands between the first and the last space, query included: "GET /a?b=1 HTTP/1.1"
// gives "/a?b=1". A line with fewer than two spaces gives an empty path.
std::string RawHttpServer::Request::Path() const {
    const auto first = requestLine.find(' ');
    const auto last = requestLine.rfind(' ');
    return first == std::string::npos || last <= first
               ? std::string()
               : requestLine.substr(first + 1, last - first - 1);
}

// The first match wins, and a missing header looks the same as an empty one; HasHeader tells them
// apart.
std::string RawHttpServer::Request::Header(const std::string& name) const {
    for (const auto& h : headers) {
        if (Lower(h.first) == Lower(name)) {
            return h.second;
        }
    }
    return std::string();
}

bool RawHttpServer::Request::HasHeader(const std::string& name) const {
    return std::any_of(headers.begin(), headers.end(),
                       [&](const auto& h) { return Lower(h.first) == Lower(name); });
}

// Lowered and sorted, so a test can compare with a fixed list whatever order or case the client
// used. A repeated header appears as often as it was sent.
std::vector<std::string> RawHttpServer::Request::HeaderNames() const {
    std::vector<std::string> names;
    for (const auto& h : headers) {
        names.push_back(Lower(h.first));
    }
    std::sort(names.begin(), names.end());
    return names;
}

RawHttpServer::RawHttpServer(Handler handler) : m_handler(std::move(handler)) {
    if (!m_handler) {
        m_handler = [](const Request&) { return Reply::Text(200, "OK"); };
    }
    // Listening starts before the thread does: the port is known and clients can connect as soon
    // as the constructor returns, even if the first accept comes later.
    m_listenFd = ListenOnLoopback(m_port);
    m_acceptThread = std::thread([this] { AcceptLoop(); });
}

RawHttpServer::~RawHttpServer() {
    Stop();
}

void RawHttpServer::Stop() {
    m_stop = true;
    // The accept thread goes first, since it is the one that adds connection threads; after this
    // join the list can no longer grow.
    if (m_acceptThread.joinable()) {
        m_acceptThread.join();
    }
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Taken out under the lock but joined without it: a connection thread may need m_lock to
        // finish, and joining while holding it would block both for good.
        threads.swap(m_connectionThreads);
    }
    for (std::thread& t : threads) {
        t.join();
    }
    // No thread uses the listening socket any more. The -1 keeps a second Stop, such as the
    // destructor's, from closing the number again.
    if (m_listenFd >= 0) {
        close(m_listenFd);
        m_listenFd = -1;
    }
}

void RawHttpServer::SetAnswer(const std::string& path, Reply reply,
                              const std::string& bodyContains) {
    std::lock_guard<std::mutex> guard(m_lock);
    // Answers are added, not replaced; ReplyTo searches from the newest, so a later answer for the
    // same path and body wins. An empty bodyContains matches every body.
    m_answers.push_back({path, bodyContains, std::move(reply)});
}

RawHttpServer::Reply RawHttpServer::ReplyTo(const Request& request) const {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (auto it = m_answers.rbegin(); it != m_answers.rend(); ++it) {
            if (it->path == request.Path() &&
                request.body.find(it->bodyContains) != std::string::npos) {
                return it->reply;
            }
        }
    }
    // Called after the lock is released, so a handler may use the server's own methods, which take
    // m_lock, and a slow one does not hold up other connections.
    return m_handler(request);
}

std::string RawHttpServer::BaseUrl() const {
    return "http://127.0.0.1:" + std::to_string(m_port);
}

void RawHttpServer::SetBodyStartHook(std::function<void()> hook) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_bodyStartHook = std::move(hook);
}

std::vector<RawHttpServer::Request> RawHttpServer::Requests() const {
    std::lock_guard<std::mutex> guard(m_lock);
    // A copy, as connection threads may add requests while the test looks at the result.
    return m_requests;
}

std::vector<std::string> RawHttpServer::Paths() const {
    std::vector<std::string> paths;
    for (const Request& request : Requests()) {
        paths.push_back(request.Path());
    }
    return paths;
}

int RawHttpServer::ConnectionCount() const {
    std::lock_guard<std::mutex> guard(m_lock);
    // Each accepted connection adds one entry to m_firstBytes, even if it never sends a byte.
    return static_cast<int>(m_firstBytes.size());
}

std::string RawHttpServer::FirstBytes(int connection) const {
    std::lock_guard<std::mutex> guard(m_lock);
    // Empty until the connection's first bytes have come; a number that no connection has throws
    // std::out_of_range.
    return m_firstBytes.at(static_cast<std::size_t>(connection));
}

bool RawHttpServer::WaitForRequests(std::size_t count) const {
    std::unique_lock<std::mutex> guard(m_lock);
    // Counts recorded requests, among them those whose body broke off. Requests recorded before
    // the call count too, so it can return true at once.
    return m_changed.wait_for(guard, kWaitLimit, [&] { return m_requests.size() >= count; });
}

bool RawHttpServer::WaitForPath(const std::string& path) const {
    std::unique_lock<std::mutex> guard(m_lock);
    return m_changed.wait_for(guard, kWaitLimit, [&] {
        return std::any_of(m_requests.begin(), m_requests.end(),
                           [&](const Request& r) { return r.Path() == path; });
    });
}

bool RawHttpServer::WaitForHangUps(int count) const {
    std::unique_lock<std::mutex> guard(m_lock);
    return m_changed.wait_for(guard, kWaitLimit, [&] { return m_hangUps >= count; });
}

// Listening for a moment makes the system pick a free port; once closed, connections to it are
// refused for as long as nobody else takes it.
int RawHttpServer::ClosedPort() {
    int port = 0;
    const int fd = ListenOnLoopback(port);
    close(fd);
    return port;
}

void RawHttpServer::SetRefusing(bool refusing) {
    std::unique_lock<std::mutex> guard(m_lock);
    // Only states the wish: the accept thread opens or closes the socket in ApplyRefusing. Waiting
    // for m_refusing to follow means the change is normally in force when this returns.
    m_wantRefusing = refusing;
    m_changed.wait_for(guard, kWaitLimit, [&] { return m_refusing == refusing || m_stop; });
}

bool RawHttpServer::Refusing() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_refusing;
}

// On the accept thread, which alone uses the listening socket while the server runs.
void RawHttpServer::ApplyRefusing() {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_wantRefusing == m_refusing) {
        return;
    }
    if (m_wantRefusing) {
        // With no listening socket the system itself refuses new connections. Those already
        // accepted have their own sockets and go on.
        close(m_listenFd);
        m_listenFd = -1;
    } else {
        // m_port still holds the number from the first time, so the server comes back where
        // clients expect it.
        m_listenFd = ListenOnLoopback(m_port);
    }
    m_refusing = m_wantRefusing;
    m_changed.notify_all();
}

void RawHttpServer::AcceptLoop() {
    while (!m_stop) {
        ApplyRefusing();
        // While refusing there is no socket to poll, so the thread sleeps on m_changed and wakes
        // at least every kPollMs to look at the wish and at m_stop.
        if (m_listenFd < 0) {
            std::unique_lock<std::mutex> guard(m_lock);
            m_changed.wait_for(guard, std::chrono::milliseconds(kPollMs),
                               [&] { return m_wantRefusing != m_refusing; });
            continue;
        }
        if (!WaitReadable(m_listenFd)) {
            continue;
        }
        const int fd = accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        std::lock_guard<std::mutex> guard(m_lock);
        // The connection's number is its index in m_firstBytes. The entry is added before the
        // thread starts, so that Serve finds its place there.
        const int connection = static_cast<int>(m_firstBytes.size());
        m_firstBytes.emplace_back();
        m_connectionThreads.emplace_back([this, fd, connection] { Serve(fd, connection); });
    }
}

bool RawHttpServer::WaitReadable(int fd) const {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, kPollMs) > 0;
}

void RawHttpServer::NoteHangUp() {
    std::lock_guard<std::mutex> guard(m_lock);
    ++m_hangUps;
    m_changed.notify_all();
}

void RawHttpServer::Record(const Request& request) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_requests.push_back(request);
    m_changed.notify_all();
}

// Reads one request, returning true once its whole body is in and false on a stop, a close or an
// error; the request then holds what had come. Bytes beyond the body stay in `buffer` for the next
// call: with length 5, "helloGET" leaves "GET".
bool RawHttpServer::ReadRequest(int fd, std::string& buffer, Request& request) {
    std::size_t headEnd;
    bool bodyStarted = false;
    std::size_t contentLength = 0;
    char chunk[65536];
    for (;;) {
        headEnd = buffer.find("\r\n\r\n");
        // An empty request line means the head is still to be parsed. Once it is set, a blank line
        // inside the body cannot be taken for another head.
        if (headEnd != std::string::npos && request.requestLine.empty()) {
            std::size_t pos = buffer.find("\r\n");
            request.requestLine = buffer.substr(0, pos);
            // `pos` stands on the line break before the next header. The last header's own line
            // break is the one at headEnd, which ends the loop.
            while (pos < headEnd) {
                const std::size_t next = buffer.find("\r\n", pos + 2);
                const std::string line = buffer.substr(pos + 2, next - pos - 2);
                const auto colon = line.find(':');
                std::string value = line.substr(colon + 1);
                value.erase(0, value.find_first_not_of(' '));
                request.headers.emplace_back(line.substr(0, colon), value);
                pos = next;
            }
            const std::string length = request.Header("Content-Length");
            contentLength = length.empty() ? 0 : std::stoul(length);
            buffer.erase(0, headEnd + 4);
        }
        if (!request.requestLine.empty()) {
            const std::size_t take = std::min(buffer.size(), contentLength - request.bodyBytes);
            if (take > 0 && !bodyStarted) {
                bodyStarted = true;
                // Copied under the lock and run without it, so the hook may call the server. It
                // runs on the connection's thread, once per request that has a body, before any of
                // that body is stored; reading waits until it returns.
                std::function<void()> hook;
                {
                    std::lock_guard<std::mutex> guard(m_lock);
                    hook = m_bodyStartHook;
                }
                if (hook) {
                    hook();
                }
            }
            // The stored body is capped at kMaxRecordedBody while bodyBytes counts everything. The
            // text matching in ReplyTo therefore sees only the stored part.
            const std::size_t keep = std::min(take, kMaxRecordedBody - request.body.size());
            request.body.append(buffer, 0, keep);
            request.bodyBytes += take;
            buffer.erase(0, take);
            // With no Content-Length, or one of 0, this holds at once and nothing more is read.
            if (request.bodyBytes == contentLength) {
                request.complete = true;
                return true;
            }
        }
        while (!WaitReadable(fd)) {
            if (m_stop) {
                return false;
            }
        }
        const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) {
            return false;
        }
        buffer.append(chunk, static_cast<std::size_t>(n));
    }
}

void RawHttpServer::Serve(int fd, int connection) {
    std::string buffer;
    bool firstRead = true;
    for (;;) {
        Request request;
        request.connection = connection;
        if (firstRead) {
            while (!m_stop && !WaitReadable(fd)) {
            }
            char peek[16];
            // Peeking leaves the bytes in the socket for ReadRequest. It takes what has arrived,
            // up to 16 bytes, which may be fewer.
            const ssize_t n = recv(fd, peek, sizeof peek, MSG_PEEK);
            std::lock_guard<std::mutex> guard(m_lock);
            m_firstBytes[static_cast<std::size_t>(connection)].assign(
                peek, n > 0 ? static_cast<std::size_t>(n) : 0);
            firstRead = false;
        }
        const bool complete = ReadRequest(fd, buffer, request);
        // A request whose head arrived is recorded even when its body broke off. A connection that
        // ends with nothing pending counts as a hang-up, also after earlier requests on it were
        // answered.
        if (!request.requestLine.empty()) {
            Record(request);
        } else if (!m_stop && buffer.empty()) {
            NoteHangUp();
        }
        if (!complete || m_stop) {
            break;
        }
        const Reply reply = ReplyTo(request);
        if (reply.action == Action::Reset) {
            linger hard{1, 0};  // close with RST instead of FIN
            setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
            break;
        }
        if (reply.action == Action::Close) {
            break;
        }
        if (reply.action == Action::Stall) {
            // Holds the connection open without an answer until Stop. The sleep is needed because
            // polling returns at once when the client has sent more or closed, and the loop would
            // spin.
            while (!m_stop) {
                WaitReadable(fd);
                std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
            }
            break;
        }
        if (!SendReply(fd, reply)) {
            break;
        }
    }
    close(fd);
}

// Sends an answer as scripted; false when the connection is to end after it.
bool RawHttpServer::SendReply(int fd, const Reply& reply) {
    if (reply.action == Action::Garbage) {
        SendAll(fd, reply.body);
        return false;
    }
    // A negative declaredLength means the body's real size. Any other value is sent as given: 10
    // for the body "hello" leaves the client waiting for 5 more bytes.
    const std::size_t declared = reply.declaredLength >= 0
                                     ? static_cast<std::size_t>(reply.declaredLength)
                                     : reply.body.size();
    std::string head =
        StatusLine(reply.status) + "Content-Length: " + std::to_string(declared) + "\r\n";
    for (const std::string& line : reply.extraHeaders) {
        head += line + "\r\n";
    }
    head += "\r\n";
    if (reply.action == Action::ResetInAnswer) {
        // Sends the full head and half the body, 4 bytes of 8, then sets the socket so that the
        // close in Serve resets the connection.
        SendAll(fd, head + reply.body.substr(0, reply.body.size() / 2));
        linger hard{1, 0};
        setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        return false;
    }
    if (reply.action == Action::Drip) {
        const std::string all = head + reply.body;
        for (std::size_t i = 0; i < all.size(); ++i) {
            // One byte per send with a pause after each. m_stop is checked for every byte, so a
            // long answer does not hold up Stop.
            if (m_stop || !SendAll(fd, all.substr(i, 1))) {
                return false;
            }
            std::this_thread::sleep_for(kDripPause);
        }
        return true;
    }
    if (reply.action == Action::RespondAndClose) {
        // The answer and the end of the connection leave together, so that no client can read
        // the answer and still find the connection open for its next request.
        const int on = 1;
        // Corking holds back a last partial segment until the shutdown, which lets it go together
        // with the end of the stream.
        setsockopt(fd, IPPROTO_TCP, TCP_CORK, &on, sizeof on);
        SendAll(fd, head + reply.body);
        shutdown(fd, SHUT_WR);
        return false;
    }
    return SendAll(fd, head + reply.body);
}

// Splits the pairs before decoding, so an encoded "&" or "=" inside a value does no harm:
// "a=1&b=x+y" gives "x y" for b. The first matching name wins. A name without "=" gives an empty
// text, as does a name that is absent.
std::string FormValue(const std::string& body, const std::string& name) {
    size_t pos = 0;
    while (pos <= body.size()) {
        size_t end = body.find('&', pos);
        if (end == std::string::npos) {
            end = body.size();
        }
        const std::string pair = body.substr(pos, end - pos);
        const size_t equals = pair.find('=');
        if (FormDecode(pair.substr(0, equals)) == name) {
            return equals == std::string::npos ? std::string()
                                               : FormDecode(pair.substr(equals + 1));
        }
        // After the last pair `end` is the body's size, so this goes one past it and ends the
        // loop.
        pos = end + 1;
    }
    return std::string();
}
