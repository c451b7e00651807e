#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "upload/UploadReporter.h"

// One notification as a test sees it.
struct Notification {
    UploadMessage message;
    uint32_t wParam;
    uint32_t lParam;
    bool operator==(const Notification& other) const {
        return message == other.message && wParam == other.wParam && lParam == other.lParam;
    }
};
std::ostream& operator<<(std::ostream& out, const Notification& n);

// Short names for writing expected sequences.
Notification TerminatedMsg(uint32_t wParam, uint32_t lParam);
Notification AddStringMsg(uint32_t total, uint32_t index);
Notification SetupMsg(uint32_t total);
Notification UpdateAccessCodeMsg();

// Keeps every notification and every change of the run record, in order; may be used from the
// worker's threads.
class RecordingReporter : public UploadReporter {
public:
    void SendUploadMessage(UploadMessage message, uint32_t wParam, uint32_t lParam) override;
    void OnRunStarted(const RunRecord& record) override;
    void OnRunAccessCode(const std::string& code) override;
    void OnRunFileEnded(uint32_t index, const FileRecord& file) override;
    void OnRunEnded(const RunRecord& record) override;

    std::vector<Notification> Messages() const;
    // The files as they ended, with their index in the record.
    std::vector<std::pair<uint32_t, FileRecord>> EndedFiles() const;
    // The record as the run began and as it ended (unset until told).
    std::optional<RunRecord> Started() const;
    std::optional<RunRecord> Ended() const;
    // How the run ended and how many files it never started (NotStarted and 0 until told).
    std::pair<RunEnd, uint32_t> EndOfRun() const;
    // The record's calls and the terminated notification in the order they came: "started",
    // "code CODE", "file INDEX", "ended", "terminated".
    std::vector<std::string> RecordCalls() const;
    // Waits (at most a minute) for the terminated notification; false when it did not come.
    bool WaitForTerminated() const;

private:
    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    std::vector<Notification> m_messages;
    std::vector<std::pair<uint32_t, FileRecord>> m_files;
    std::optional<RunRecord> m_started;
    std::optional<RunRecord> m_ended;
    std::vector<std::string> m_calls;
};
