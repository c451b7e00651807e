// Takes the README's pictures of the real windows: start it under a display (Xvfb) with the
// folder to write into. It runs a private cirrolift-service, sends a few sample files as a vCD,
// logs into an account, opens the history, and grabs each window with the widgets' own rendering.
#include <stdlib.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cstdio>

#include "app/CirroliftDlg.h"
#include "app/UiSeams.h"
#include "app/resources/AppImages.h"
#include "support/LxRegistry.h"
#include "testkit/PrivateHome.h"
#include "testkit/ServiceProcess.h"

namespace {

// Pending events are handled first so that layout and repaints queued by the last step show in the
// picture. A false result only clears the caller's ok flag, so the tool goes on to the remaining
// pictures and reports the failure in its exit status.
bool Save(QWidget& widget, const QString& folder, const char* name) {
    QApplication::processEvents();
    const QString path = folder + "/" + name;
    if (!widget.grab().save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("wrote %s\n", qPrintable(path));
    return true;
}

// Writes IM0001.dcm to IM0004.dcm. Each has 128 zero bytes and then "DICM", the preamble and
// signature of a DICOM file, followed by 2048 * i bytes of filler: 2180 bytes for the first file,
// 8324 for the fourth.
void MakeSamples(const QString& folder) {
    QDir().mkpath(folder);
    for (int i = 1; i <= 4; ++i) {
        QFile file(QStringLiteral("%1/IM%2.dcm").arg(folder).arg(i, 4, 10, QLatin1Char('0')));
        if (file.open(QIODevice::WriteOnly)) {
            QByteArray body(128, '\0');
            body += "DICM";
            body += QByteArray(2048 * i, '\x11');
            file.write(body);
        }
    }
}

// Finds a widget by its Qt object name at any depth below the parent. The result is null when no
// child has both that name and the type T, so renaming a widget in the program must be followed
// here.
template <typename T = QWidget>
T* Child(QWidget& parent, const char* name) {
    return parent.findChild<T*>(QLatin1String(name));
}

// Replaces the field's whole text at once, without key events. A name that finds no line edit is
// passed over silently.
void Type(QWidget& parent, const char* name, const QString& text) {
    if (auto* edit = Child<QLineEdit>(parent, name)) {
        edit->setText(text);
    }
}

// Waits, with a limit, for the upload to end (Exit comes back).
bool WaitForUpload(QWidget& window) {
    auto* exitButton = Child<QToolButton>(window, "btnExit");
    // At most 600 waits of 50 ms, about 30 seconds. qWait keeps the event loop running, which the
    // window needs to handle the upload's progress and enable the button again.
    for (int i = 0; i < 600 && !exitButton->isEnabled(); ++i) {
        QTest::qWait(50);
    }
    // The button is asked again rather than the counter, so an upload that ends during the last
    // wait still counts as ended.
    return exitButton->isEnabled();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    // Declared before the service, the session and the window, so it is destroyed after them.
    PrivateHome home;
    const QString out = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    QDir().mkpath(out);

    // The account must match the name and password typed into the login dialog below.
    ServiceProcess service(ServiceProcess::Accounts{{"demo", "demo-password"}}, {"--quiet"});
    if (!service.Running()) {
        std::fprintf(stderr, "cirrolift-service: %s\n", service.Error().c_str());
        return 1;
    }
    // Stored before the window is made, so that the settings already name this run's service when
    // the program's own code starts.
    CLxRegistry(LxRootKey::CurrentUser, kCirroliftSettingsKey, true)
        .WriteString("AccessURL", service.BaseUrl().c_str());
    const QString samples = QString::fromStdString(home.Root()) + "/samples/PATIENT1";
    MakeSamples(samples);

    QApplication application(argc, argv);
    QApplication::setWindowIcon(AppIcon());
    bool ok = true;

    // Every box is answered with OK; the dialogs are pictured, then answered.
    Seams().message = [](QWidget*, const std::string&) {};
    Seams().confirm = [](QWidget*, const std::string&) { return true; };
    // Stands in for running a dialog modally: it shows the dialog, takes its picture, answers it
    // and hands back the result. The lambda holds ok and out by reference, which works because
    // both live until main returns.
    Seams().runDialog = [&](QDialog& dialog) {
        dialog.show();
        QApplication::processEvents();
        if (dialog.objectName() == QLatin1String("CVirtualCDLoginDlg")) {
            Type(dialog, "editUserName", QStringLiteral("demo"));
            Type(dialog, "editPassword", QStringLiteral("demo-password"));
            // Pictured after typing, so the form is filled in, and before the click that may close
            // it. Save stands left of && so that it runs even when an earlier picture failed.
            ok = Save(dialog, out, "login.png") && ok;
            QTest::mouseClick(Child<QToolButton>(dialog, "btnOk"), Qt::LeftButton);
        } else if (dialog.objectName() == QLatin1String("CHistoryDlg")) {
            ok = Save(dialog, out, "history.png") && ok;
            dialog.reject();
        } else if (dialog.objectName() == QLatin1String("CCloudSettingsDlg")) {
            ok = Save(dialog, out, "settings.png") && ok;
            QTest::mouseClick(Child<QToolButton>(dialog, "btnCancel"), Qt::LeftButton);
        } else if (dialog.objectName() == QLatin1String("CUploadSummaryDlg")) {
            ok = Save(dialog, out, "summary.png") && ok;
            dialog.accept();
        } else {
            // Any dialog not named above lands here, so a new one needs its own branch or its
            // picture replaces about.png.
            ok = Save(dialog, out, "about.png") && ok;
            dialog.accept();
        }
        // accept() and reject() set the result even though exec() never ran.
        const int result = dialog.result();
        dialog.hide();
        return result;
    };

    // The window is given the session by reference, so the session is declared first and destroyed
    // last.
    CloudSession session;
    CCirroliftDlg window(session);
    window.show();
    QApplication::processEvents();
    Type(window, "editFolder", samples);
    QTest::mouseClick(Child<QToolButton>(window, "btnUpload"), Qt::LeftButton);
    // The wait must run even if ok is already false, or the next steps would start in the middle
    // of an upload.
    ok = WaitForUpload(window) && ok;
    ok = Save(window, out, "main-vcd.png") && ok;

    QTest::mouseClick(Child<QToolButton>(window, "btnSettings"), Qt::LeftButton);
    window.findChild<QAction*>(QStringLiteral("actionAbout"))->trigger();

    // The second round goes through the account: the mode is chosen and the login done before the
    // upload starts.
    Child<QAbstractButton>(window, "radioAccount")->click();
    QTest::mouseClick(Child<QToolButton>(window, "btnLogin"), Qt::LeftButton);
    QTest::mouseClick(Child<QToolButton>(window, "btnUpload"), Qt::LeftButton);
    ok = WaitForUpload(window) && ok;
    ok = Save(window, out, "main-account.png") && ok;
    // Opened last, when both uploads are behind it.
    QTest::mouseClick(Child<QToolButton>(window, "btnHistory"), Qt::LeftButton);

    window.hide();
    session.CloseIdleConnections();  // so that the service stops at once
    return ok ? 0 : 1;
}
