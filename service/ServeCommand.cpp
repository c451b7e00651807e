#include "ServeCommand.h"

#include <httplib.h>
#include <signal.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

#include "CloudService.h"
#include "FolderLock.h"
#include "ServiceExit.h"
#include "ServiceServer.h"

namespace {

// Signals are taken by one thread with sigwait, so that stopping the server happens outside a
// signal handler. Must run before any other thread starts, so that they all inherit the mask.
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

// httplib's own choice adds SO_REUSEPORT, with which a second service binds the same port
// without error and the kernel splits the clients between the two. SO_REUSEADDR alone only lets
// a restart bind while old connections linger in TIME_WAIT.
void ListenSocketOptions(int sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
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
    sigset_t stop = BlockStopSignals();
    folder.ClearIncoming();

    ServiceServer server(!options.quiet);
    server.set_socket_options(ListenSocketOptions);
    // httplib writes an answer's headers and its body in two sends. With Nagle on, the body waits
    // for the client's delayed ACK of the headers: about 40 ms on every kept-alive request. The
    // option must be set before binding: it goes on the listening socket and accepted sockets
    // inherit it from there, so setting it later changes nothing.
    server.set_tcp_nodelay(true);
    int port = options.listenPort;
    errno = 0;
    bool bound = port == 0 ? (port = server.bind_to_any_port(options.listenHost)) > 0
                           : server.bind_to_port(options.listenHost, port);
    if (!bound) {
        const int cause = errno;
        std::fprintf(stderr, "cirrolift-service: cannot listen on %s port %d%s%s\n",
                     options.listenHost.c_str(), options.listenPort, cause ? ": " : "",
                     cause == EADDRINUSE ? "the port is taken by another program"
                     : cause             ? std::strerror(cause)
                                         : "");
        return kServiceExitPortTaken;
    }
    server.WidenBacklog();

    CloudService::Config config;
    config.baseUrl = BaseUrlFor(options.listenHost, port);
    if (!options.realAddress.empty()) {
        config.baseUrl = options.realAddress;
    }
    config.filesDir = folder.files;
    config.incomingDir = folder.incoming;
    config.maxUploadBytes = options.maxUploadBytes;
    config.failUploadNth = options.failUploadNth;
    CloudService service(store, config);
    service.Install(server);

    if (options.failUploadNth > 0) {
        std::fprintf(stderr, "cirrolift-service: TEST OPTION: upload request %d will fail\n",
                     options.failUploadNth);
    }
    // The own address is the first line on stdout: whoever started us reads it to find the port.
    std::printf("%s\n", BaseUrlFor(options.listenHost, port).c_str());
    std::fflush(stdout);

    std::thread([&server, stop] {
        int received = 0;
        sigwait(&stop, &received);
        server.stop();
    }).detach();
    bool served = server.listen_after_bind();
    return served ? kServiceExitOk : kServiceExitFailed;
}
