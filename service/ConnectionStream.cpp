/*
 * Reads one request from `pending` first, then from the socket, and writes its answer. Socket
 * reads and writes wait for readiness within the time-out, then run without blocking. Both read
 * paths count into `bytesIn`.
 */
#include "ConnectionStream.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

bool ConnectionStream::Wait(short events) const {
    pollfd p{m_conn.fd, events, 0};
    int ready;
    do {
        // A signal restarts the full time-out. Errors and hang-ups count as ready too, so recv or
        // send reports them.
        ready = poll(&p, 1, static_cast<int>(m_timeout.count()));
    } while (ready < 0 && errno == EINTR);
    return ready > 0;
}

bool ConnectionStream::is_readable() const {
    return !m_conn.pending.empty() || Wait(POLLIN);
}

bool ConnectionStream::is_writable() const {
    return Wait(POLLOUT);
}

ssize_t ConnectionStream::read(char* ptr, size_t size) {
    if (!m_conn.pending.empty()) {
        // Returns what is held rather than wait for more: 10 bytes held and 100 wanted give 10.
        const size_t n = std::min(size, m_conn.pending.size());
        std::memcpy(ptr, m_conn.pending.data(), n);
        m_conn.pending.erase(0, n);
        m_conn.bytesIn += n;
        return static_cast<ssize_t>(n);
    }
    if (!Wait(POLLIN)) {
        return -1;
    }
    const ssize_t n = recv(m_conn.fd, ptr, size, MSG_DONTWAIT);
    if (n > 0) {
        m_conn.bytesIn += static_cast<size_t>(n);
    }
    return n;
}

ssize_t ConnectionStream::write(const char* ptr, size_t size) {
    if (!Wait(POLLOUT)) {
        return -1;
    }
    // MSG_NOSIGNAL makes a closed connection an error instead of a SIGPIPE, which by default ends
    // the process.
    return send(m_conn.fd, ptr, size, MSG_NOSIGNAL | MSG_DONTWAIT);
}

void ConnectionStream::get_remote_ip_and_port(std::string& ip, int& port) const {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (getpeername(m_conn.fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        DescribeAddress(&address, ip, port);
    }
}

void ConnectionStream::get_local_ip_and_port(std::string& ip, int& port) const {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (getsockname(m_conn.fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        DescribeAddress(&address, ip, port);
    }
}
