/*
 * Worker threads share one locked queue, take jobs in posting order and run them outside the lock.
 */
#include "BlockingWork.h"

BlockingWork::BlockingWork(unsigned threads) {
    for (unsigned i = 0; i < threads; ++i) {
        m_threads.emplace_back([this] { Run(); });
    }
}

BlockingWork::~BlockingWork() {
    Finish();
}

void BlockingWork::Post(std::function<void()> job) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_ready.notify_one();
}

void BlockingWork::Finish() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_finishing = true;
    }
    m_ready.notify_all();
    for (std::thread& thread : m_threads) {
        // False after an earlier Finish, so the destructor may call it again.
        if (thread.joinable()) {
            thread.join();
        }
    }
}

void BlockingWork::Run() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_ready.wait(lock, [this] { return m_finishing || !m_jobs.empty(); });
            // Finishing alone does not end a thread: jobs still queued are run first.
            if (m_jobs.empty()) {
                return;
            }
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        job();
    }
}
