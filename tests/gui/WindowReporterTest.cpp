// The worker's messages reach the window on the window's thread, by their registered names, and
// each call returns only once the window has handled it.
#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <chrono>
#include <thread>

#include "GuiTestSupport.h"
#include "app/RegisteredMessages.h"
#include "app/WindowReporter.h"

namespace {

class Receiver : public QObject {
public:
    struct Handled {
        UploadMessage message;
        uint32_t wParam;
        uint32_t lParam;
        bool onOwnThread;
    };
    std::vector<Handled> handled;

protected:
    bool event(QEvent* event) override {
        auto* message = dynamic_cast<CUploadMessageEvent*>(event);
        if (!message) {
            return QObject::event(event);
        }
        handled.push_back({message->Message(), message->WParam(), message->LParam(),
                           QThread::currentThread() == thread()});
        return true;
    }
};

TEST(WindowReporterTest, NamesGiveStableDistinctTypes) {
    const int setup = UploadMessageType(UploadMessage::DEVEDAZIDID_UWM_SETUP_UPLOAD_MSG);
    EXPECT_EQ(RegisterWindowMessage("DEVEDAZIDID_UWM_SETUP_UPLOAD_MSG"), setup);
    EXPECT_NE(UploadMessageType(UploadMessage::DEVEDAZIDID_UWM_ADD_STRING_UPLOAD_MSG), setup);
    EXPECT_GE(setup, QEvent::User);
}

TEST(WindowReporterTest, EachCallReturnsAfterTheWindowHandledIt) {
    Receiver window;
    CWindowReporter reporter(&window);
    std::atomic<int> returned{0};
    std::vector<size_t> handledWhenReturned;
    std::thread worker([&] {
        for (uint32_t i = 1; i <= 3; ++i) {
            reporter.SendUploadMessage(UploadMessage::DEVEDAZIDID_UWM_ADD_STRING_UPLOAD_MSG, 3, i);
            handledWhenReturned.push_back(window.handled.size());
            ++returned;
        }
    });
    QElapsedTimer timer;
    timer.start();
    while (returned < 3 && timer.elapsed() < 20000) {
        QApplication::processEvents();
        QThread::msleep(1);
    }
    // Whatever happened, the worker must not be left waiting.
    reporter.Detach();
    worker.join();
    ASSERT_EQ(window.handled.size(), 3u);
    EXPECT_EQ(handledWhenReturned, (std::vector<size_t>{1, 2, 3}));
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(window.handled[i].lParam, i + 1);
        EXPECT_TRUE(window.handled[i].onOwnThread);
    }
}

TEST(WindowReporterTest, DetachReleasesAWaitingWorkerAndDropsLaterMessages) {
    Receiver window;
    CWindowReporter reporter(&window);
    std::atomic<bool> done{false};
    std::thread worker([&] {
        reporter.SendUploadMessage(UploadMessage::DEVEDAZIDID_UWM_SETUP_UPLOAD_MSG, 2, 0);
        reporter.SendUploadMessage(UploadMessage::DEVEDAZIDID_UWM_PROCESS_TERMINATED_UPLOAD_MSG, 2,
                                   2);
        done = true;
    });
    // Once the first message is on its way and its sender waits, the window goes away without
    // handling it.
    // Waited for without handling events: handling would deliver the message.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (CUploadMessageEvent::WaitingSenders() == 0 && std::chrono::steady_clock::now() < limit) {
        std::this_thread::yield();
    }
    ASSERT_EQ(CUploadMessageEvent::WaitingSenders(), 1);
    reporter.Detach();
    worker.join();
    EXPECT_TRUE(done);
    QApplication::processEvents();
    EXPECT_TRUE(window.handled.empty());
}

}  // namespace
