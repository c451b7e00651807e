#pragma once

#include <thread>

#include "upload/UploadJob.h"

// The front end's one upload worker thread (the window's m_hUploadThread). Used from the front
// end's own thread only.
class CUploadThread {
public:
    CUploadThread() = default;
    // Waits for the worker's thread to end. Destroy only after the terminated notification has
    // been handled (the worker may be waiting on its receiver until then).
    ~CUploadThread();
    CUploadThread(const CUploadThread&) = delete;
    CUploadThread& operator=(const CUploadThread&) = delete;

    // Starts UploadThreadProc on the job. False when no thread could be made: nothing was sent
    // and no notification will come, so the front end re-enables its controls itself.
    bool Start(CUploadJob& job);

    // True from a successful Start until Close: the Upload command refuses while it is.
    bool IsRunning() const { return m_bRunning; }

    // Called by the terminated notification's handler: from here on a new upload may start.
    // The worker's thread ends right after that handler returns; it is joined later, at the next
    // Start or at destruction, so the handler never waits for the thread it is answering.
    void Close() { m_bRunning = false; }

private:
    std::thread m_thread;
    bool m_bRunning = false;
};
