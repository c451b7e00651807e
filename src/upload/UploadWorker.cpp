#include "upload/UploadWorker.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <stdexcept>
#include <string>

#include "cloud/AccessCode.h"
#include "cloud/CloudSession.h"
#include "cloud/ServiceAddress.h"
#include "protocol/AnswerRules.h"
#include "protocol/EndpointUrl.h"
#include "protocol/Endpoints.h"
#include "protocol/ServiceUrl.h"
#include "support/TimeStamp.h"
#include "upload/FileTransfers.h"
#include "upload/UploadReporter.h"
#include "upload/UploadStrings.h"
#include "upload/UploadTexts.h"

namespace {

// The real address and the access code together may take this long, retries included.
constexpr std::chrono::minutes kSetupDeadline{2};

// One run of the worker. Records in `terminated` when the terminated notification has gone out,
// so that exactly one goes out whatever happens.
class UploadRun {
public:
    UploadRun(CUploadJob& job, bool& terminated)
        : m_job(job),
          m_record(job.m_record),
          m_bTerminated(terminated),
          m_owner(*job.m_pReporter),
          m_session(job.m_pSession ? *job.m_pSession : DefaultCloudSession()) {}

    unsigned Run();

private:
    void Send(UploadMessage message, uint32_t wParam, uint32_t lParam) {
        m_owner.SendUploadMessage(message, wParam, lParam);
    }
    void SendTerminated(uint32_t wParam, uint32_t lParam);
    void BeginRecord();
    void EndRecord(RunEnd end, const std::string& setupFailure = std::string());
    bool Setup();
    void FailSetup(uint32_t error, bool unreached, const std::string& cause, CauseKind kind);
    RetryPolicy SetupPolicy(std::chrono::steady_clock::time_point start) const;

    CUploadJob& m_job;
    RunRecord& m_record;
    bool& m_bTerminated;
    UploadReporter& m_owner;
    CloudSession& m_session;
    std::string m_strAddress;
    std::string m_strCode;
};

void UploadRun::SendTerminated(uint32_t wParam, uint32_t lParam) {
    // Marked first: should the receiver fail while handling it, no second one follows.
    m_bTerminated = true;
    Send(UploadMessage::DEVEDAZIDID_UWM_PROCESS_TERMINATED_UPLOAD_MSG, wParam, lParam);
}

std::string NowUtc() {
    return UtcIsoTime(std::time(nullptr));
}

// The run's start in its record: the destination and every file, none started, each measured
// now (the size a later completion compares with).
void UploadRun::BeginRecord() {
    m_record.started = NowUtc();
    m_record.serviceUrl = WithoutUserInfo(m_job.m_strServiceAddress);
    m_record.account = m_job.m_strUserName;
    m_record.expireDays = m_job.m_nExpireDays;
    m_record.files = RecordsOf(m_job.m_files);
    m_job.m_pUploadStrings->Get(m_record.realAddress, m_record.accessCode);
    m_owner.OnRunStarted(m_record);
}

void UploadRun::EndRecord(RunEnd end, const std::string& setupFailure) {
    m_record.end = end;
    m_record.setupFailure = setupFailure;
    GiveUnstartedTheirReason(m_record);
    m_record.ended = NowUtc();
    m_record.realAddress = m_strAddress;
    m_owner.OnRunEnded(m_record);
}

// The job's tries, within what is left of the deadline shared by the address and the code.
RetryPolicy UploadRun::SetupPolicy(std::chrono::steady_clock::time_point start) const {
    RetryPolicy policy;
    policy.tries = m_job.m_transfer.Clamped().tries;
    const auto left = start + kSetupDeadline - std::chrono::steady_clock::now();
    policy.deadline = std::max(std::chrono::milliseconds(1),
                               std::chrono::duration_cast<std::chrono::milliseconds>(left));
    return policy;
}

// A run cancelled before its first file ends as one that sent none of them, so that the front
// end says it was cancelled rather than blaming the service.
void UploadRun::FailSetup(uint32_t error, bool unreached, const std::string& cause,
                          CauseKind kind) {
    if (m_job.m_bCancel.load() && !m_job.m_files.empty()) {
        const auto total = static_cast<uint32_t>(m_job.m_files.size());
        EndRecord(RunEnd::Cancelled);
        SendTerminated(total, 0);
    } else {
        m_owner.OnUploadSetupFailed(UploadSetupFailure{error, unreached, cause, kind});
        m_record.setupCauseKind = kind;
        EndRecord(RunEnd::SetupFailed, cause);
        SendTerminated(0, error);
    }
}

// Makes sure the real address and an access code are known. False after it has sent the
// terminated notification of a failure.
bool UploadRun::Setup() {
    CUploadStrings& strings = *m_job.m_pUploadStrings;
    strings.Get(m_strAddress, m_strCode);
    const auto start = std::chrono::steady_clock::now();

    // An address the service gave that cannot carry a request is not asked for a code; the
    // run then ends as one without a code, and its cause says why.
    RealAddressLookup lookup;
    lookup.usable = true;
    if (m_strAddress.empty()) {
        lookup = LookUpRealAddress(m_job.m_strServiceAddress, m_session, SetupPolicy(start),
                                   &m_job.m_bCancel);
        m_strAddress = lookup.address;
        // Stored even when empty, so that the next upload asks again.
        strings.SetRealAddress(m_strAddress);
        if (m_strAddress.empty()) {
            FailSetup(UPLOAD_ERROR_CONNECT, true, lookup.cause, lookup.causeKind);
            return false;
        }
    }
    if (m_strCode.empty()) {
        AccessCodeAnswer answer;
        if (lookup.usable) {
            answer = AskForAccessCode(m_strAddress, m_job.m_strUserName, m_session,
                                      SetupPolicy(start), &m_job.m_bCancel);
        } else {
            answer.unreached = true;
            answer.cause = lookup.cause;
            answer.causeKind = lookup.causeKind;
        }
        m_strCode = answer.code;
        strings.SetAccessCode(m_strCode);
        Send(UploadMessage::DEVEDAZIDID_UWM_UPDATE_ACCESS_CODE_MSG, 0, 0);
        // Only a code asked for now is measured; one the front end already held is trusted.
        if (!answer.cause.empty()) {
            FailSetup(UPLOAD_ERROR_ACCESS_CODE, answer.unreached, answer.cause, answer.causeKind);
            return false;
        }
    }
    return true;
}

unsigned UploadRun::Run() {
    BeginRecord();
    if (!Setup()) {
        return 1;
    }
    m_record.accessCode = m_strCode;
    m_owner.OnRunAccessCode(m_strCode);
    const auto total = static_cast<uint32_t>(m_job.m_files.size());
    Send(UploadMessage::DEVEDAZIDID_UWM_SETUP_UPLOAD_MSG, total, 0);
    FileTransfers transfers(m_job, m_owner, m_session, m_strAddress, m_strCode);
    transfers.Run();
    if (total == 0) {
        EndRecord(RunEnd::SetupFailed, kTextErrorNoFiles);
        SendTerminated(0, UPLOAD_ERROR_NO_FILES);
        return 0;
    }
    EndRecord(transfers.End());
    SendTerminated(total, transfers.Sent());
    return 0;
}

// Whatever went wrong, the front end must not be left waiting for a worker that is gone, and the
// record says the run failed.
void EndAfterEscape(CUploadJob& job, bool terminated, const std::string& what) {
    if (terminated) {
        return;
    }
    try {
        job.m_record.end = RunEnd::SetupFailed;
        job.m_record.setupFailure = std::string(kTextErrorGeneral) + ": " + what;
        GiveUnstartedTheirReason(job.m_record);
        job.m_record.ended = NowUtc();
        job.m_pReporter->OnRunEnded(job.m_record);
    } catch (...) {
    }
    try {
        job.m_pReporter->SendUploadMessage(
            UploadMessage::DEVEDAZIDID_UWM_PROCESS_TERMINATED_UPLOAD_MSG, 0, UPLOAD_ERROR_GENERAL);
    } catch (...) {
    }
}

}  // namespace

unsigned UploadThreadProc(CUploadJob* job) {
    if (job == nullptr || job->m_pReporter == nullptr) {
        return 1;
    }
    bool terminated = false;
    try {
        if (job->m_pUploadStrings == nullptr) {
            throw std::invalid_argument("upload job without its shared strings");
        }
        UploadRun run(*job, terminated);
        return run.Run();
    } catch (const std::exception& e) {
        EndAfterEscape(*job, terminated, e.what());
    } catch (...) {
        EndAfterEscape(*job, terminated, "unknown failure");
    }
    return 1;
}
