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

}  // namespace

FileTransfers::FileTransfers(CUploadJob& job, UploadReporter& owner, CloudSession& session,
                             std::string address, std::string code)
    : m_job(job),
      m_owner(owner),
      m_session(session),
      m_strAddress(std::move(address)),
      m_strCode(std::move(code)) {
    m_policy.tries = job.m_transfer.Clamped().tries;
}

void FileTransfers::Run() {
    const std::size_t lanes =
        std::min<std::size_t>(m_job.m_transfer.Clamped().parallel, m_job.m_files.size());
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

void FileTransfers::Lane() {
    uint32_t index = 0;
    while (Claim(index)) {
        RequestResult last;
        const FileRecord file = SendFile(index, last);
        Finish(index, file, file.outcome != FileOutcome::Sent && last.IsTransportFailure());
    }
}

// Takes the next file and announces it, in one step, so that the announcements go out in list
// order whatever the lanes do.
bool FileTransfers::Claim(uint32_t& index) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_job.m_bCancel.load() || m_nNext >= m_job.m_files.size()) {
        return false;
    }
    index = ++m_nNext;
    const auto total = static_cast<uint32_t>(m_job.m_files.size());
    m_owner.SendUploadMessage(UploadMessage::DEVEDAZIDID_UWM_ADD_STRING_UPLOAD_MSG, total, index);
    return true;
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
    return PostUploadWithRetries(url, fields, m_session, m_policy, progress, &m_job.m_bCancel);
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
        PostFormWithRetries(url, fields, m_session, policy, &m_bCutRegistrations);
    std::lock_guard<std::mutex> guard(m_lock);
    --m_nRegistering;
    return result;
}

// Counts the file, keeps it in the record and tells the front end. Files in a row that found the
// service unreachable, after all their tries, mean it has stopped answering: the run gives up,
// and the requests still in flight end through the cancel flag rather than each waiting out its
// own limits.
void FileTransfers::Finish(uint32_t index, const FileRecord& file, bool transportFailure) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (file.outcome == FileOutcome::Sent) {
        ++m_nSent;
    }
    m_nTransportFailuresInARow = transportFailure ? m_nTransportFailuresInARow + 1 : 0;
    const int giveUpAfter = m_job.m_transfer.giveUpAfter;
    if (giveUpAfter > 0 && m_nTransportFailuresInARow >= giveUpAfter && !m_job.m_bCancel.load()) {
        m_bGaveUp = true;
        m_job.m_bCancel.store(true);
    }
    m_job.m_record.files[index - 1] = file;
    m_owner.OnRunFileEnded(index - 1, m_job.m_record.files[index - 1]);
}
