#include "app/CirroliftApp.h"

#include <QApplication>

#include "app/CirroliftDlg.h"
#include "app/RegisteredMessages.h"
#include "app/resources/AppImages.h"
#include "cloud/CloudSession.h"

namespace {

// The worker's four messages are registered by name before anything else runs.
const int g_uwmProcessTerminatedUpload =
    UploadMessageType(UploadMessage::DEVEDAZIDID_UWM_PROCESS_TERMINATED_UPLOAD_MSG);
const int g_uwmAddStringUpload =
    UploadMessageType(UploadMessage::DEVEDAZIDID_UWM_ADD_STRING_UPLOAD_MSG);
const int g_uwmSetupUpload = UploadMessageType(UploadMessage::DEVEDAZIDID_UWM_SETUP_UPLOAD_MSG);
const int g_uwmUpdateAccessCode =
    UploadMessageType(UploadMessage::DEVEDAZIDID_UWM_UPDATE_ACCESS_CODE_MSG);

}  // namespace

CCirroliftApp theApp;

bool CCirroliftApp::InitInstance(const char* programPath, const std::string& serviceUrl) {
    // main() has dealt with the command line: only the program's own path reaches the toolkit.
    int argc = 1;
    char* argv[] = {const_cast<char*>(programPath), nullptr};
    QApplication application(argc, argv);
    QApplication::setWindowIcon(AppIcon());
    // The desktop entry's name, so that docks and task bars match the window to its menu entry
    // and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("com.norvane.Cirrolift"));

    {
        CloudSession session;
        CCirroliftDlg dialog(session);
        if (!serviceUrl.empty()) {
            dialog.UseServiceAddressForSession(serviceUrl);
        }
        dialog.exec();
    }
    m_nExitCode = 0;
    return false;
}
