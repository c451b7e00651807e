// The main window's settings: loaded once when it opens, the upload options saved at Exit, the
// service address saved by the settings dialog.
#include <QLineEdit>
#include <QProgressBar>
#include <QToolButton>

#include "app/CirroliftDlg.h"
#include "app/UiSeams.h"
#include "app/controls/HyperlinkStatic.h"
#include "app/controls/NewLabel.h"
#include "app/dialogs/CloudSettingsDlg.h"
#include "cloud/CloudSession.h"
#include "cloud/CloudTexts.h"
#include "history/HistorySettings.h"
#include "protocol/ServiceUrl.h"
#include "support/LxRegistry.h"
#include "ui_CirroliftDlg.h"
#include "upload/CompletionPlan.h"
#include "upload/SettingNames.h"
#include "upload/StoredTransferSettings.h"
#include "upload/UploadJob.h"

void CCirroliftDlg::LoadSettings() {
    CLxRegistry registry(LxRootKey::CurrentUser, kCirroliftSettingsKey, true);
    // Each read falls back to the member's built-in default.
    m_strAccessURL = registry.ReadString(kValueAccessURL, m_strAccessURL);
    m_nStorageType = static_cast<int32_t>(
        registry.ReadNumber(kValueStorageType, static_cast<uint32_t>(m_nStorageType)));
    m_strExtension = registry.ReadString(kValueExtension, m_strExtension);
    m_bRecursive = static_cast<int32_t>(
        registry.ReadNumber(kValueRecursive, static_cast<uint32_t>(m_bRecursive)));
    m_bIgnoreNonDicom = static_cast<int32_t>(
        registry.ReadNumber(kValueIgnoreNonDicom, static_cast<uint32_t>(m_bIgnoreNonDicom)));
    m_transfer = LoadTransferSettings(m_transfer);
    ApplyHttp2Setting();
    m_bShowSummary = registry.ReadNumber(kValueShowSummary, m_bShowSummary ? 1u : 0u) != 0;
    m_bClearSources = registry.ReadNumber(kValueClearSources, m_bClearSources ? 1u : 0u) != 0;

    m_lblLogin->SetText(QString::fromUtf8(cloudtext::kClickLoginFirst));
    m_btnUpload->setEnabled(false);
    m_progress->setValue(0);
    m_lblStatus->SetText(QString());
    m_lnkStorage->SetHyperlink(m_strAccessURL);
    m_lnkStorage->SetCaption(m_strAccessURL);

    UpdateData(false);
}

void CCirroliftDlg::SaveSettings() {
    CLxRegistry registry(LxRootKey::CurrentUser, kCirroliftSettingsKey, true);
    registry.WriteNumber(kValueStorageType, static_cast<uint32_t>(m_nStorageType));
    registry.WriteString(kValueExtension, m_strExtension.c_str());
    registry.WriteNumber(kValueRecursive, static_cast<uint32_t>(m_bRecursive));
    registry.WriteNumber(kValueIgnoreNonDicom, static_cast<uint32_t>(m_bIgnoreNonDicom));
}

// A new service address takes effect with the next upload: the real address and the codes of the
// old service are dropped, and an account logged in there is logged off (its session belonged to
// the old service).
void CCirroliftDlg::ForgetServiceState() {
    m_csUploadStrings.SetRealAddress(std::string());
    m_csUploadStrings.SetAccessCode(std::string());
    m_ui->editAccessCode->clear();
    if (m_login.IsLoggedIn()) {
        ShowLoginResult(m_login.LogOff());
    }
}

// Two addresses name the same service when every request would go to the same URL: a trailing
// "/" or the letter case of the host changes nothing. An address with a user part is compared as
// typed, since the user goes with the requests.
bool CCirroliftDlg::IsSameService(const std::string& a, const std::string& b) {
    if (WithoutUserInfo(a) != a || WithoutUserInfo(b) != b) {
        return a == b;
    }
    return SameServiceAddress(a, b);
}

// An address changed while a run went on: what belonged to the old service goes now. The code on
// screen stays, since it is the code of the run just ended, at the service it went to.
void CCirroliftDlg::ApplyServiceChangeAfterRun() {
    if (!m_bServiceChangedDuringRun) {
        return;
    }
    m_bServiceChangedDuringRun = false;
    m_csUploadStrings.SetRealAddress(std::string());
    m_csUploadStrings.SetAccessCode(std::string());
    if (m_login.IsLoggedIn()) {
        ShowLoginResult(m_login.LogOff());
    }
}

// The session's requests follow the HTTP/2 setting between runs only: a run goes one way
// throughout, and a change made while it goes applies once it has ended (as a new address does).
void CCirroliftDlg::ApplyHttp2Setting() {
    if (!IsUploadRunning()) {
        UseHttp2(m_session, m_transfer.http2);
    }
}

void CCirroliftDlg::OnSettings() {
    CCloudSettingsDlg dialog(m_strAccessURL, this, m_transfer, LoadHistorySettings(),
                             m_bShowSummary, m_bClearSources);
    if (RunModal(dialog) != QDialog::Accepted) {
        return;
    }
    if (IsUploadRunning() && m_pUploadJob) {
        // The running worker keeps the service it began with; the window follows the new one
        // once that run has ended (unless the address is back to the run's by then).
        m_bServiceChangedDuringRun =
            !IsSameService(dialog.m_strCloudServer, m_pUploadJob->m_strServiceAddress);
    } else if (!IsSameService(dialog.m_strCloudServer, m_strAccessURL)) {
        ForgetServiceState();
    }
    // Taken as typed: an empty address is the user's choice, and the next start falls back to
    // the built-in one.
    m_strAccessURL = dialog.m_strCloudServer;
    m_transfer = dialog.m_transfer;
    m_bShowSummary = dialog.m_bShowSummary;
    m_bClearSources = dialog.m_bClearSources;
    {
        CLxRegistry registry(LxRootKey::CurrentUser, kCirroliftSettingsKey, true);
        if (!KeepsSessionAddress(m_strAccessURL)) {
            registry.WriteString(kValueAccessURL, m_strAccessURL.c_str());
        }
        registry.WriteNumber(kValueShowSummary, m_bShowSummary ? 1u : 0u);
        registry.WriteNumber(kValueClearSources, m_bClearSources ? 1u : 0u);
    }
    SaveTransferSettings(m_transfer);
    ApplyHttp2Setting();
    SaveHistorySettings(dialog.m_history);
    m_lnkStorage->SetHyperlink(m_strAccessURL);
    m_lnkStorage->SetCaption(m_strAccessURL);
    m_lnkStorage->update();
    repaint();
}

void CCirroliftDlg::UseServiceAddressForSession(const std::string& address) {
    m_strSessionAccessURL = address;
    m_strAccessURL = address;
    m_lnkStorage->SetHyperlink(m_strAccessURL);
    m_lnkStorage->SetCaption(m_strAccessURL);
}

bool CCirroliftDlg::KeepsSessionAddress(const std::string& chosen) {
    if (!m_strSessionAccessURL.empty() && chosen == m_strSessionAccessURL) {
        return true;
    }
    m_strSessionAccessURL.clear();
    return false;
}
