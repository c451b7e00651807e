// The window's upload as a person starts it, timed: the real main window (CCirroliftDlg, with its
// own reporter and settings) offscreen, a folder typed in, Upload clicked, and the clock stopped
// when the window is ready again. link-share.sh runs it beside cirrolift-upload over the same
// link; run by hand:
//
//     QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME=/tmp/private bench_window_upload URL FOLDER
//
// It stores URL as the service address and turns off the summary box (one click less, nothing
// else changes); every other setting is the window's own default unless the settings folder
// holds one. Prints "Access code: CODE" and then the seconds the upload took on standard output;
// every message box the run would have shown goes to standard error, answered with OK.
#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/CirroliftDlg.h"
#include "app/UiSeams.h"
#include "cloud/CloudSession.h"
#include "support/LxRegistry.h"
#include "upload/SettingNames.h"

namespace {

template <typename T>
T* Child(QWidget& window, const char* name) {
    T* widget = window.findChild<T*>(QLatin1String(name));
    if (widget == nullptr) {
        std::fprintf(stderr, "the window has no %s\n", name);
        std::exit(1);
    }
    return widget;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SERVICE_URL FOLDER\n", argv[0]);
        return 2;
    }
    {
        CLxRegistry settings(LxRootKey::CurrentUser, kCirroliftSettingsKey, true);
        settings.WriteString(kValueAccessURL, argv[1]);
        settings.WriteNumber(kValueShowSummary, 0);
    }
    QApplication application(argc, argv);
    Seams().message = [](QWidget*, const std::string& text) {
        std::fprintf(stderr, "message: %s\n", text.c_str());
    };
    Seams().confirm = [](QWidget*, const std::string& text) {
        std::fprintf(stderr, "question: %s\n", text.c_str());
        return true;
    };
    Seams().runDialog = [](QDialog&) { return 1; };

    CloudSession session;
    CCirroliftDlg window(session);
    window.show();
    QApplication::processEvents();
    Child<QLineEdit>(window, "editFolder")->setText(QString::fromLocal8Bit(argv[2]));
    auto* exitButton = Child<QAbstractButton>(window, "btnExit");

    QElapsedTimer clock;
    clock.start();
    Child<QAbstractButton>(window, "btnUpload")->click();
    // The window turns Exit off while a run goes and on again when it has ended.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (exitButton->isEnabled()) {
            QApplication::quit();
        }
    });
    poll.start(5);
    QApplication::exec();
    const double seconds = clock.nsecsElapsed() / 1e9;

    const QString code = Child<QLineEdit>(window, "editAccessCode")->text();
    std::printf("Access code: %s\n%.3f\n", code.toUtf8().constData(), seconds);
    std::fflush(stdout);
    // Closing would ask whether the code was copied: the run is measured, the process ends here.
    std::_Exit(code.isEmpty() ? 1 : 0);
}
