#include "upload/UploadWorker.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "cloud/AccessCode.h"
#include "cloud/CloudPost.h"
#include "cloud/CloudSession.h"
#include "cloud/ServiceAddress.h"
#include "protocol/AnswerRules.h"
#include "protocol/EndpointUrl.h"
#include "protocol/Endpoints.h"
#include "upload/FileBaseName.h"
#include "upload/UploadReporter.h"
#include "upload/UploadStrings.h"
#include "upload/UploadTexts.h"

namespace {

// One run of the worker. Records in `terminated` when the terminated notification has gone out,
// so that exactly one goes out whatever happens.
class UploadRun {
public:
    UploadRun(CUploadJob& job, bool& terminated)
        : m_job(job),
          m_bTerminated(terminated),
          m_owner(*job.m_pReporter),
          m_session(job.m_pSession ? *job.m_pSession : DefaultCloudSession()) {}

    unsigned Run();
    void SendTerminated(uint32_t wParam, uint32_t lParam);

private:
    void Send(UploadMessage message, uint32_t wParam, uint32_t lParam) {
        m_owner.SendUploadMessage(message, wParam, lParam);
    }
    UploadFileResult SendFile(const std::string& path, uint32_t index);
    bool Upload(const std::string& path, uint32_t index, std::string& reason);
    bool Register(const std::string& path, std::string& reason);

    CUploadJob& m_job;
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

unsigned UploadRun::Run() {
    CUploadStrings& strings = *m_job.m_pUploadStrings;
    strings.Get(m_strAddress, m_strCode);

    if (m_strAddress.empty()) {
        m_strAddress = GetRealAddress(m_job.m_strServiceAddress, m_session);
        // Stored even when empty, so that the next upload asks again.
        strings.SetRealAddress(m_strAddress);
        if (m_strAddress.empty()) {
            SendTerminated(0, UPLOAD_ERROR_CONNECT);
            return 1;
        }
    }
    if (m_strCode.empty()) {
        m_strCode = RequestAccessCode(m_strAddress, m_job.m_strUserName, m_session);
        strings.SetAccessCode(m_strCode);
        Send(UploadMessage::DEVEDAZIDID_UWM_UPDATE_ACCESS_CODE_MSG, 0, 0);
        // Only a code asked for now is measured; one the front end already held is trusted.
        if (m_strCode.size() < kMinUploadAccessCodeLength) {
            SendTerminated(0, UPLOAD_ERROR_ACCESS_CODE);
            return 1;
        }
    }

    const auto total = static_cast<uint32_t>(m_job.m_files.size());
    uint32_t sent = 0;
    uint32_t index = 1;
    Send(UploadMessage::DEVEDAZIDID_UWM_SETUP_UPLOAD_MSG, total, 0);
    for (const std::string& path : m_job.m_files) {
        Send(UploadMessage::DEVEDAZIDID_UWM_ADD_STRING_UPLOAD_MSG, total, index);
        const UploadFileResult result = SendFile(path, index);
        ++index;
        if (result.bSent) {
            ++sent;
        }
        m_owner.OnUploadFileFinished(result);
    }
    if (total == 0) {
        SendTerminated(0, UPLOAD_ERROR_NO_FILES);
    } else {
        SendTerminated(total, sent);
    }
    return 0;
}

UploadFileResult UploadRun::SendFile(const std::string& path, uint32_t index) {
    UploadFileResult result;
    result.nIndex = index;
    result.strPath = path;
    // A file whose bytes did not arrive is not registered: the service would list a file it
    // does not hold.
    result.bSent = Upload(path, index, result.strReason) && Register(path, result.strReason);
    return result;
}

// Only the status tells whether the service took the request; the answer text is dropped.
bool Accepted(const PostAnswer& answer, const char* what, std::string& reason) {
    if (!answer.IsSuccess()) {
        reason = std::string(what) + kReasonHttpStatus + std::to_string(answer.status);
        return false;
    }
    return true;
}

bool UploadRun::Upload(const std::string& path, uint32_t index, std::string& reason) {
    const std::vector<FormField> fields = {
        {field::kAccessCode, m_strCode, PARAM_TEXT},
        {field::kFile, path, PARAM_FILE},
    };
    try {
        const PostAnswer answer =
            PostMultipartForm(BuildEndpointUrl(m_strAddress, endpoint::kUploadC), fields, m_session,
                              [this, index](std::uint64_t done, std::uint64_t size) {
                                  m_owner.OnUploadBytesSent(index, done, size);
                              });
        return Accepted(answer, kReasonUploadFailed, reason);
    } catch (const FormPostError& error) {
        reason = std::string(kReasonUploadFailed) + error.what();
        return false;
    }
}

bool UploadRun::Register(const std::string& path, std::string& reason) {
    const std::vector<FormField> fields = {
        {field::kAccessCode, m_strCode, PARAM_TEXT},
        {field::kExpire, std::to_string(m_job.m_nExpireDays), PARAM_TEXT},
        {field::kStudyUid, "", PARAM_TEXT},
        {field::kSeriesUid, "", PARAM_TEXT},
        {field::kSeriesNo, "", PARAM_TEXT},
        {field::kPatientId, "", PARAM_TEXT},
        {field::kFile, FileBaseName(path), PARAM_TEXT},
    };
    try {
        const PostAnswer answer = PostUrlEncodedForm(
            BuildEndpointUrl(m_strAddress, endpoint::kAddFileSL), fields, m_session);
        return Accepted(answer, kReasonRegisterFailed, reason);
    } catch (const FormPostError& error) {
        reason = std::string(kReasonRegisterFailed) + error.what();
        return false;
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
    } catch (...) {
        // Whatever went wrong, the front end must not be left waiting for a worker that is gone.
        if (!terminated) {
            try {
                job->m_pReporter->SendUploadMessage(
                    UploadMessage::DEVEDAZIDID_UWM_PROCESS_TERMINATED_UPLOAD_MSG, 0,
                    UPLOAD_ERROR_GENERAL);
            } catch (...) {
            }
        }
        return 1;
    }
}
