/*
 * Collects a user name and a password and closes as accepted only when neither is empty. The
 * public strings mirror the edit fields: UpdateData(false) fills the fields from them,
 * UpdateData(true) reads the fields back. A caller reads the strings after accept and before the
 * dialog is destroyed, since the destructor wipes the password.
 */
#include "app/dialogs/VirtualCDLoginDlg.h"

#include "app/UiSeams.h"
#include "app/controls/KitButton.h"
#include "app/resources/AppImages.h"
#include "cloud/CloudTexts.h"
#include "support/LxRegistry.h"
#include "ui_VirtualCDLoginDlg.h"
#include "upload/SettingNames.h"

namespace {

// The writes go through a volatile pointer so that the compiler cannot drop them as dead stores.
// Zeroing comes before clear(), which only sets the length to zero.
void SecureClear(std::string& text) {
    volatile char* bytes = text.data();
    for (size_t i = 0; i < text.size(); ++i) {
        bytes[i] = 0;
    }
    text.clear();
}

}  // namespace

CVirtualCDLoginDlg::CVirtualCDLoginDlg(QWidget* parent)
    : CKitDialog(parent), m_ui(std::make_unique<Ui::CVirtualCDLoginDlg>()) {
    m_ui->setupUi(this);
    connect(m_ui->btnOk, &QAbstractButton::clicked, this, &CVirtualCDLoginDlg::accept);
    connect(m_ui->btnCancel, &QAbstractButton::clicked, this, &CVirtualCDLoginDlg::reject);
    SetDefaultButton(m_ui->btnOk);
    OnInitDialog();
}

CVirtualCDLoginDlg::~CVirtualCDLoginDlg() {
    SecureClear(m_strPassword);
    m_ui->editPassword->clear();
}

void CVirtualCDLoginDlg::OnInitDialog() {
    SetKitBitmap(m_ui->btnOk, IDB_OK);
    SetKitBitmap(m_ui->btnCancel, IDB_CANCEL);
    SetKitFlat(m_ui->btnOk);
    SetKitFlat(m_ui->btnCancel);
    for (CNewLabel* label : {m_ui->lblUserName, m_ui->lblPassword}) {
        label->SetTextColor(CNewLabel::CaptionColour()).SetFontBold(true);
    }

    CLxRegistry registry(LxRootKey::CurrentUser, kCirroliftSettingsKey, true);
    m_strUserName = registry.ReadString(kValueLastUserName, "");
    // Must follow the registry read, or the remembered name would not reach its field.
    UpdateData(false);

    if (!m_strUserName.empty()) {
        m_ui->editPassword->setFocus();
    }
}

void CVirtualCDLoginDlg::UpdateData(bool saveAndValidate) {
    if (saveAndValidate) {
        m_strUserName = m_ui->editUserName->text().toStdString();
        // The old password is zeroed first, because the assignment may release its buffer with the
        // text still in it.
        SecureClear(m_strPassword);
        m_strPassword = m_ui->editPassword->text().toStdString();
        m_bRememberMe = m_ui->checkRememberMe->isChecked() ? 1 : 0;
        return;
    }
    m_ui->editUserName->setText(QString::fromStdString(m_strUserName));
    m_ui->editPassword->setText(QString::fromStdString(m_strPassword));
    m_ui->checkRememberMe->setChecked(m_bRememberMe != 0);
}

void CVirtualCDLoginDlg::accept() {
    // The checks below read the members, so the fields are copied first. Returning without the
    // base accept() keeps the dialog open.
    UpdateData(true);
    if (m_strUserName.empty()) {
        ShowMessage(this, cloudtext::kEnterUserName);
        return;
    }
    if (m_strPassword.empty()) {
        ShowMessage(this, cloudtext::kEnterPassword);
        return;
    }
    // Reached only with both fields filled; the name is remembered before anyone knows whether the
    // login succeeds.
    CLxRegistry registry(LxRootKey::CurrentUser, kCirroliftSettingsKey, true);
    registry.WriteString(kValueLastUserName, m_strUserName.c_str());
    CKitDialog::accept();
}
