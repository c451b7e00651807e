#include "upload/UploadThread.h"

#include <system_error>

#include "upload/UploadWorker.h"

CUploadThread::~CUploadThread() {
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

bool CUploadThread::Start(CUploadJob& job) {
    if (m_bRunning) {
        return false;
    }
    // The previous worker has sent its last notification; its thread is ending or has ended.
    if (m_thread.joinable()) {
        m_thread.join();
    }
    try {
        m_thread = std::thread([&job] { UploadThreadProc(&job); });
    } catch (const std::system_error&) {
        return false;
    }
    m_bRunning = true;
    return true;
}
