#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "upload/UploadReporter.h"

class CliLog;
class CUploadStrings;

// Where and how the command line reports an upload.
struct CliOutputSettings {
    std::FILE* out = stdout;
    std::FILE* err = stderr;
    bool terminal = false;  // out is a terminal: draw a progress bar instead of lines
    bool quiet = false;     // no progress and no summary
    bool vcd = true;        // the destination, for the access code line and the reminder
    CliLog* log = nullptr;  // keeps what the run printed of its own, when not null
};

// How the command line words a run that failed before its first file (the code of its terminated
// notification, and why): the failure's text and its cause on one line, a service that could not
// be reached filed as a failed connection whatever step met it.
std::string SetupFailureLine(uint32_t error, const UploadSetupFailure& failure);

// The command line's receiver of the worker's notifications. It runs on the worker's thread and
// prints as it goes: the progress ("Sending i of n" lines, or a bar with files and bytes on a
// terminal), "Access code: CODE" for a vCD, each failed file with its reason on standard error,
// and at the end "Sent n of m" with the outcome, or the failure's text and its cause on standard
// error. A failure to reach the service is filed as one, whichever step met it.
class CliReporter : public UploadReporter {
public:
    // onAccessCode hears the code as soon as the run has one it will use.
    CliReporter(const CliOutputSettings& settings, const CUploadStrings& strings,
                std::function<void(const std::string&)> onAccessCode = nullptr)
        : m_settings(settings), m_strings(strings), m_onAccessCode(std::move(onAccessCode)) {}

    void SendUploadMessage(UploadMessage message, uint32_t wParam, uint32_t lParam) override;
    void OnUploadBytesSent(uint32_t index, uint64_t sent, uint64_t size) override;
    void OnUploadSetupFailed(const UploadSetupFailure& failure) override;
    void OnRegistrationsPending(uint32_t count) override;
    void OnRunStarted(const RunRecord& record) override;
    void OnRunAccessCode(const std::string& code) override;
    void OnRunFileEnded(uint32_t index, const FileRecord& file) override;
    void OnRunEnded(const RunRecord& record) override;

    // The exit status that the run's end calls for.
    int ExitCode() const { return m_nExitCode; }

private:
    // False once a write to the output failed (a reader that went away, `| head -1`): printing
    // stops there, and the run goes on as if nobody watched.
    bool OutOpen() const { return !std::ferror(m_settings.out); }
    void DrawBar(bool force);
    uint64_t BytesDone() const;
    void ClearBar(bool keep = false);
    void Terminated(uint32_t wParam, uint32_t lParam);
    void Record(const std::string& line);
    void ShowAccessCode(const std::string& code);

    CliOutputSettings m_settings;
    const CUploadStrings& m_strings;
    std::function<void(const std::string&)> m_onAccessCode;
    std::vector<uint64_t> m_sizes;
    uint64_t m_nTotalBytes = 0;
    uint64_t m_nFinishedBytes = 0;
    uint32_t m_nFinishedFiles = 0;
    std::map<uint32_t, uint64_t> m_inFlight;  // bytes so far of the files being sent, by index
    RunEnd m_end = RunEnd::NotStarted;
    UploadSetupFailure m_setupFailure;
    uint32_t m_nNotStarted = 0;
    uint32_t m_nTotal = 0;
    int m_nLastPermille = -1;
    bool m_bBarShown = false;
    bool m_bCodeShown = false;  // the "Access code:" line went out
    int m_nExitCode = 1;
};
