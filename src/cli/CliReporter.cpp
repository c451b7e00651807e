#include "cli/CliReporter.h"

#include <algorithm>

#include "cli/CliExitCodes.h"
#include "cli/CliLog.h"
#include "cli/CliTexts.h"
#include "support/TextRules.h"
#include "upload/UploadMessageHandlers.h"
#include "upload/UploadStrings.h"
#include "upload/UploadTexts.h"

namespace {

constexpr int kBarWidth = 30;

int ExitCodeForFailure(uint32_t code) {
    switch (code) {
        case UPLOAD_ERROR_CONNECT:
            return kExitNoConnection;
        case UPLOAD_ERROR_ACCESS_CODE:
            return kExitNoAccessCode;
        case UPLOAD_ERROR_NO_FILES:
            return kExitNoFiles;
        default:
            return kExitSomeFailed;
    }
}

int ExitCodeForEnd(RunEnd end, bool allSent) {
    switch (end) {
        case RunEnd::Cancelled:
            return kExitCancelled;
        case RunEnd::StoppedAnswering:
            return kExitStoppedAnswering;
        default:
            break;
    }
    return allSent ? kExitAllSent : kExitSomeFailed;
}

}  // namespace

std::string SetupFailureLine(uint32_t error, const UploadSetupFailure& failure) {
    return WithCause(failure.bUnreached ? kTextErrorConnect : UploadErrorText(error),
                     failure.strCause);
}

// The sizes the run measured as it began, for the byte figures of the progress bar.
void CliReporter::OnRunStarted(const RunRecord& record) {
    m_sizes.clear();
    m_nTotalBytes = 0;
    for (const FileRecord& file : record.files) {
        m_sizes.push_back(file.size.value_or(0));
        m_nTotalBytes += m_sizes.back();
    }
}

void CliReporter::OnRunAccessCode(const std::string& code) {
    // A code the run was given (a completed report's or history entry's, or --access-code) came
    // with no update of its own: it is the person's key all the same.
    if (!m_bCodeShown) {
        ShowAccessCode(code);
    }
    if (m_onAccessCode) {
        m_onAccessCode(code);
    }
}

void CliReporter::ShowAccessCode(const std::string& code) {
    // The code is what the person keeps to open a vCD later: shown even when quiet. No code came
    // when the request failed, and an empty line would only puzzle a script.
    if (!m_settings.vcd || code.empty()) {
        return;
    }
    m_bCodeShown = true;
    const std::string line = kCliAccessCodeLine + OnUpdateAccessCode(true, code);
    Record(line);
    if (OutOpen()) {
        ClearBar();
        std::fprintf(m_settings.out, "%s\n", line.c_str());
        std::fflush(m_settings.out);
    }
}

void CliReporter::SendUploadMessage(UploadMessage message, uint32_t wParam, uint32_t lParam) {
    const bool progress = !m_settings.quiet;
    switch (message) {
        case UploadMessage::DEVEDAZIDID_UWM_UPDATE_ACCESS_CODE_MSG:
            ShowAccessCode(m_strings.GetAccessCode());
            break;
        case UploadMessage::DEVEDAZIDID_UWM_SETUP_UPLOAD_MSG:
            m_nTotal = wParam;
            break;
        case UploadMessage::DEVEDAZIDID_UWM_ADD_STRING_UPLOAD_MSG:
            if (progress && m_settings.terminal) {
                m_inFlight[lParam] = 0;
                DrawBar(true);
            } else if (progress && OutOpen()) {
                std::fprintf(m_settings.out, "%s\n", OnUploadAddString(wParam, lParam).c_str());
                std::fflush(m_settings.out);
            }
            break;
        case UploadMessage::DEVEDAZIDID_UWM_PROCESS_TERMINATED_UPLOAD_MSG:
            Terminated(wParam, lParam);
            break;
    }
}

void CliReporter::OnUploadBytesSent(uint32_t index, uint64_t sent, uint64_t size) {
    if (!m_settings.terminal || m_settings.quiet || index == 0 || index > m_sizes.size()) {
        return;
    }
    (void)size;
    m_inFlight[index] = std::min(sent, m_sizes[index - 1]);
    DrawBar(false);
}

void CliReporter::OnRunEnded(const RunRecord& record) {
    m_end = record.end;
    m_nNotStarted = record.end == RunEnd::SetupFailed ? 0 : record.Count(FileOutcome::NotStarted);
}

void CliReporter::OnUploadSetupFailed(const UploadSetupFailure& failure) {
    m_setupFailure = failure;
}

void CliReporter::OnRegistrationsPending(uint32_t count) {
    ClearBar();
    const std::string text = RegistrationsPendingText(count);
    std::fprintf(m_settings.err, "%s\n", text.c_str());
    std::fflush(m_settings.err);
    Record(text);
}

void CliReporter::OnRunFileEnded(uint32_t index, const FileRecord& file) {
    ++m_nFinishedFiles;
    m_inFlight.erase(index + 1);  // the progress counts from 1
    if (index < m_sizes.size()) {
        m_nFinishedBytes += m_sizes[index];
    }
    if (file.outcome != FileOutcome::Sent) {
        ClearBar();
        std::fprintf(m_settings.err, "%s: %s\n", file.path.c_str(), file.reason.c_str());
        std::fflush(m_settings.err);
        Record(file.path + ": " + file.reason);
    }
}

void CliReporter::Terminated(uint32_t wParam, uint32_t lParam) {
    if (m_settings.terminal && !m_settings.quiet && m_nTotal > 0) {
        DrawBar(true);
    }
    ClearBar(true);
    if (m_nNotStarted > 0) {
        std::fprintf(m_settings.err, kCliNotStartedFormat, static_cast<unsigned>(m_nNotStarted));
        std::fflush(m_settings.err);
    }
    const UploadTermination end = OnUploadTerminated(wParam, lParam, m_settings.vcd);
    if (end.bFailure) {
        const std::string line = SetupFailureLine(lParam, m_setupFailure);
        std::fprintf(m_settings.err, "%s\n", line.c_str());
        std::fflush(m_settings.err);
        Record(line);
        m_nExitCode = m_setupFailure.bUnreached ? kExitNoConnection : ExitCodeForFailure(lParam);
        return;
    }
    const std::string message = end.strMessage + UploadRunEndNote(m_end);
    Record(end.strStatus + "\n" + message);
    if (!m_settings.quiet && OutOpen()) {
        std::fprintf(m_settings.out, "%s\n%s\n", end.strStatus.c_str(), message.c_str());
        std::fflush(m_settings.out);
    }
    m_nExitCode = ExitCodeForEnd(m_end, end.bAllSent);
}

void CliReporter::Record(const std::string& line) {
    if (m_settings.log != nullptr) {
        m_settings.log->Record(line);
    }
}

uint64_t CliReporter::BytesDone() const {
    uint64_t done = m_nFinishedBytes;
    for (const auto& file : m_inFlight) {
        done += file.second;
    }
    return done;
}

// One line, redrawn in place: the bar, files finished and megabytes (of the files in flight
// too). Within a file it is redrawn only when the bytes move by a thousandth, so a fast upload
// does not spend its time writing to the terminal.
void CliReporter::DrawBar(bool force) {
    const uint32_t filesDone = m_nFinishedFiles;
    const uint64_t bytesDone = BytesDone();
    const uint64_t total = m_nTotalBytes > 0 ? m_nTotalBytes : 1;
    const int permille = static_cast<int>(std::min<uint64_t>(1000, bytesDone * 1000 / total));
    if ((permille == m_nLastPermille && !force) || !OutOpen()) {
        return;
    }
    m_nLastPermille = permille;
    const int filled = permille * kBarWidth / 1000;
    std::string bar(static_cast<size_t>(filled), '#');
    bar.append(static_cast<size_t>(kBarWidth - filled), '-');
    std::fprintf(m_settings.out, "\r\033[K[%s] %u/%u files  %s of %s", bar.c_str(),
                 static_cast<unsigned>(filesDone), static_cast<unsigned>(m_nTotal),
                 FormatByteCount(bytesDone).c_str(), FormatByteCount(m_nTotalBytes).c_str());
    std::fflush(m_settings.out);
    m_bBarShown = true;
}

// Takes the bar off its line so that a message can be printed; the next step draws it again.
// At the end of the run the finished bar stays.
void CliReporter::ClearBar(bool keep) {
    if (m_bBarShown && OutOpen()) {
        std::fputs(keep ? "\n" : "\r\033[K", m_settings.out);
        std::fflush(m_settings.out);
        m_bBarShown = false;
        m_nLastPermille = -1;
    }
}
