#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "cloud/CloudSession.h"
#include "cloud/CurlHandles.h"
#include "cloud/RequestLoop.h"

// The curl side of a session: one share for cookies and DNS (locked through callbacks, so any
// thread may use it), and a stack of idle easy handles whose connection caches hold the
// keep-alive connections. A request takes the most recently returned handle, so consecutive
// requests of one thread get the same connections back.
class CloudSession::Impl {
public:
    explicit Impl(CloudSessionOptions options);
    ~Impl();

    CloudSessionOptions Options() const;
    void SetOptions(const CloudSessionOptions& options);

    CURLSH* Share() const { return m_share.get(); }

    std::atomic<RequestObserver*> observer{nullptr};

    // A handle for one request (with all options reset); throws FormPostError when none can be
    // made. Release hands back the handle of an answered request for the next one: the calling
    // thread's own next one when the thread is pinned (PinnedConnection), else whichever comes.
    // The handle of a request that failed is never handed back (see FormPostClient's Lease).
    CurlEasy Acquire();
    void Release(CurlEasy handle);
    void CloseIdle();
    void Pin();
    void Unpin();

    // The loop that carries the requests that may share a connection (see CloudSessionOptions).
    RequestLoop& Loop() { return m_loop; }
    // Services ("https://host:port") that answered over the loop in HTTP/1.1: their requests
    // go back to the threads' own connections, as a service that may limit the connections of
    // one address expects.
    bool SpeaksOnlyHttp11(const std::string& origin) const;
    void NoteSpeaksOnlyHttp11(const std::string& origin);

    // HTTP/2 connections the service ended gracefully (GOAWAY without an error): the streams it
    // had not processed by then go again on a new connection, whatever may otherwise be resent.
    void NoteGracefulGoaway() { ++m_gracefulGoaways; }
    std::uint64_t GracefulGoaways() const { return m_gracefulGoaways.load(); }

private:
    static void Lock(CURL*, curl_lock_data data, curl_lock_access, void* self);
    static void Unlock(CURL*, curl_lock_data data, void* self);

    mutable std::mutex m_optionsLock;
    CloudSessionOptions m_options;

    std::array<std::mutex, CURL_LOCK_DATA_LAST> m_shareLocks;
    CurlShare m_share;

    void KeepIdle(CurlEasy handle);  // under m_idleLock

    std::mutex m_idleLock;
    std::vector<CurlEasy> m_idle;
    // The pinned threads, each with the handle of its last answered request (else null).
    std::map<std::thread::id, CurlEasy> m_pinned;

    std::atomic<std::uint64_t> m_gracefulGoaways{0};
    mutable std::mutex m_originsLock;
    std::set<std::string> m_http11Origins;

    // Last, so that it goes first: its connections close while the share still stands.
    RequestLoop m_loop;
};
