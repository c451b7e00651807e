#include "ConnectionHub.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

using Clock = Connection::Clock;

ConnectionHub::ConnectionHub(Limits limits, ServeOne serve)
    : m_limits(limits), m_serve(std::move(serve)) {
    m_wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m_poller = std::thread([this] { Poll(); });
    for (int i = 0; i < m_limits.workers; ++i) {
        m_workers.emplace_back([this] { Work(); });
    }
}

ConnectionHub::~ConnectionHub() {
    Shutdown();
    if (m_wake >= 0) {
        close(m_wake);
    }
}

void ConnectionHub::Adopt(int fd) {
    auto conn = std::make_unique<Connection>(fd);
    conn->deadline = Clock::now() + m_limits.firstRequest;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_stopping || m_open >= m_limits.maxConnections) {
        return;  // the connection closes as it goes
    }
    ++m_open;
    m_parked.push_back(std::move(conn));
    Wake();
}

void ConnectionHub::Shutdown() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stopping) {
            return;
        }
        m_stopping = true;
        Wake();
    }
    m_readyCv.notify_all();
    if (m_poller.joinable()) {
        m_poller.join();
    }
    for (std::thread& worker : m_workers) {
        worker.join();
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_parked.clear();
    m_ready.clear();
}

void ConnectionHub::Wake() {
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t ignored = write(m_wake, &one, sizeof one);
}

void ConnectionHub::Park(Owned conn) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_stopping) {
        --m_open;
        return;
    }
    m_parked.push_back(std::move(conn));
    Wake();
}

int ConnectionHub::NextTimeout(Clock::time_point now) const {
    auto next = now + std::chrono::seconds(60);
    for (const Owned& conn : m_parked) {
        next = std::min(next, conn->deadline);
    }
    auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count();
    return static_cast<int>(std::max<long long>(wait, 0) + 1);
}

void ConnectionHub::Poll() {
    std::vector<pollfd> fds;
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stopping) {
        fds.assign(1, pollfd{m_wake, POLLIN, 0});
        for (const Owned& conn : m_parked) {
            fds.push_back(pollfd{conn->fd, POLLIN, 0});
        }
        const int timeout = NextTimeout(Clock::now());
        lock.unlock();
        poll(fds.data(), fds.size(), timeout);
        std::uint64_t count = 0;
        [[maybe_unused]] ssize_t ignored = read(m_wake, &count, sizeof count);
        lock.lock();
        std::vector<short> events;
        for (size_t i = 1; i < fds.size(); ++i) {
            events.push_back(fds[i].revents);
        }
        Sweep(events, Clock::now());
    }
}

void ConnectionHub::Sweep(const std::vector<short>& events, Clock::time_point now) {
    // Only this thread removes parked connections, so the first events.size() are the polled ones;
    // later ones arrived during the poll and wait for the next round.
    std::vector<Owned> kept;
    for (size_t i = 0; i < m_parked.size(); ++i) {
        Owned& conn = m_parked[i];
        const bool ready = i < events.size() && events[i] != 0;
        if (conn->state == Connection::State::Draining) {
            const std::size_t before = conn->pending.size();
            const bool open = ready ? conn->ReadAvailable(before + m_limits.drainCap) : true;
            conn->drained += conn->pending.size() - before;
            conn->pending.clear();
            if (open && conn->drained < m_limits.drainCap && now < conn->deadline) {
                kept.push_back(std::move(conn));
            } else {
                --m_open;
            }
        } else if (ready) {
            m_ready.push_back(std::move(conn));
            m_readyCv.notify_one();
        } else if (now >= conn->deadline) {
            --m_open;  // idle too long, or a head that trickles
        } else {
            kept.push_back(std::move(conn));
        }
    }
    m_parked = std::move(kept);
}

void ConnectionHub::Work() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_readyCv.wait(lock, [this] { return m_stopping || !m_ready.empty(); });
        if (m_stopping) {
            return;
        }
        Owned conn = std::move(m_ready.front());
        m_ready.pop_front();
        lock.unlock();
        Handle(std::move(conn));
        lock.lock();
    }
}

void ConnectionHub::Handle(Owned conn) {
    if (!conn->HasWholeHead()) {
        const bool open = conn->ReadAvailable(m_limits.maxHead);
        if (!open && conn->pending.empty()) {
            std::lock_guard<std::mutex> lock(m_mutex);
            --m_open;  // the client went away between requests
            return;
        }
        if (!conn->headStarted && !conn->pending.empty()) {
            conn->headStarted = true;
            conn->started = Clock::now();
            conn->deadline = conn->started + m_limits.head;
        }
        // A head that is still incomplete waits in the poll set, not on this thread. One that
        // will never end (too long, or the client stopped sending) goes to the parser, which
        // refuses it.
        if (open && !conn->HasWholeHead() && conn->pending.size() < m_limits.maxHead) {
            Park(std::move(conn));
            return;
        }
    }
    if (!m_serve(*conn)) {
        EndGracefully(std::move(conn));
        return;
    }
    conn->headStarted = !conn->pending.empty();  // the client sent its next request early
    conn->started = Clock::now();
    conn->deadline = conn->started + (conn->headStarted ? m_limits.head : m_limits.keepAlive);
    if (conn->HasWholeHead()) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ready.push_back(std::move(conn));
        m_readyCv.notify_one();
        return;
    }
    Park(std::move(conn));
}

// Closing a socket with unread data sends a reset, which can destroy the answer before the
// client reads it and makes a client retry. So the sending side is shut first, and what the
// client still sends is read and dropped, within bounds, before the close.
void ConnectionHub::EndGracefully(Owned conn) {
    shutdown(conn->fd, SHUT_WR);
    conn->state = Connection::State::Draining;
    conn->pending.clear();
    conn->drained = 0;
    conn->deadline = Clock::now() + m_limits.drainTime;
    Park(std::move(conn));
}
