/*
 * Carries the upload worker's calls to the window. A message is posted as an event and its sender
 * blocks until that event is deleted, the count of pending registrations is queued without
 * waiting, and byte progress goes straight to RunProgress.
 */
#include "app/WindowReporter.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <future>

#include "app/RegisteredMessages.h"
#include "upload/RunProgress.h"

void CWindowReporter::SendUploadMessage(UploadMessage message, uint32_t wParam, uint32_t lParam) {
    std::promise<void> handled;
    std::future<void> done = handled.get_future();
    {
        // Covers the test and the post together, but is let go before the wait: Detach needs this
        // lock to release a waiting sender.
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
        // With no promise the event stays out of the waiting count; sendEvent returns once the
        // window has handled it.
        CUploadMessageEvent event(message, wParam, lParam, nullptr);
        QCoreApplication::sendEvent(m_pWindow, &event);
        return;
    }
    done.wait();
}

void CWindowReporter::OnRegistrationsPending(uint32_t count) {
    std::lock_guard<std::mutex> hold(m_lock);
    if (!m_bDetached) {
        QMetaObject::invokeMethod(m_pWindow, "ShowRegistrationsPending", Qt::QueuedConnection,
                                  Q_ARG(uint, count));
    }
}

void CWindowReporter::Detach() {
    std::lock_guard<std::mutex> hold(m_lock);
    // Set under the lock that posting takes, so no message can slip in after the queue is emptied.
    m_bDetached = true;
    // Deleting the pending events releases their senders.
    QCoreApplication::removePostedEvents(m_pWindow);
}

void CWindowReporter::OnRunStarted(const RunRecord& record) {
    if (m_pProgress != nullptr) {
        m_pProgress->Begin(record, RunProgress::Clock::now());
    }
}

void CWindowReporter::OnUploadBytesSent(uint32_t index, uint64_t sent, uint64_t /*size*/) {
    if (m_pProgress != nullptr) {
        m_pProgress->Sent(index, sent);
    }
}

void CWindowReporter::OnRunFileEnded(uint32_t index, const FileRecord& file) {
    if (m_pProgress != nullptr) {
        m_pProgress->Ended(index, file);
    }
}
