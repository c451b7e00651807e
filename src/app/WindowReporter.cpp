#include "app/WindowReporter.h"

#include <QCoreApplication>
#include <QThread>
#include <future>
#include <utility>

#include "app/RegisteredMessages.h"

void CWindowReporter::SendUploadMessage(UploadMessage message, uint32_t wParam, uint32_t lParam) {
    std::promise<void> handled;
    std::future<void> done = handled.get_future();
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_bDetached) {
            return;
        }
        if (QThread::currentThread() != m_pWindow->thread()) {
            QCoreApplication::postEvent(m_pWindow,
                                        new CUploadMessageEvent(message, wParam, lParam, &handled));
        }
    }
    // On the window's own thread waiting would never end: handle it right here.
    if (QThread::currentThread() == m_pWindow->thread()) {
        CUploadMessageEvent event(message, wParam, lParam, nullptr);
        QCoreApplication::sendEvent(m_pWindow, &event);
        return;
    }
    done.wait();
}

void CWindowReporter::OnUploadFileFinished(const UploadFileResult& result) {
    if (!result.bSent) {
        std::lock_guard<std::mutex> hold(m_lock);
        m_failed.push_back(result);
    }
}

void CWindowReporter::OnUploadRunEnded(UploadRunEnd end, uint32_t /*notStarted*/) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_end = end;
}

void CWindowReporter::OnUploadSetupFailed(const UploadSetupFailure& failure) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_setupCause = failure.strCause;
}

std::string CWindowReporter::TakeSetupCause() {
    std::lock_guard<std::mutex> hold(m_lock);
    return std::exchange(m_setupCause, {});
}

std::vector<UploadFileResult> CWindowReporter::TakeFailedFiles() {
    std::lock_guard<std::mutex> hold(m_lock);
    return std::exchange(m_failed, {});
}

UploadRunEnd CWindowReporter::TakeRunEnd() {
    std::lock_guard<std::mutex> hold(m_lock);
    return std::exchange(m_end, UploadRunEnd::Completed);
}

void CWindowReporter::Detach() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_bDetached = true;
    // Deleting the pending events releases their senders.
    QCoreApplication::removePostedEvents(m_pWindow);
}
