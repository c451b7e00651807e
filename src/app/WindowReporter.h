#pragma once

#include <mutex>

#include "upload/UploadReporter.h"

class QObject;
class RunProgress;

// Hands the worker's messages to the window on the window's own thread and waits until the
// window has handled each one, so the window is the only one that ever touches a control.
class CWindowReporter : public UploadReporter {
public:
    // `progress` (optional) takes the run's bytes straight from the worker's threads: the window
    // reads it when it redraws, so no byte waits for the window.
    explicit CWindowReporter(QObject* window, RunProgress* progress = nullptr)
        : m_pWindow(window), m_pProgress(progress) {}

    void SendUploadMessage(UploadMessage message, uint32_t wParam, uint32_t lParam) override;
    void OnRunStarted(const RunRecord& record) override;
    void OnUploadBytesSent(uint32_t index, uint64_t sent, uint64_t size) override;
    void OnRunFileEnded(uint32_t index, const FileRecord& file) override;
    // Shown in the window's status line; the worker does not wait for it.
    void OnRegistrationsPending(uint32_t count) override;
    // For a window that goes away while its worker still runs: drops the messages on their way
    // and every later one, so the worker is never left waiting for a window that is gone.
    void Detach();

private:
    QObject* m_pWindow;
    RunProgress* m_pProgress;
    std::mutex m_lock;  // orders posting against Detach
    bool m_bDetached = false;
};
