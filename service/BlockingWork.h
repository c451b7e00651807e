#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// A few threads for work that may block, fed from a queue. Whoever posts bounds how much it
// posts (the login allows two password hashes at once), so the queue stays short.
class BlockingWork {
public:
    explicit BlockingWork(unsigned threads);
    ~BlockingWork();
    BlockingWork(const BlockingWork&) = delete;
    BlockingWork& operator=(const BlockingWork&) = delete;

    void Post(std::function<void()> job);
    // Runs what was posted, then joins the threads. Nothing may be posted after.
    void Finish();

private:
    void Run();

    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<std::function<void()>> m_jobs;
    bool m_finishing = false;
    std::vector<std::thread> m_threads;
};
