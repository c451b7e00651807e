// The main window's settings: loaded once when it opens, the upload options saved at Exit, the
// service address saved by the settings dialog.
#include <QProgressBar>
#include <QToolButton>

#include "app/CirroliftDlg.h"
#include "app/UiSeams.h"
#include "app/controls/HyperlinkStatic.h"
#include "app/controls/NewLabel.h"
#include "app/dialogs/CloudSettingsDlg.h"
#include "cloud/CloudTexts.h"
#include "support/LxRegistry.h"
#include "upload/SettingNames.h"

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

void CCirroliftDlg::OnSettings() {
    CCloudSettingsDlg dialog(m_strAccessURL, this);
    if (RunModal(dialog) != QDialog::Accepted) {
        return;
    }
    // Taken as typed: an empty address is the user's choice, and the next start falls back to
    // the built-in one.
    m_strAccessURL = dialog.m_strCloudServer;
    {
        CLxRegistry registry(LxRootKey::CurrentUser, kCirroliftSettingsKey, true);
        registry.WriteString(kValueAccessURL, m_strAccessURL.c_str());
    }
    m_lnkStorage->SetHyperlink(m_strAccessURL);
    m_lnkStorage->SetCaption(m_strAccessURL);
    m_lnkStorage->update();
    repaint();
}
