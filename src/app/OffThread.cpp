#include "app/OffThread.h"

#include <QEventLoop>
#include <QThread>
#include <memory>

void RunOffThread(const std::function<void()>& work, bool takeInput) {
    QEventLoop loop;
    std::unique_ptr<QThread> thread(QThread::create(work));
    // Queued to this thread: a thread that ends before the loop starts still ends it.
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit,
                     Qt::QueuedConnection);
    thread->start();
    loop.exec(takeInput ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    thread->wait();
}
