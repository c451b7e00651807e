#pragma once

#include <mutex>

#include "upload/UploadReporter.h"

class QObject;

// Hands the worker's messages to the window on the window's own thread and waits until the
// window has handled each one, so the window is the only one that ever touches a control.
class CWindowReporter : public UploadReporter {
public:
    explicit CWindowReporter(QObject* window) : m_pWindow(window) {}

    void SendUploadMessage(UploadMessage message, uint32_t wParam, uint32_t lParam) override;
    // Shown in the window's status line; the worker does not wait for it.
    void OnRegistrationsPending(uint32_t count) override;
    // For a window that goes away while its worker still runs: drops the messages on their way
    // and every later one, so the worker is never left waiting for a window that is gone.
    void Detach();

private:
    QObject* m_pWindow;
    std::mutex m_lock;  // orders posting against Detach
    bool m_bDetached = false;
};
