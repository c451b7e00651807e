/*
 * Records a run as its notifications pass through on their way to the printer. Begin lays out one
 * entry per file, and each finished file then fills its own entry by index. The setup failure and
 * the run's end are only stored when they arrive; the terminated message turns them into the end
 * text, so they must come before it.
 */
#include "cli/RunRecorder.h"

#include <filesystem>

#include "cli/CliReporter.h"
#include "upload/UploadMessageHandlers.h"
#include "upload/UploadStrings.h"

namespace {

// Serves as the reason of each file until OnUploadFileFinished replaces it.
constexpr const char* kNotStarted = "not started";

// Gives no value, rather than 0, for a path that cannot be examined or is not a regular file, so
// that an unknown size stays distinct from an empty file.
std::optional<uint64_t> SizeOnDisk(const std::string& path) {
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (error || !std::filesystem::is_regular_file(status)) {
        return std::nullopt;
    }
    const uint64_t size = std::filesystem::file_size(path, error);
    return error ? std::nullopt : std::optional<uint64_t>(size);
}

const char* EndName(UploadRunEnd end) {
    switch (end) {
        case UploadRunEnd::Cancelled:
            return "cancelled";
        case UploadRunEnd::StoppedAnswering:
            return "stopped answering";
        case UploadRunEnd::Completed:
            break;
    }
    return "completed";
}

}  // namespace

void RunRecorder::Begin(const std::vector<std::string>& files) {
    m_files.clear();
    m_files.reserve(files.size());
    for (const std::string& path : files) {
        ReportedFile file;
        file.path = path;
        file.size = SizeOnDisk(path);
        file.reason = kNotStarted;
        m_files.push_back(std::move(file));
    }
}

void RunRecorder::SendUploadMessage(UploadMessage message, uint32_t wParam, uint32_t lParam) {
    if (message == UploadMessage::DEVEDAZIDID_UWM_SETUP_UPLOAD_MSG) {
        // Sent only once the code has passed the worker's checks, whether asked for or given.
        m_onCodeKnown(m_strings.GetAccessCode());
    } else if (message == UploadMessage::DEVEDAZIDID_UWM_PROCESS_TERMINATED_UPLOAD_MSG) {
        // A wParam of 0 means the setup failed, and the stored failure supplies the details;
        // otherwise the stored end is named.
        m_strEnd =
            wParam == 0 ? "failed: " + SetupFailureLine(lParam, m_setupFailure) : EndName(m_end);
    }
    m_printer.SendUploadMessage(message, wParam, lParam);
}

void RunRecorder::OnUploadFileFinished(const UploadFileResult& result) {
    // The index counts from 1: result 3 updates m_files[2]. An index of 0 or past the list changes
    // no entry, yet the printer still receives the result.
    if (result.nIndex > 0 && result.nIndex <= m_files.size()) {
        ReportedFile& file = m_files[result.nIndex - 1];
        file.outcome = result.bSent ? FileOutcome::Sent : FileOutcome::Failed;
        file.reason = result.bSent ? std::string() : result.strReason;
        file.tries = result.nTries;
        file.seconds = result.dSeconds;
    }
    m_printer.OnUploadFileFinished(result);
}

void RunRecorder::OnUploadBytesSent(uint32_t index, uint64_t sent, uint64_t size) {
    m_printer.OnUploadBytesSent(index, sent, size);
}

void RunRecorder::OnUploadSetupFailed(const UploadSetupFailure& failure) {
    m_setupFailure = failure;
    m_printer.OnUploadSetupFailed(failure);
}

void RunRecorder::OnUploadRunEnded(UploadRunEnd end, uint32_t notStarted) {
    m_end = end;
    m_printer.OnUploadRunEnded(end, notStarted);
}
