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

}  // namespace

FileTransfers::FileTransfers(CUploadJob& job, UploadReporter& owner, CloudSession& session,
                             std::string address, std::string code)
    : m_job(job),
      m_owner(owner),
      m_session(session),
      m_strAddress(std::move(address)),
      m_strCode(std::move(code)) {
    m_policy.tries = std::clamp(job.m_nTries, 1, kMaxTries);
}

void FileTransfers::Run() {
    const int lanes = static_cast<int>(std::min<std::size_t>(
        std::clamp(m_job.m_nParallel, kMinParallel, kMaxParallel), m_job.m_files.size()));
    std::vector<std::thread> helpers;
    for (int i = 1; i < lanes; ++i) {
        try {
            helpers.emplace_back([this] { GuardedLane(); });
        } catch (const std::system_error&) {
            break;  // fewer files at once, never fewer files
        }
    }
    GuardedLane();
    for (std::thread& helper : helpers) {
        helper.join();
    }
    if (m_failure) {
        std::rethrow_exception(m_failure);
    }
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
}

UploadRunEnd FileTransfers::End() const {
    if (m_bGaveUp) {
        return UploadRunEnd::StoppedAnswering;
    }
    return m_job.m_bCancel.load() ? UploadRunEnd::Cancelled : UploadRunEnd::Completed;
}

void FileTransfers::Lane() {
    uint32_t index = 0;
    while (Claim(index)) {
        RequestResult last;
        const UploadFileResult result = SendFile(index, last);
        Finish(result, !result.bSent && last.IsTransportFailure());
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

UploadFileResult FileTransfers::SendFile(uint32_t index, RequestResult& outcome) {
    const auto start = std::chrono::steady_clock::now();
    UploadFileResult result;
    result.nIndex = index;
    result.strPath = m_job.m_files[index - 1];
    outcome = Upload(index, result.nSize);
    result.nTries = outcome.tries;
    if (!outcome.IsSent()) {
        result.strReason = ReasonFor(kReasonUploadFailed, outcome);
    } else {
        // Only a file whose bytes arrived is registered: the service would list a file it does
        // not hold.
        outcome = Register(index);
        result.nTries += outcome.tries;
        if (!outcome.IsSent()) {
            result.strReason = ReasonFor(kReasonRegisterFailed, outcome);
        }
    }
    result.bSent = outcome.IsSent();
    result.dSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return result;
}

RequestResult FileTransfers::Upload(uint32_t index, uint64_t& bodySize) {
    const std::string url = BuildEndpointUrl(m_strAddress, endpoint::kUploadC);
    const std::vector<FormField> fields = {
        {field::kAccessCode, m_strCode, PARAM_TEXT},
        {field::kFile, m_job.m_files[index - 1], PARAM_FILE},
    };
    const FormPostClient::ProgressHandler progress = [this, index, &bodySize](uint64_t done,
                                                                              uint64_t size) {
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
    return PostFormWithRetries(url, fields, m_session, policy, &m_job.m_bCancel);
}

// Counts the file and tells the front end. Files in a row that found the service unreachable,
// after all their tries, mean it has stopped answering: the run gives up, and the requests still
// in flight end through the cancel flag rather than each waiting out its own limits.
void FileTransfers::Finish(const UploadFileResult& result, bool transportFailure) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (result.bSent) {
        ++m_nSent;
    }
    m_nTransportFailuresInARow = transportFailure ? m_nTransportFailuresInARow + 1 : 0;
    if (m_job.m_nGiveUpAfter > 0 && m_nTransportFailuresInARow >= m_job.m_nGiveUpAfter &&
        !m_job.m_bCancel.load()) {
        m_bGaveUp = true;
        m_job.m_bCancel.store(true);
    }
    m_owner.OnUploadFileFinished(result);
}
