/*
 * Talks HTTP/1.1 to a loopback port with plain sockets, sending the caller's bytes unchanged. The
 * one-shot calls connect, send and hand the socket to ReadAnswer, which reads until the declared
 * length is there, the server closes or the time is up, then closes the socket. RawConnection
 * instead keeps its socket until it is destroyed. Failures show as an answer with `received`
 * false, a false result or an empty string, not as exceptions thrown here.
 */
#include "testkit/RawHttpClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

namespace {

// Changes ASCII letters only and keeps the length, so a position found in the lowered text is
// valid in the original too.
std::string Lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

// From `source` (another loopback address such as 127.0.0.2), or the default one when empty.
int Connect(int port, const std::string& source = std::string()) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && !source.empty()) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        // The local port stays 0, so the system picks one and only the source address is fixed.
        if (inet_pton(AF_INET, source.c_str(), &local.sin_addr) != 1 ||
            bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
            close(fd);
            return -1;
        }
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        fd = -1;
    }
    return fd;
}

// False when the server stopped taking bytes; it may have refused early, and its answer can
// still be read.
bool SendAll(int fd, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        // One send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a write to
        // a closed connection into an error instead of a SIGPIPE that would end the test program.
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        sent += static_cast<size_t>(n);
    }
    return true;
}

RawAnswer ReadAnswer(int fd, std::chrono::seconds limit);

}  // namespace

std::string RawAnswer::Header(const std::string& name) const {
    std::string lowerHead = Lower(head);
    // The leading line break ties the name to the start of a line, so "Length" does not match
    // inside "Content-Length". For "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n" the key is found at
    // 15 and is 17 long; skipping the space puts the value at 33, giving "5".
    std::string key = "\r\n" + Lower(name) + ":";
    size_t at = lowerHead.find(key);
    if (at == std::string::npos) {
        return {};
    }
    size_t start = head.find_first_not_of(' ', at + key.size());
    return head.substr(start, head.find("\r\n", start) - start);
}

RawAnswer RawExchange(int port, const std::string& request, bool halfClose,
                      std::chrono::seconds limit) {
    const int fd = Connect(port);
    if (fd < 0) {
        return RawAnswer();
    }
    // The result is ignored because an answer may be waiting even when the send fails.
    SendAll(fd, request);
    if (halfClose) {
        // Shuts only the sending side, so the answer can still be received.
        shutdown(fd, SHUT_WR);
    }
    return ReadAnswer(fd, limit);
}

RawAnswer RawExchangeInPieces(int port, const std::vector<std::string>& pieces,
                              std::chrono::milliseconds pause) {
    const int fd = Connect(port);
    if (fd < 0) {
        return RawAnswer();
    }
    const int on = 1;
    // Without this the system may hold back small pieces and join them, and the server would not
    // see the split.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    for (const std::string& piece : pieces) {
        if (!SendAll(fd, piece)) {
            break;
        }
        std::this_thread::sleep_for(pause);
    }
    return ReadAnswer(fd, std::chrono::seconds(15));
}

namespace {

// Reads one answer and closes the socket.
RawAnswer ReadAnswer(int fd, std::chrono::seconds limit) {
    RawAnswer answer;
    std::string data;
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        size_t headEnd = data.find("\r\n\r\n");
        if (headEnd != std::string::npos) {
            // Keeps the last header's line break, which Header needs to find the end of the value.
            answer.head = data.substr(0, headEnd + 2);
            std::string length = answer.Header("Content-Length");
            // With a Content-Length, reading ends once that many body bytes are there. Without
            // one, only the server's close, an error or the limit ends it.
            if (!length.empty() &&
                data.size() >= headEnd + 4 + std::strtoull(length.c_str(), nullptr, 10)) {
                break;
            }
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) {
            break;
        }
        char buffer[4096];
        ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            break;
        }
        data.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    size_t headEnd = data.find("\r\n\r\n");
    // The prefix compared is 9 characters long, so the status number starts at offset 9. An answer
    // without a full head, or of another protocol version, leaves `received` false.
    if (headEnd == std::string::npos || data.compare(0, 9, "HTTP/1.1 ") != 0) {
        return answer;
    }
    answer.received = true;
    answer.head = data.substr(0, headEnd + 2);
    answer.status = std::atoi(data.c_str() + 9);
    answer.body = data.substr(headEnd + 4);
    std::string length = answer.Header("Content-Length");
    if (!length.empty()) {
        // Cuts off bytes beyond the declared length but never pads: with length 5, "helloXY"
        // becomes "hello" and a body that broke off at "hel" stays so.
        answer.body.resize(
            std::min<size_t>(answer.body.size(), std::strtoull(length.c_str(), nullptr, 10)));
    }
    return answer;
}

}  // namespace

RawConnection::RawConnection(int port, const std::string& source) : m_fd(Connect(port, source)) {}

RawConnection::~RawConnection() {
    if (m_fd >= 0) {
        close(m_fd);
    }
}

bool RawConnection::Send(const std::string& bytes) {
    return m_fd >= 0 && SendAll(m_fd, bytes);
}

// An end by the limit, an error or a missing connection leaves cleanEnd false, and what had
// arrived by then is still returned. The socket stays open.
std::string RawConnection::ReadToEnd(std::chrono::seconds limit, bool& cleanEnd) {
    cleanEnd = false;
    std::string data;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (m_fd >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{m_fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) {
            break;
        }
        char buffer[4096];
        const ssize_t n = recv(m_fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            // recv gives 0 for an orderly close and a negative number for a failure such as a
            // reset.
            cleanEnd = n == 0;
            break;
        }
        data.append(buffer, static_cast<size_t>(n));
    }
    return data;
}

// `path` comes without its leading slash, which is added here. "Connection: close" asks the server
// to end the connection, so that a reader need not wait for its limit.
std::string PostHead(const std::string& path, const std::string& contentType,
                     std::size_t contentLength) {
    return "POST /" + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
           "Content-Type: " + contentType + "\r\nContent-Length: " + std::to_string(contentLength) +
           "\r\n\r\n";
}

std::string HttpGet(const std::string& url) {
    const std::string prefix = "http://127.0.0.1:";
    if (url.rfind(prefix, 0) != 0) {
        return std::string();
    }
    const size_t slash = url.find('/', prefix.size());
    const int port = std::atoi(url.substr(prefix.size(), slash - prefix.size()).c_str());
    const std::string target = slash == std::string::npos ? "/" : url.substr(slash);
    const RawAnswer answer = RawExchange(
        port, "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n", false,
        std::chrono::seconds(30));
    // The status is not looked at: an error page's body is returned like any other.
    return answer.body;
}
