/*
 * Gathers what the socket already holds into `pending`, without waiting, and searches it for the
 * end of a request head. Destruction closes the descriptor. Socket addresses become numeric text
 * and a port.
 */
#include "Connection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

Connection::~Connection() {
    if (fd >= 0) {
        close(fd);
    }
}

bool Connection::ReadAvailable(std::size_t cap) {
    char buffer[16384];
    // Checked before each read, so the last may pass the cap: 65535 bytes held under a cap of
    // 65536 can grow to 81919.
    while (pending.size() < cap) {
        const ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) {
            pending.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        // Zero means the client finished sending; a drained socket or a signal leaves the
        // connection open.
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
    }
    return true;
}

bool Connection::HasWholeHead() const {
    return pending.find("\r\n\r\n") != std::string::npos;
}

std::string Connection::Peer() const {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return std::string();
    }
    std::string ip;
    int port = 0;
    DescribeAddress(&address, ip, port);
    const bool v6 = ip.find(':') != std::string::npos;
    return (v6 ? "[" + ip + "]" : ip) + ":" + std::to_string(port);
}

void DescribeAddress(const void* sockaddrStorage, std::string& ip, int& port) {
    const auto& address = *static_cast<const sockaddr_storage*>(sockaddrStorage);
    // Stays empty for other address families, whose port is left untouched.
    char text[INET6_ADDRSTRLEN] = "";
    if (address.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
        port = ntohs(v4.sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
        port = ntohs(v6.sin6_port);
    }
    ip = text;
}
