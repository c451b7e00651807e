/*
 * Runs an nginx child process as an https proxy before a local service. The constructor writes a
 * configuration into a temporary prefix, starts nginx on it and polls the port until a connection
 * is taken; a failure ends up as text in m_error instead of an exception thrown here. Requests
 * later parses the access log, whose format WriteConfig sets, so the two must agree. The
 * destructor stops the child.
 */
#include "testkit/NginxFront.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <thread>

namespace {

constexpr std::chrono::seconds kStartLimit{30};

// A connection to 127.0.0.1:port is taken: nginx listens.
bool Accepts(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) {
        return false;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected =
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

}  // namespace

NginxFront::NginxFront(int port, int servicePort, const TestCertificates& certs,
                       int requestsPerConnection)
    : m_port(port) {
    // Returning here leaves m_process null, so Running() is false and the destructor has nothing
    // to stop. A 0 from FreePort ends here too.
    if (port <= 0 || !certs.Made()) {
        m_error = "no port or no certificates for nginx";
        return;
    }
    // The configuration must be on disk before nginx starts, as it is read at startup.
    WriteConfig(servicePort, certs, requestsPerConnection);
    // Debian puts it where a user's PATH may not look.
    const std::string program =
        ::access("/usr/sbin/nginx", X_OK) == 0 ? "/usr/sbin/nginx" : "nginx";
    m_process = std::make_unique<ChildProcess>(
        std::vector<std::string>{program, "-p", m_prefix.Root(), "-c", m_prefix.Path("nginx.conf"),
                                 "-e", m_prefix.Path("error.log")},
        m_prefix.Path("stderr.log"));
    // The child may still exist after a failed wait; the text in m_error is what makes Running()
    // false then. Both logs are joined because nginx may report a startup error in either.
    if (!WaitUntilListening()) {
        m_error = "nginx did not start: " + ReadFile(m_prefix.Path("error.log")) +
                  ReadFile(m_prefix.Path("stderr.log"));
    }
}

NginxFront::~NginxFront() {
    if (m_process) {
        m_process->Stop();
    }
}

std::string NginxFront::UrlAt(int port) {
    return "https://127.0.0.1:" + std::to_string(port);
}

int NginxFront::FreePort() {
    // Binding with port 0 lets the system choose a free port, and getsockname tells which. The
    // socket is closed without ever listening, so nginx can bind the number afterwards.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) {
        return 0;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    ::close(fd);
    return port;
}

// In the foreground (so that stopping the master stops it), one worker, every path it writes
// inside the prefix, bodies of any size, and a log line per request that says how it came.
void NginxFront::WriteConfig(int servicePort, const TestCertificates& certs,
                             int requestsPerConnection) const {
    const std::string prefix = m_prefix.Root();
    std::ostringstream conf;
    // Run as root, nginx would hand its worker to "nobody", who may not write into the prefix.
    if (::geteuid() == 0) {
        conf << "user root;\n";
    }
    // The log format is four fields parted by spaces, in the order Requests reads them: change
    // both together. A body size of 0 turns nginx's limit off, and the empty Connection header
    // replaces the "close" nginx would send to the service by default.
    conf << "daemon off;\nworker_processes 1;\npid " << prefix << "/nginx.pid;\n"
         << "error_log " << prefix << "/error.log warn;\n"
         << "events { worker_connections 256; }\n"
         << "http {\n"
         << "  log_format how '$server_protocol $connection $status $uri';\n"
         << "  access_log " << prefix << "/access.log how;\n"
         << "  client_body_temp_path " << prefix << "/body;\n"
         << "  proxy_temp_path " << prefix << "/proxy;\n"
         << "  fastcgi_temp_path " << prefix << "/fastcgi;\n"
         << "  uwsgi_temp_path " << prefix << "/uwsgi;\n"
         << "  scgi_temp_path " << prefix << "/scgi;\n"
         << "  client_max_body_size 0;\n"
         << "  keepalive_requests " << requestsPerConnection << ";\n"
         << "  server {\n"
         << "    listen 127.0.0.1:" << m_port << " ssl http2;\n"
         << "    ssl_certificate " << certs.CertFile() << ";\n"
         << "    ssl_certificate_key " << certs.KeyFile() << ";\n"
         << "    location / {\n"
         << "      proxy_pass http://127.0.0.1:" << servicePort << ";\n"
         << "      proxy_http_version 1.1;\n"
         << "      proxy_set_header Connection \"\";\n"
         << "    }\n"
         << "  }\n"
         << "}\n";
    WriteFile(m_prefix.Path("nginx.conf"), conf.str());
}

bool NginxFront::WaitUntilListening() const {
    // The steady clock keeps the limit right when the system's time is changed during the wait.
    const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    while (!Accepts(m_port)) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::vector<NginxFront::Logged> NginxFront::Requests() const {
    std::vector<Logged> requests;
    std::istringstream log(ReadFile(m_prefix.Path("access.log")));
    Logged entry;
    // Splits at white space: "HTTP/2.0 3 200 /a" gives protocol HTTP/2.0, connection 3, status 200
    // and path /a. Reading stops at the first entry that lacks a field or has no number where one
    // is due; an empty log gives an empty list.
    while (log >> entry.protocol >> entry.connection >> entry.status >> entry.path) {
        requests.push_back(entry);
    }
    return requests;
}
