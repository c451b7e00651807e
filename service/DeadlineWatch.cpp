/*
 * One background thread sleeps until the nearest deadline in a shared table and shuts down the
 * sockets whose time has come. Other threads add, move and erase entries under the same mutex, and
 * wake the sleeper when it could otherwise sleep too long.
 */
#include "DeadlineWatch.h"

#include <sys/socket.h>

// m_thread is the last member, so the mutex, the condition and the table exist before Run can
// touch them.
DeadlineWatch::DeadlineWatch() : m_thread([this] { Run(); }) {}

DeadlineWatch::~DeadlineWatch() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void DeadlineWatch::Watch(const void* key, int fd, Clock::time_point deadline) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entries[key] = Entry{fd, deadline};
    }
    m_changed.notify_all();
}

void DeadlineWatch::Set(const void* key, Clock::time_point deadline) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_entries.find(key);
    if (it == m_entries.end()) {
        return;
    }
    // Only an earlier deadline needs the watcher awake; a later one it finds when it wakes.
    const bool earlier = deadline < it->second.deadline;
    it->second.deadline = deadline;
    if (earlier) {
        m_changed.notify_all();
    }
}

void DeadlineWatch::Forget(const void* key) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.erase(key);
}

void DeadlineWatch::Run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stopping) {
        const Clock::time_point now = Clock::now();
        Clock::time_point next = Clock::time_point::max();
        for (auto& [key, entry] : m_entries) {
            if (entry.deadline <= now) {
                ::shutdown(entry.fd, SHUT_RDWR);
                // The entry stays until Forget, so this keeps later passes from shutting the same
                // socket down again.
                entry.deadline = Clock::time_point::max();
            } else if (entry.deadline < next) {
                next = entry.deadline;
            }
        }
        if (next == Clock::time_point::max()) {
            m_changed.wait(lock);
        } else {
            m_changed.wait_until(lock, next);
        }
    }
}
