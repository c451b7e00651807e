#pragma once

#include <memory>
#include <string>

#include "app/dialogs/KitDialog.h"

namespace Ui {
class CVirtualCDLoginDlg;
}

// Asks for the account's user name and password. The last user name is remembered in the
// settings; the password is never stored and lives only in this dialog until the caller has
// sent it.
class CVirtualCDLoginDlg : public CKitDialog {
    Q_OBJECT
public:
    explicit CVirtualCDLoginDlg(QWidget* parent);
    ~CVirtualCDLoginDlg() override;

    std::string m_strUserName;
    std::string m_strPassword;
    int m_bRememberMe = 0;  // shown disabled, never read

    void accept() override;

private:
    void OnInitDialog();
    void UpdateData(bool saveAndValidate);

    std::unique_ptr<Ui::CVirtualCDLoginDlg> m_ui;
};
