#include "upload/FileTransfers.h"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <thread>
#include <vector>

#include "cloud/CloudPost.h"
#include "cloud/CloudSession.h"
#include "cloud/FormPostClient.h"
#include "protocol/EndpointUrl.h"
#include "protocol/Endpoints.h"
#include "upload/FileBaseName.h"
#include "upload/UploadTexts.h"

namespace {

// Why a request did not go, for the person: the service's status, or the failure's text.
std::string ReasonFor(const char* what, const RequestResult& outcome) {
    if (outcome.end == RequestEnd::Answered) {
        return std::string(what) + kReasonHttpStatus + std::to_string(outcome.answer.status);
    }
    return std::string(what) + outcome.cause;
}

// The file's own bytes among those of its upload body, which carries heads around them: all of
// them once the upload went through, else what went past the heads (counted as if every head
// came first, so never more than left).
uint64_t FileBytesSent(uint64_t fileSize, bool uploaded, uint64_t bodySent, uint64_t bodySize) {
    if (uploaded) {
        return fileSize;
    }
    const uint64_t heads = bodySize > fileSize ? bodySize - fileSize : 0;
    return bodySent > heads ? std::min(bodySent - heads, fileSize) : 0;
}

// The mean size of the files that could be measured when the run began; 0 for none.
uint64_t MeanFileSize(const std::vector<FileRecord>& files) {
    uint64_t total = 0;
    uint64_t measured = 0;
    for (const FileRecord& file : files) {
        if (file.size) {
            total += *file.size;
            ++measured;
        }
    }
    return measured > 0 ? total / measured : 0;
}

}  // namespace

FileTransfers::FileTransfers(CUploadJob& job, UploadReporter& owner, CloudSession& session,
                             std::string address, std::string code)
    : m_job(job),
      m_owner(owner),
      m_session(session),
      m_strAddress(std::move(address)),
      m_strCode(std::move(code)) {
    const TransferSettings transfer = job.m_transfer.Clamped();
    m_policy.tries = transfer.tries;
    if (transfer.mode == TransferMode::Auto) {
        ConcurrencyControl::Tuning tuning;
        tuning.highest = TransferSettings::kMaxParallel;
        m_control.emplace(tuning, MeanFileSize(job.m_record.files));
        m_nConnectionEnds = GracefulConnectionEnds(session);
    }
}

void FileTransfers::Run() {
    const int most =
        m_control ? TransferSettings::kMaxParallel : m_job.m_transfer.Clamped().parallel;
    const std::size_t lanes = std::min<std::size_t>(most, m_job.m_files.size());
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < lanes; ++i) {
        try {
            threads.emplace_back([this] { GuardedLane(); });
        } catch (const std::system_error&) {
            if (threads.empty()) {
                throw;
            }
            break;  // fewer files at once, never fewer files
        }
    }
    WaitForLanes(threads.size());
    for (std::thread& thread : threads) {
        thread.join();
    }
    if (m_failure) {
        std::rethrow_exception(m_failure);
    }
}

// Watches the lanes while they work. The cancel flag is set from anywhere (a signal handler
// among them, which can wake nobody), so it is looked at in short slices here, on this one thread.
void FileTransfers::WaitForLanes(std::size_t lanes) {
    constexpr std::chrono::milliseconds kSlice{100};
    std::unique_lock<std::mutex> guard(m_lock);
    while (m_nLanesDone < lanes && !m_job.m_bCancel.load()) {
        m_laneEnded.wait_for(guard, kSlice);
    }
    m_room.notify_all();  // lanes waiting to start a file see the cancel
    if (m_nLanesDone < lanes && m_nRegistering > 0 && !m_job.m_bAbort.load()) {
        m_owner.OnRegistrationsPending(m_nRegistering);
        const auto until = std::chrono::steady_clock::now() + kRegistrationGrace;
        while (m_nLanesDone < lanes && !m_job.m_bAbort.load() &&
               std::chrono::steady_clock::now() < until) {
            m_laneEnded.wait_for(guard, kSlice);
        }
    }
    m_bCutRegistrations.store(true);  // whatever still waits is cut now
    m_laneEnded.wait(guard, [&] { return m_nLanesDone == lanes; });
}

// Whatever escapes a lane (the front end failing in a handler) stops the others and leaves the
// run on this thread, where the worker ends it with its one terminated notification.
void FileTransfers::GuardedLane() {
    try {
        Lane();
    } catch (...) {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_failure) {
            m_failure = std::current_exception();
        }
        m_job.m_bCancel.store(true);
        m_room.notify_all();
    }
    std::lock_guard<std::mutex> guard(m_lock);
    ++m_nLanesDone;
    m_laneEnded.notify_all();
}

// A run that gave up stops its files through the cancel flag too, but nobody cancelled them.
const char* FileTransfers::CutShortReason() const {
    return m_bGaveUp.load() ? kReasonStoppedAnswering : kReasonCancelled;
}

RunEnd FileTransfers::End() const {
    if (m_bGaveUp) {
        return RunEnd::StoppedAnswering;
    }
    return m_job.m_bCancel.load() ? RunEnd::Cancelled : RunEnd::Completed;
}

// A lane ends a file and takes the next one under one hold of the lock, so that the files in
// flight never dip between the two: the concurrency control, which sees every end, judges a level
// only while it was kept full.
void FileTransfers::Lane() {
    uint32_t index = 0;
    Clock::time_point started;
    std::unique_lock<std::mutex> guard(m_lock);
    while (Claim(guard, index, started)) {
        guard.unlock();
        RequestResult last;
        const FileRecord file = SendFile(index, last);
        guard.lock();
        Finish(index, file, file.outcome != FileOutcome::Sent && last.IsTransportFailure(),
               started);
    }
}

// Takes the next file and announces it, in one step under the lock, so that the announcements go
// out in list order whatever the lanes do.
bool FileTransfers::Claim(std::unique_lock<std::mutex>& guard, uint32_t& index,
                          Clock::time_point& started) {
    if (!WaitForRoom(guard, started)) {
        return false;
    }
    index = ++m_nNext;
    const auto total = static_cast<uint32_t>(m_job.m_files.size());
    m_owner.SendUploadMessage(UploadMessage::DEVEDAZIDID_UWM_ADD_STRING_UPLOAD_MSG, total, index);
    return true;
}

// Waits until a file may start: at once with a fixed number (there is a lane per file in
// flight), else when the concurrency control has room and holds nothing back. False when no
// file is left to start or the run stops.
bool FileTransfers::WaitForRoom(std::unique_lock<std::mutex>& guard, Clock::time_point& started) {
    for (;;) {
        if (m_job.m_bCancel.load() || m_nNext >= m_job.m_files.size()) {
            return false;
        }
        started = Clock::now();
        if (!m_control) {
            return true;
        }
        if (m_control->MayStart(started)) {
            m_control->FileStarted(started);
            ++m_nSending;
            return true;
        }
        const Clock::time_point hold = m_control->HoldUntil();
        if (hold > started) {
            m_room.wait_until(guard, hold);
        } else {
            m_room.wait(guard);
        }
    }
}

TryListener FileTransfers::LoadListener() {
    if (!m_control) {
        return {};
    }
    return [this](const TryEnd& end, long retryAfterSeconds, bool again) {
        return OnTryEnded(end, retryAfterSeconds, again);
    };
}

// A busy service (429, 503) or a try that failed on the way or with another server error lowers
// the files in flight; an answer that refuses one file says nothing of the load, and a
// connection the service ended gracefully only spoils the measure under way. A file's next try then
// waits for room under the lowered level, as a file that starts does, and at least as long as the
// control holds every start: files refused together do not all come back together, and a service
// that takes only so many connections sees no more than that come back.
FileTransfers::Clock::time_point FileTransfers::OnTryEnded(const TryEnd& end,
                                                           long retryAfterSeconds, bool again) {
    const bool busy = end.status == 429 || end.status == 503;
    const bool failed = end.status == 0 ? (end.failure == RequestFailure::Unreached ||
                                           end.failure == RequestFailure::Interrupted)
                                        : end.status >= 500 && !busy;
    std::unique_lock<std::mutex> guard(m_lock);
    const std::uint64_t connectionEnds = GracefulConnectionEnds(m_session);
    if (connectionEnds != m_nConnectionEnds) {
        m_nConnectionEnds = connectionEnds;
        m_control->MeasureDisturbed();
    }
    if (busy || failed) {
        const Clock::time_point now = Clock::now();
        if (busy) {
            std::optional<Clock::duration> retryAfter;
            if (retryAfterSeconds > 0) {
                retryAfter = std::chrono::seconds(retryAfterSeconds);
            }
            m_control->ServiceBusy(now, retryAfter);
        } else {
            m_control->RequestFailed(now);
        }
        m_room.notify_all();
    }
    if (again) {
        --m_nSending;
        m_room.notify_all();
        m_room.wait(guard,
                    [&] { return m_nSending < m_control->Level() || m_job.m_bCancel.load(); });
        ++m_nSending;
        m_control->TryStarted();
    }
    return m_control->HoldUntil();
}

FileRecord FileTransfers::SendFile(uint32_t index, RequestResult& outcome) {
    const auto start = std::chrono::steady_clock::now();
    FileRecord file;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        file = m_job.m_record.files[index - 1];
    }
    uint64_t bodySent = 0;
    uint64_t bodySize = 0;
    // The registration goes over the connection that carried the upload's answer, which the
    // service took.
    PinnedConnection pin(m_session);
    outcome = Upload(index, bodySent, bodySize);
    file.tries = outcome.tries;
    file.bytesSent = FileBytesSent(file.size.value_or(0), outcome.IsSent(), bodySent, bodySize);
    file.outcome = FileOutcome::Failed;
    if (!outcome.IsSent()) {
        file.reason =
            m_job.m_bCancel.load() ? CutShortReason() : ReasonFor(kReasonUploadFailed, outcome);
    } else if (m_job.m_bCancel.load()) {
        // Its bytes went, but nothing lists them: a cancelled run starts no registration.
        file.reason = CutShortReason();
    } else {
        // Only a file whose bytes arrived is registered: the service would list a file it does
        // not hold.
        outcome = Register(index);
        file.tries += outcome.tries;
        if (outcome.IsSent()) {
            file.outcome = FileOutcome::Sent;
        } else if (outcome.end == RequestEnd::Uncertain) {
            file.outcome = FileOutcome::Uncertain;
            file.reason = kReasonRegisterUncertain + outcome.cause;
        } else if (outcome.end == RequestEnd::Cancelled) {
            file.reason = CutShortReason();
        } else {
            file.reason = ReasonFor(kReasonRegisterFailed, outcome);
        }
    }
    file.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return file;
}

RequestResult FileTransfers::Upload(uint32_t index, uint64_t& bodySent, uint64_t& bodySize) {
    const std::string url = BuildEndpointUrl(m_strAddress, endpoint::kUploadC);
    const std::vector<FormField> fields = {
        {field::kAccessCode, m_strCode, PARAM_TEXT},
        {field::kFile, m_job.m_files[index - 1], PARAM_FILE},
    };
    const FormPostClient::ProgressHandler progress = [this, index, &bodySent, &bodySize](
                                                         uint64_t done, uint64_t size) {
        bodySent = done;
        bodySize = size;
        std::lock_guard<std::mutex> guard(m_lock);
        m_owner.OnUploadBytesSent(index, done, size);
    };
    return PostUploadWithRetries(url, fields, m_session, m_policy, progress, &m_job.m_bCancel,
                                 LoadListener());
}

// A registration is what makes the service list the file: it is tried again only when it
// provably did not arrive, so that no file is listed twice by our own doing.
RequestResult FileTransfers::Register(uint32_t index) {
    const std::string url = BuildEndpointUrl(m_strAddress, endpoint::kAddFileSL);
    const std::vector<FormField> fields = {
        {field::kAccessCode, m_strCode, PARAM_TEXT},
        {field::kExpire, std::to_string(m_job.m_nExpireDays), PARAM_TEXT},
        {field::kStudyUid, "", PARAM_TEXT},
        {field::kSeriesUid, "", PARAM_TEXT},
        {field::kSeriesNo, "", PARAM_TEXT},
        {field::kPatientId, "", PARAM_TEXT},
        {field::kFile, FileBaseName(m_job.m_files[index - 1]), PARAM_TEXT},
    };
    RetryPolicy policy = m_policy;
    policy.repeatable = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        ++m_nRegistering;
    }
    // Not stopped by the run's cancel: a registration that has left waits for its answer
    // until the run is aborted (see Run).
    RequestResult result =
        PostFormWithRetries(url, fields, m_session, policy, &m_bCutRegistrations, LoadListener());
    std::lock_guard<std::mutex> guard(m_lock);
    --m_nRegistering;
    return result;
}

// Counts the file, keeps it in the record and tells the front end. Files in a row that found the
// service unreachable, after all their tries, mean it has stopped answering: the run gives up,
// and the requests still in flight end through the cancel flag rather than each waiting out its
// own limits.
void FileTransfers::Finish(uint32_t index, const FileRecord& file, bool transportFailure,
                           Clock::time_point started) {
    if (file.outcome == FileOutcome::Sent) {
        ++m_nSent;
    }
    if (m_control) {
        m_control->FileEnded(Clock::now(), started, file.outcome == FileOutcome::Sent);
        --m_nSending;
        m_room.notify_all();
    }
    m_nTransportFailuresInARow = transportFailure ? m_nTransportFailuresInARow + 1 : 0;
    const int giveUpAfter = m_job.m_transfer.giveUpAfter;
    if (giveUpAfter > 0 && m_nTransportFailuresInARow >= giveUpAfter && !m_job.m_bCancel.load()) {
        m_bGaveUp = true;
        m_job.m_bCancel.store(true);
        m_room.notify_all();
    }
    m_job.m_record.files[index - 1] = file;
    m_owner.OnRunFileEnded(index - 1, m_job.m_record.files[index - 1]);
}
