#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "upload/UploadReporter.h"

class QObject;

// Hands the worker's messages to the window on the window's own thread and waits until the
// window has handled each one, so the window is the only one that ever touches a control.
class CWindowReporter : public UploadReporter {
public:
    explicit CWindowReporter(QObject* window) : m_pWindow(window) {}

    void SendUploadMessage(UploadMessage message, uint32_t wParam, uint32_t lParam) override;
    // Kept on the worker's threads for the window to take when the run has ended.
    void OnUploadFileFinished(const UploadFileResult& result) override;
    void OnUploadRunEnded(UploadRunEnd end, uint32_t notStarted) override;
    void OnUploadSetupFailed(const UploadSetupFailure& failure) override;

    // The failed files and the way the run ended, each taken once (and then reset).
    std::vector<UploadFileResult> TakeFailedFiles();
    UploadRunEnd TakeRunEnd();
    // Why the run failed before its first file; empty when it did not (taken once).
    std::string TakeSetupCause();

    // For a window that goes away while its worker still runs: drops the messages on their way
    // and every later one, so the worker is never left waiting for a window that is gone.
    void Detach();

private:
    QObject* m_pWindow;
    std::mutex m_lock;  // orders posting against Detach
    bool m_bDetached = false;
    std::vector<UploadFileResult> m_failed;
    UploadRunEnd m_end = UploadRunEnd::Completed;
    std::string m_setupCause;
};
