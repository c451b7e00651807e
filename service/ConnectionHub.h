#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Connection.h"

// Owns the service's client connections. One thread polls every connection that is waiting:
// for its next request, or, after an answer that ended it, for the rest of what the client still
// sends. A small pool of threads serves requests whose head has arrived whole. So an idle or
// slow client costs a descriptor, never a thread, and cannot keep others waiting.
class ConnectionHub {
public:
    struct Limits {
        int workers = 32;
        std::size_t maxConnections = 512;
        std::chrono::milliseconds firstRequest{5000};  // from accept to a request's first byte
        std::chrono::milliseconds keepAlive{5000};     // between requests
        std::chrono::milliseconds head{10000};         // from a request's first byte to its end
        std::chrono::milliseconds io{5000};            // each wait to read or write mid-request
        std::size_t maxHead = 64 * 1024;
        std::size_t requestsPerConnection = 100;
        std::chrono::milliseconds drainTime{2000};
        std::size_t drainCap = 8 * 1024 * 1024;
    };
    // Serves the one request whose head is in the connection; false ends the connection.
    using ServeOne = std::function<bool(Connection&)>;

    ConnectionHub(Limits limits, ServeOne serve);
    ~ConnectionHub();
    ConnectionHub(const ConnectionHub&) = delete;
    ConnectionHub& operator=(const ConnectionHub&) = delete;

    const Limits& Settings() const { return m_limits; }
    // Takes a freshly accepted socket. Beyond the connection limit it is closed at once.
    void Adopt(int fd);
    // Closes waiting connections, lets requests in progress finish, and joins every thread.
    void Shutdown();

private:
    using Owned = std::unique_ptr<Connection>;
    void Park(Owned conn);
    void Poll();
    // Looks at the parked connections after a poll; the lock is held.
    void Sweep(const std::vector<short>& events, Connection::Clock::time_point now);
    int NextTimeout(Connection::Clock::time_point now) const;
    void Work();
    void Handle(Owned conn);
    void EndGracefully(Owned conn);
    void Wake();

    Limits m_limits;
    ServeOne m_serve;
    std::mutex m_mutex;
    std::condition_variable m_readyCv;
    std::vector<Owned> m_parked;
    std::deque<Owned> m_ready;
    std::size_t m_open = 0;
    bool m_stopping = false;
    int m_wake = -1;
    std::thread m_poller;
    std::vector<std::thread> m_workers;
};
