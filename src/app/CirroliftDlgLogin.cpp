// The account's login and logoff, on the window's side: the login session does the work, the
// window asks for the name and password and shows the outcome.
#include <QApplication>
#include <QToolButton>

#include "app/CirroliftDlg.h"
#include "app/OffThread.h"
#include "app/PlainToolTip.h"
#include "app/UiSeams.h"
#include "app/controls/NewLabel.h"
#include "app/dialogs/VirtualCDLoginDlg.h"
#include "cloud/CauseKind.h"

namespace {

// The wait cursor for as long as the window waits for the service.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

void CCirroliftDlg::ShowLoginResult(const LoginResult& result) {
    if (!result.loginLabel.empty() && result.outcome != LoginOutcome::Refused) {
        m_lblLogin->SetText(QString::fromStdString(result.loginLabel));
    }
    if (result.outcome == LoginOutcome::LoggedOff) {
        m_btnUpload->setEnabled(false);
    }
    if (result.outcome == LoginOutcome::Accepted) {
        m_btnUpload->setEnabled(true);
    }
    if (!result.loginButton.empty()) {
        // Alt+L presses it, whether it logs in or off.
        m_btnLogin->setText(QStringLiteral("&") + QString::fromStdString(result.loginButton));
    }
    if (!result.message.empty()) {
        ShowMessage(
            this, result.message,
            result.unreached ? CauseWithAdvice(result.cause, result.causeKind) : std::string());
    }
    // A refusal shows its box before the label changes.
    if (result.outcome == LoginOutcome::Refused) {
        m_lblLogin->SetText(QString::fromStdString(result.loginLabel));
    }
    if (!result.statusText.empty()) {
        m_lblStatus->SetText(QString::fromStdString(result.statusText));
    }
    ShowLoginCause(result);
    if (result.updateControls) {
        UpdateControls();
    }
}

// The fixed texts stay as they are; why the service could not be reached goes into the status
// line's tooltip.
void CCirroliftDlg::ShowLoginCause(const LoginResult& result) {
    if (result.unreached) {
        SetPlainToolTip(m_lblStatus, result.cause);
    }
}

bool CCirroliftDlg::AwaitLoginRequest(const std::function<void()>& request) {
    {
        WaitCursor wait;
        m_bLoginRequestOut = true;
        m_btnLogin->setEnabled(false);
        RunOffThread(request);
        m_bLoginRequestOut = false;
        m_btnLogin->setEnabled(!IsVcdChecked());
    }
    if (m_bCloseAfterLogin) {
        m_bCloseAfterLogin = false;
        reject();
        return false;
    }
    return true;
}

void CCirroliftDlg::OnLogin() {
    if (m_login.IsLoggedIn()) {
        // Nothing is sent to the service at logoff.
        ShowLoginResult(m_login.LogOff());
        return;
    }

    LoginResult resolved;
    const std::string serviceAddress = m_strAccessURL;
    if (!AwaitLoginRequest([&] { resolved = m_login.ResolveRealAddress(serviceAddress); })) {
        return;
    }
    if (resolved.outcome != LoginOutcome::AddressReady) {
        ShowLoginResult(resolved);
        return;
    }

    CVirtualCDLoginDlg dialog(this);
    if (RunModal(dialog) != QDialog::Accepted) {
        return;
    }
    LoginExchange exchange;
    if (!AwaitLoginRequest(
            [&] { exchange = m_login.SendLogIn(dialog.m_strUserName, dialog.m_strPassword); })) {
        return;
    }
    const LoginResult result = m_login.FinishLogIn(exchange);
    // A request that failed before any answer came changes no text on the screen.
    if (result.outcome == LoginOutcome::ClientFailure) {
        ShowLoginCause(result);
        return;
    }
    ShowLoginResult(result);
}
