#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <curl/curl.h>

// One thread driving requests of many callers on one curl multi handle, so that they share one
// pool of connections: over HTTP/2 the requests of all callers go as concurrent streams over one
// connection, over HTTP/1.1 each takes whichever kept-alive connection is free. A caller hands
// over its prepared handle and waits for the result, as curl_easy_perform does; the handle's
// callbacks then run on the loop's thread, one at a time.
//
// The thread starts with the first request and ends with the loop.
class RequestLoop {
public:
    RequestLoop() = default;
    ~RequestLoop();
    RequestLoop(const RequestLoop&) = delete;
    RequestLoop& operator=(const RequestLoop&) = delete;

    // Runs the request of `handle` to its end and returns curl's result for it. The handle must
    // not be in use elsewhere until this returns.
    CURLcode Perform(CURL* handle);

    // Closes the pool's connections once no request is using the loop (at once when none is).
    void CloseIdle();

    // Whether this libcurl can speak HTTP/2.
    static bool Http2Available();

private:
    // A caller's request. Each waits on its own condition, so that a request that ends wakes
    // only its caller, not all of those waiting (64 at most, a wake-up each per request).
    struct Job {
        CURL* handle = nullptr;
        CURLcode result = CURLE_OK;
        bool done = false;
        std::condition_variable ended;
    };

    void Start();  // under m_lock
    void Run();
    void TakeNewJobs(CURLM* multi, std::vector<Job*>& running);
    void EndFinishedJobs(CURLM* multi, std::vector<Job*>& running);
    void Finish(Job* job, CURLcode result);
    CURLM* MultiForNextRound(CURLM* multi, bool idle);

    std::mutex m_lock;
    std::condition_variable m_idleClosed;
    std::vector<Job*> m_queue;  // handed over, not yet added to the multi handle
    CURLM* m_multi = nullptr;   // owned by the loop's thread; woken through it under m_lock
    bool m_stopping = false;
    bool m_closeIdle = false;
    std::thread m_thread;
};
