#pragma once

#include <memory>
#include <string>

#include "app/dialogs/KitDialog.h"

namespace Ui {
class CCloudSettingsDlg;
}

// Edits the service address. OK hands the text back exactly as typed; the caller stores it.
class CCloudSettingsDlg : public CKitDialog {
    Q_OBJECT
public:
    CCloudSettingsDlg(const std::string& address, QWidget* parent);
    ~CCloudSettingsDlg() override;

    std::string m_strCloudServer;

    void accept() override;

private:
    std::unique_ptr<Ui::CCloudSettingsDlg> m_ui;
};
