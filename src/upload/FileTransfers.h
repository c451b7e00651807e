#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <optional>
#include <string>

#include "cloud/RequestRetry.h"
#include "upload/ConcurrencyControl.h"
#include "upload/UploadJob.h"
#include "upload/UploadReporter.h"

class CloudSession;

// The file loop of one run: files in flight each on a thread of its own, with its own kept-alive
// connection over HTTP/1.1 or as streams of one shared connection over HTTP/2 (the session's
// request loop carries those), each file's upload and then its registration, every request tried
// as the job says.
// How many are in flight is the job's fixed number, or, in the automatic mode, what the
// concurrency control (upload/ConcurrencyControl.h) allows at the moment: then there is a thread
// for the most it may ever allow, and each waits for room before it starts a file. Threads with
// blocking requests rather than an event loop of their own: the requests keep the one form-post
// path that every other request takes (redirects, the streamed body, the answer cap), a file's
// two requests stay plain sequential code, and 64 threads at most cost little next to the files
// they carry.
//
// Files start in list order and each start is announced with ADD_STRING (total, i), i counting up
// without gaps; they end, and are registered, in the order their uploads finish. Every report to
// the front end is made under one lock, so the front end never hears two at once.
class FileTransfers {
public:
    FileTransfers(CUploadJob& job, UploadReporter& owner, CloudSession& session,
                  std::string address, std::string code);

    // Sends the job's files; returns when every started file has ended. After a cancel, uploads
    // in flight stop and no file starts, but registrations already sent get kRegistrationGrace
    // for their answers (a run may otherwise end with files the service holds but the run does
    // not know of); then, or at once on the job's abort flag, they are cut and end uncertain.
    void Run();

    static constexpr std::chrono::seconds kRegistrationGrace{10};

    uint32_t Sent() const { return m_nSent; }
    RunEnd End() const;

private:
    using Clock = ConcurrencyControl::Clock;

    void WaitForLanes(std::size_t lanes);
    void GuardedLane();
    void Lane();
    // Takes the next file once there is room for it; `started` is when it started. Under the lock.
    bool Claim(std::unique_lock<std::mutex>& guard, uint32_t& index, Clock::time_point& started);
    bool WaitForRoom(std::unique_lock<std::mutex>& guard, Clock::time_point& started);
    // What the concurrency control learns from every try; empty with a fixed number.
    TryListener LoadListener();
    Clock::time_point OnTryEnded(const TryEnd& end, long retryAfterSeconds, bool again);
    // The file's two requests, told in its record; `outcome` is the last request's, to judge a
    // failure's kind.
    FileRecord SendFile(uint32_t index, RequestResult& outcome);
    RequestResult Upload(uint32_t index, uint64_t& bodySent, uint64_t& bodySize);
    RequestResult Register(uint32_t index);
    // Under the lock.
    void Finish(uint32_t index, const FileRecord& file, bool transportFailure,
                Clock::time_point started);
    // Why a file stopped by the cancel flag did not go.
    const char* CutShortReason() const;

    CUploadJob& m_job;
    UploadReporter& m_owner;
    CloudSession& m_session;
    const std::string m_strAddress;
    const std::string m_strCode;
    RetryPolicy m_policy;

    std::mutex m_lock;  // the reports to the owner, the job's record and the counts below
    std::condition_variable m_laneEnded;
    // Automatic mode only: how many files may be in flight, and lanes waiting until one may start
    // (woken when a file ends, the level or a hold changes, or the run stops).
    std::optional<ConcurrencyControl> m_control;
    std::condition_variable m_room;
    int m_nSending = 0;  // files in flight that are not waiting for their next try
    std::size_t m_nLanesDone = 0;
    uint32_t m_nRegistering = 0;  // registrations on their way
    std::atomic<bool> m_bCutRegistrations{false};
    uint32_t m_nNext = 0;
    uint32_t m_nSent = 0;
    int m_nTransportFailuresInARow = 0;
    std::uint64_t m_nConnectionEnds = 0;  // the session's graceful connection ends, last seen
    // Read by the lanes outside the lock, to tell why their files were cut short.
    std::atomic<bool> m_bGaveUp{false};
    std::exception_ptr m_failure;  // the first thing that escaped a lane
};
