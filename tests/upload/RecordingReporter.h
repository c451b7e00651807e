#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <ostream>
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

// Keeps every notification and file result, in order; may be used from the worker's thread.
class RecordingReporter : public UploadReporter {
public:
    void SendUploadMessage(UploadMessage message, uint32_t wParam, uint32_t lParam) override;
    void OnUploadFileFinished(const UploadFileResult& result) override;
    void OnUploadRunEnded(UploadRunEnd end, uint32_t notStarted) override;

    std::vector<Notification> Messages() const;
    std::vector<UploadFileResult> Files() const;
    // How the run ended and how many files it never started (Completed and 0 until told).
    std::pair<UploadRunEnd, uint32_t> RunEnd() const;
    // Waits (at most a minute) for the terminated notification; false when it did not come.
    bool WaitForTerminated() const;

private:
    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    std::vector<Notification> m_messages;
    std::vector<UploadFileResult> m_files;
    UploadRunEnd m_end = UploadRunEnd::Completed;
    uint32_t m_nNotStarted = 0;
};
