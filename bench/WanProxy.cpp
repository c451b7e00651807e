// A wide-area link on loopback, for the transfer benchmark: a TCP proxy on 127.0.0.1 that holds
// every byte for a fixed delay in each direction and lets all connections together through one
// bottleneck rate per direction, as a clinic's uplink would. No kernel traffic shaping is needed
// (none is available where the benchmark runs). Run by hand or from bench/transfer-vs-curl.sh:
//
//   bench_wan_proxy LISTEN_PORT TARGET_PORT ONE_WAY_DELAY_MS RATE_MBIT
//
// LISTEN_PORT 0 picks a free port. It prints its port on the first line of standard output and
// runs until killed.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Bytes read from one side, and when the link lets them reach the other.
struct Chunk {
    Clock::time_point due;
    std::string bytes;
    size_t sent = 0;
};

// One direction of one connection.
struct Pipe {
    int from = -1;
    int to = -1;
    std::deque<Chunk> queue;
    size_t queued = 0;
    bool sourceClosed = false;
    bool shutDown = false;
};

// A shared bottleneck: tokens in bytes, refilled at the rate, with a burst of 64 KiB so that a
// late wake-up on a busy machine does not lose the link's time.
struct Bucket {
    double bytesPerSecond;
    double tokens = 0;
    Clock::time_point last = Clock::now();
    void Refill(Clock::time_point now) {
        tokens =
            std::min(tokens + bytesPerSecond * std::chrono::duration<double>(now - last).count(),
                     64.0 * 1024);
        last = now;
    }
};

struct Link {
    Pipe up;    // client to server
    Pipe down;  // server to client
    bool Done() const { return up.shutDown && down.shutDown; }
};

// Enough for the whole bandwidth-delay product at 1 Gbit/s and 100 ms; past it a side is not
// read, which stands in for TCP's window.
constexpr size_t kMaxQueued = 16 * 1024 * 1024;

int Listen(int& port) {
    const int wanted = port;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(wanted));
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 64) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        std::perror("listen");
        std::exit(1);
    }
    port = ntohs(address.sin_port);
    return fd;
}

int Connect(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void Prepare(int fd) {
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

void ReadInto(Pipe& pipe, Clock::duration delay) {
    char buffer[65536];
    const ssize_t got = ::recv(pipe.from, buffer, sizeof buffer, 0);
    if (got > 0) {
        pipe.queue.push_back(Chunk{Clock::now() + delay, std::string(buffer, got)});
        pipe.queued += static_cast<size_t>(got);
    } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
        pipe.sourceClosed = true;
    }
}

// Sends what is due, as far as the bucket allows.
void Drain(Pipe& pipe, Bucket& bucket, Clock::time_point now) {
    while (!pipe.queue.empty() && pipe.queue.front().due <= now && bucket.tokens >= 1) {
        Chunk& chunk = pipe.queue.front();
        const size_t want =
            std::min(chunk.bytes.size() - chunk.sent, static_cast<size_t>(bucket.tokens));
        const ssize_t put = ::send(pipe.to, chunk.bytes.data() + chunk.sent, want, MSG_NOSIGNAL);
        if (put <= 0) {
            if (put < 0 && errno != EAGAIN && errno != EINTR) {
                pipe.queue.clear();
                pipe.queued = 0;
                pipe.sourceClosed = true;
            }
            return;
        }
        bucket.tokens -= static_cast<double>(put);
        chunk.sent += static_cast<size_t>(put);
        pipe.queued -= static_cast<size_t>(put);
        if (chunk.sent == chunk.bytes.size()) {
            pipe.queue.pop_front();
        }
    }
    if (pipe.queue.empty() && pipe.sourceClosed && !pipe.shutDown) {
        ::shutdown(pipe.to, SHUT_WR);
        pipe.shutDown = true;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s LISTEN_PORT TARGET_PORT ONE_WAY_DELAY_MS RATE_MBIT\n",
                     argv[0]);
        return 2;
    }
    int port = std::atoi(argv[1]);
    const int target = std::atoi(argv[2]);
    const Clock::duration delay = std::chrono::milliseconds(std::atoi(argv[3]));
    const double rate = std::atof(argv[4]) * 1e6 / 8;
    Bucket upBucket{rate};
    Bucket downBucket{rate};
    const int listener = Listen(port);
    std::printf("%d\n", port);
    std::fflush(stdout);

    std::vector<std::unique_ptr<Link>> links;
    for (;;) {
        std::vector<pollfd> fds{{listener, POLLIN, 0}};
        std::vector<Pipe*> readers;
        const Clock::time_point now = Clock::now();
        Clock::time_point wake = now + std::chrono::seconds(1);
        for (auto& link : links) {
            for (Pipe* pipe : {&link->up, &link->down}) {
                if (!pipe->sourceClosed && pipe->queued < kMaxQueued) {
                    fds.push_back({pipe->from, POLLIN, 0});
                    readers.push_back(pipe);
                }
                if (!pipe->queue.empty()) {
                    wake = std::min(wake, std::max(pipe->queue.front().due, now));
                }
            }
        }
        const auto waitMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(wake - now).count();
        ::poll(fds.data(), fds.size(), static_cast<int>(std::max<long long>(waitMs, 1)));

        if (fds[0].revents & POLLIN) {
            const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            const int server = client >= 0 ? Connect(target) : -1;
            if (server >= 0) {
                Prepare(client);
                Prepare(server);
                auto link = std::make_unique<Link>();
                link->up.from = link->down.to = client;
                link->up.to = link->down.from = server;
                links.push_back(std::move(link));
            } else if (client >= 0) {
                ::close(client);
            }
        }
        for (size_t i = 1; i < fds.size(); ++i) {
            if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) {
                ReadInto(*readers[i - 1], delay);
            }
        }
        const Clock::time_point after = Clock::now();
        upBucket.Refill(after);
        downBucket.Refill(after);
        // Round-robin start, so that no connection always drinks the bucket first.
        static size_t start = 0;
        for (size_t k = 0; k < links.size(); ++k) {
            Link& link = *links[(start + k) % links.size()];
            Drain(link.up, upBucket, after);
            Drain(link.down, downBucket, after);
        }
        start = links.empty() ? 0 : (start + 1) % links.size();
        links.erase(std::remove_if(links.begin(), links.end(),
                                   [](const std::unique_ptr<Link>& link) {
                                       if (!link->Done()) {
                                           return false;
                                       }
                                       ::close(link->up.from);
                                       ::close(link->up.to);
                                       return true;
                                   }),
                    links.end());
    }
}
