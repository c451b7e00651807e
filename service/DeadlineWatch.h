#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

// Ends connections whose deadline passed: a head that has not arrived whole in time, or a body
// that arrives slower than the least rate allowed. The server library's own time-out only
// bounds silence, so a client that sends a byte now and then would otherwise keep its
// connection for ever. Ending means shutting the socket down: the library then sees the end of
// the stream and closes the connection itself, on its own thread.
class DeadlineWatch {
public:
    using Clock = std::chrono::steady_clock;

    DeadlineWatch();
    ~DeadlineWatch();
    DeadlineWatch(const DeadlineWatch&) = delete;
    DeadlineWatch& operator=(const DeadlineWatch&) = delete;

    // `key` names the connection until Forget; `fd` is its socket, still open until then.
    void Watch(const void* key, int fd, Clock::time_point deadline);
    void Set(const void* key, Clock::time_point deadline);
    // No deadline until the next Set (the service is busy answering).
    void Pause(const void* key) { Set(key, Clock::time_point::max()); }
    // Called before the socket is closed, so that no shutdown reaches a reused descriptor.
    void Forget(const void* key);

private:
    struct Entry {
        int fd;
        Clock::time_point deadline;
    };
    void Run();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<const void*, Entry> m_entries;
    bool m_stopping = false;
    std::thread m_thread;
};
