#include "upload/ScriptedServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace {

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Reads until the buffer holds `needed` bytes; false when the peer went away first.
bool FillTo(int fd, std::string& buffer, size_t needed) {
    char chunk[65536];
    while (buffer.size() < needed) {
        const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
        if (got <= 0) {
            return false;
        }
        buffer.append(chunk, static_cast<size_t>(got));
    }
    return true;
}

bool ReadHead(int fd, std::string& buffer, size_t& headEnd) {
    char chunk[65536];
    while ((headEnd = buffer.find("\r\n\r\n")) == std::string::npos) {
        const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
        if (got <= 0) {
            return false;
        }
        buffer.append(chunk, static_cast<size_t>(got));
    }
    headEnd += 4;
    return true;
}

RecordedRequest ParseHead(const std::string& head) {
    RecordedRequest request;
    size_t lineEnd = head.find("\r\n");
    const std::string first = head.substr(0, lineEnd);
    const size_t space1 = first.find(' ');
    const size_t space2 = first.find(' ', space1 + 1);
    request.method = first.substr(0, space1);
    request.path = first.substr(space1 + 1, space2 - space1 - 1);
    size_t pos = lineEnd + 2;
    while (pos < head.size()) {
        lineEnd = head.find("\r\n", pos);
        if (lineEnd == std::string::npos || lineEnd == pos) {
            break;
        }
        const std::string line = head.substr(pos, lineEnd - pos);
        const size_t colon = line.find(':');
        if (colon != std::string::npos) {
            size_t valueStart = colon + 1;
            while (valueStart < line.size() && line[valueStart] == ' ') {
                ++valueStart;
            }
            request.headers[Lower(line.substr(0, colon))] = line.substr(valueStart);
        }
        pos = lineEnd + 2;
    }
    return request;
}

void SendAll(int fd, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t put = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (put <= 0) {
            return;
        }
        sent += static_cast<size_t>(put);
    }
}

}  // namespace

ScriptedServer::ScriptedServer(Handler handler) : m_handler(std::move(handler)) {
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(m_listen, 16) != 0 ||
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    m_port = ntohs(address.sin_port);
    m_acceptor = std::thread([this] { Accept(); });
}

ScriptedServer::~ScriptedServer() {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_bStopping = true;
        for (int fd : m_connections) {
            ::shutdown(fd, SHUT_RDWR);
        }
    }
    ::shutdown(m_listen, SHUT_RDWR);
    m_acceptor.join();
    for (std::thread& worker : m_workers) {
        worker.join();
    }
    ::close(m_listen);
}

std::vector<RecordedRequest> ScriptedServer::Requests() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_requests;
}

std::vector<std::string> ScriptedServer::Paths() const {
    std::vector<std::string> paths;
    for (const RecordedRequest& request : Requests()) {
        paths.push_back(request.path);
    }
    return paths;
}

void ScriptedServer::Accept() {
    for (;;) {
        const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        std::lock_guard<std::mutex> lock(m_lock);
        if (fd < 0 || m_bStopping) {
            if (fd >= 0) {
                ::close(fd);
            }
            return;
        }
        m_connections.push_back(fd);
        m_workers.emplace_back([this, fd] { Serve(fd); });
    }
}

void ScriptedServer::Serve(int fd) {
    std::string buffer;
    for (;;) {
        size_t headEnd = 0;
        if (!ReadHead(fd, buffer, headEnd)) {
            break;
        }
        RecordedRequest request = ParseHead(buffer.substr(0, headEnd));
        const auto length = request.headers.find("content-length");
        const size_t bodyLength = length == request.headers.end()
                                      ? 0
                                      : std::strtoull(length->second.c_str(), nullptr, 10);
        if (!FillTo(fd, buffer, headEnd + bodyLength)) {
            break;
        }
        request.body = buffer.substr(headEnd, bodyLength);
        buffer.erase(0, headEnd + bodyLength);
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_requests.push_back(request);
        }
        const ScriptedReply reply = m_handler(request);
        if (reply.drop) {
            break;
        }
        SendAll(fd, "HTTP/1.1 " + std::to_string(reply.status) +
                        " Scripted\r\nContent-Type: text/plain\r\nContent-Length: " +
                        std::to_string(reply.body.size()) + "\r\n\r\n" + reply.body);
    }
    std::lock_guard<std::mutex> lock(m_lock);
    m_connections.erase(std::find(m_connections.begin(), m_connections.end(), fd));
    ::close(fd);
}

namespace {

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

}  // namespace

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
        pos = end + 1;
    }
    return std::string();
}
