#include "ServeCommand.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>

#include "CloudService.h"
#include "FolderLock.h"
#include "HttpServer.h"
#include "ServiceExit.h"

namespace {

// Signals are taken by the main thread with sigwait, so that stopping the server happens
// outside a signal handler. Must run before any other thread starts, so that they all inherit
// the mask.
sigset_t BlockStopSignals() {
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    // A client that goes away while we answer must not kill the process.
    signal(SIGPIPE, SIG_IGN);
    return stop;
}

// A listening socket on host:port (port 0: any free one), or -1 with errno set. SO_REUSEADDR
// only lets a restart bind while old connections linger in TIME_WAIT; SO_REUSEPORT is left off,
// since with it a second service would bind the same port and the kernel split the clients.
int Listen(const std::string& host, int port) {
    sockaddr_storage address{};
    socklen_t length = 0;
    auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
    if (inet_pton(AF_INET, host.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(static_cast<uint16_t>(port));
        length = sizeof *v4;
    } else if (inet_pton(AF_INET6, host.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(static_cast<uint16_t>(port));
        length = sizeof *v6;
    } else {
        errno = EINVAL;
        return -1;
    }
    const int fd = ::socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    int yes = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (address.ss_family == AF_INET6) {
        setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &yes, sizeof yes);
    }
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(fd, SOMAXCONN) != 0) {
        const int cause = errno;
        ::close(fd);
        errno = cause;
        return -1;
    }
    return fd;
}

bool ReadWhole(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    text = out.str();
    return in.good() || in.eof();
}

// The certificate and key, read before serving so that a wrong path is told at once.
bool LoadTls(const ServiceOptions& options, HttpServer::Tls& tls, std::string& error) {
    if (!ReadWhole(options.tlsCert, tls.certPem) || tls.certPem.empty()) {
        error = "cannot read the certificate " + options.tlsCert;
        return false;
    }
    if (!ReadWhole(options.tlsKey, tls.keyPem) || tls.keyPem.empty()) {
        error = "cannot read the private key " + options.tlsKey;
        return false;
    }
    return true;
}

// Every connection is a descriptor, and many systems start programs with a soft limit of 1024:
// the limit is raised as far as the hard one allows, and the connections allowed are cut to
// what fits beside the database, the uploads being written and the log.
unsigned FitConnections(unsigned wanted) {
    const rlim_t reserved = 64;
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return wanted;
    }
    const rlim_t needed = wanted + reserved;
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < needed) {
        limit.rlim_cur =
            limit.rlim_max == RLIM_INFINITY ? needed : std::min(needed, limit.rlim_max);
        setrlimit(RLIMIT_NOFILE, &limit);
        getrlimit(RLIMIT_NOFILE, &limit);
    }
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= needed) {
        return wanted;
    }
    return limit.rlim_cur > 2 * reserved ? static_cast<unsigned>(limit.rlim_cur - reserved)
                                         : static_cast<unsigned>(limit.rlim_cur / 2);
}

// Waits for SIGINT or SIGTERM, looking for expired files once a minute meanwhile.
void WaitForStopSignal(const sigset_t& stop, const std::function<void()>& everyMinute) {
    const timespec minute{60, 0};
    for (;;) {
        const int received = sigtimedwait(&stop, nullptr, &minute);
        if (received == SIGINT || received == SIGTERM) {
            return;
        }
        if (received < 0 && errno == EAGAIN) {
            everyMinute();
        }
    }
}

int BoundPort(int fd) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return address.ss_family == AF_INET6
               ? ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port)
               : ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
}

}  // namespace

int RunServe(const ServiceOptions& options, const DataFolder& folder, DataStore& store) {
    std::string error;
    FolderLock lock;
    switch (lock.Take(folder.lock, error)) {
        case FolderLock::Result::Locked:
            break;
        case FolderLock::Result::Busy:
            std::fprintf(stderr, "cirrolift-service: %s\n", error.c_str());
            return kServiceExitFolderBusy;
        case FolderLock::Result::Failed:
            std::fprintf(stderr, "cirrolift-service: %s\n", error.c_str());
            return kServiceExitFailed;
    }
    HttpServer::Tls tls;
    if (options.UsesTls() && !LoadTls(options, tls, error)) {
        std::fprintf(stderr, "cirrolift-service: %s\n", error.c_str());
        return kServiceExitFailed;
    }
    sigset_t stop = BlockStopSignals();
    folder.ClearIncoming();

    const int listening = Listen(options.listenHost, options.listenPort);
    if (listening < 0) {
        const int cause = errno;
        std::fprintf(
            stderr, "cirrolift-service: cannot listen on %s port %d: %s\n",
            options.listenHost.c_str(), options.listenPort,
            cause == EADDRINUSE ? "the port is taken by another program" : std::strerror(cause));
        return kServiceExitPortTaken;
    }
    const int port = BoundPort(listening);

    CloudService::Config config;
    const std::string ownUrl = BaseUrlFor(options.listenHost, port, options.UsesTls());
    config.baseUrl = ownUrl;
    if (!options.realAddress.empty()) {
        config.baseUrl = options.realAddress;
    }
    config.filesDir = folder.files;
    config.incomingDir = folder.incoming;
    config.maxUploadBytes = options.maxUploadBytes;
    config.failUploadNth = options.failUploadNth;
    config.clock = ServiceClock(options.clockFile);
    CloudService service(store, config);
    // Whatever expired while the service was stopped goes before anyone can ask for it.
    service.RemoveExpiredFiles();

    HttpServer::Limits limits;
    limits.maxPerAddress = static_cast<unsigned>(options.maxConnectionsPerAddress);
    limits.maxConnections = FitConnections(limits.maxConnections);
    HttpServer server([&service](const HttpRequest& req) { return service.Route(req); }, limits,
                      !options.quiet);
    if (!server.Start(listening, options.UsesTls() ? &tls : nullptr, error)) {
        ::close(listening);
        std::fprintf(stderr, "cirrolift-service: %s\n", error.c_str());
        return kServiceExitFailed;
    }
    if (options.failUploadNth > 0) {
        std::fprintf(stderr, "cirrolift-service: TEST OPTION: upload request %d will fail\n",
                     options.failUploadNth);
    }
    // The own address is the first line on stdout: whoever started us reads it to find the port.
    std::printf("%s\n", ownUrl.c_str());
    std::fflush(stdout);

    WaitForStopSignal(stop, [&service] { service.RemoveExpiredFiles(); });
    server.Stop();
    return kServiceExitOk;
}
