#include "cloud/RequestLoop.h"

#include <algorithm>

namespace {

// The loop wakes at least this often even when nothing happens; curl's own timers (time-outs,
// the idle check, the progress callback that sees a cancel) wake it sooner.
constexpr int kLongestWaitMs = 1000;

CURLM* NewMulti() {
    CURLM* multi = curl_multi_init();
    if (multi != nullptr &&
        curl_multi_setopt(multi, CURLMOPT_PIPELINING, CURLPIPE_MULTIPLEX) != CURLM_OK) {
        curl_multi_cleanup(multi);
        return nullptr;
    }
    return multi;
}

}  // namespace

RequestLoop::~RequestLoop() {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_thread.joinable()) {
            return;
        }
        m_stopping = true;
        curl_multi_wakeup(m_multi);
    }
    m_thread.join();
    curl_multi_cleanup(m_multi);
}

bool RequestLoop::Http2Available() {
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    return info != nullptr && (info->features & CURL_VERSION_HTTP2) != 0;
}

void RequestLoop::Start() {
    if (m_thread.joinable()) {
        return;
    }
    m_multi = NewMulti();
    if (m_multi != nullptr) {
        m_thread = std::thread([this] { Run(); });
    }
}

CURLcode RequestLoop::Perform(CURL* handle) {
    Job job;
    job.handle = handle;
    std::unique_lock<std::mutex> lock(m_lock);
    Start();
    if (!m_thread.joinable()) {
        return CURLE_OUT_OF_MEMORY;
    }
    m_queue.push_back(&job);
    curl_multi_wakeup(m_multi);
    job.ended.wait(lock, [&] { return job.done; });
    return job.result;
}

void RequestLoop::CloseIdle() {
    std::unique_lock<std::mutex> lock(m_lock);
    if (!m_thread.joinable()) {
        return;
    }
    m_closeIdle = true;
    curl_multi_wakeup(m_multi);
    m_idleClosed.wait(lock, [&] { return !m_closeIdle; });
}

void RequestLoop::Run() {
    std::unique_lock<std::mutex> lock(m_lock);
    CURLM* multi = m_multi;
    std::vector<Job*> running;
    while (!(m_stopping && running.empty() && m_queue.empty())) {
        lock.unlock();
        TakeNewJobs(multi, running);
        int stillRunning = 0;
        curl_multi_perform(multi, &stillRunning);
        EndFinishedJobs(multi, running);
        curl_multi_poll(multi, nullptr, 0, kLongestWaitMs, nullptr);
        lock.lock();
        multi = MultiForNextRound(multi, running.empty() && m_queue.empty());
    }
}

// Called with m_lock held. A fresh multi handle is the only way to close the connections of the
// old one's pool; it is made only when no request is in it.
CURLM* RequestLoop::MultiForNextRound(CURLM* multi, bool idle) {
    if (!m_closeIdle) {
        return multi;
    }
    m_closeIdle = false;
    m_idleClosed.notify_all();
    CURLM* fresh = idle ? NewMulti() : nullptr;
    if (fresh == nullptr) {
        return multi;
    }
    m_multi = fresh;
    curl_multi_cleanup(multi);
    return fresh;
}

void RequestLoop::TakeNewJobs(CURLM* multi, std::vector<Job*>& running) {
    std::vector<Job*> taken;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        taken.swap(m_queue);
    }
    for (Job* job : taken) {
        if (curl_multi_add_handle(multi, job->handle) != CURLM_OK) {
            Finish(job, CURLE_FAILED_INIT);
        } else {
            running.push_back(job);
        }
    }
}

void RequestLoop::EndFinishedJobs(CURLM* multi, std::vector<Job*>& running) {
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
        if (message->msg != CURLMSG_DONE) {
            continue;
        }
        // The message is gone once its handle leaves the multi handle.
        CURL* handle = message->easy_handle;
        const CURLcode result = message->data.result;
        curl_multi_remove_handle(multi, handle);
        const auto job = std::find_if(running.begin(), running.end(),
                                      [&](const Job* j) { return j->handle == handle; });
        if (job != running.end()) {
            Job* ended = *job;
            running.erase(job);
            Finish(ended, result);
        }
    }
}

void RequestLoop::Finish(Job* job, CURLcode result) {
    // Under the lock: the caller's job lives on its stack and is gone once the caller has seen
    // it done.
    std::lock_guard<std::mutex> guard(m_lock);
    job->result = result;
    job->done = true;
    job->ended.notify_one();
}
