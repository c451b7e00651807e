#pragma once

#include <memory>
#include <string>

#include "app/dialogs/KitDialog.h"
#include "history/HistorySettings.h"
#include "upload/TransferSettings.h"

namespace Ui {
class CCloudSettingsDlg;
}

// Edits the service address, the transfer values (files at once, further tries of a request),
// the history's (kept or not, for how many days) and whether the summary is shown before an
// upload. OK hands them back; the caller stores them.
class CCloudSettingsDlg : public CKitDialog {
    Q_OBJECT
public:
    CCloudSettingsDlg(const std::string& address, QWidget* parent,
                      const TransferSettings& transfer = TransferSettings::ForWindow(),
                      const HistorySettings& history = HistorySettings(),
                      bool showSummary = true);
    ~CCloudSettingsDlg() override;

    std::string m_strCloudServer;
    TransferSettings m_transfer;
    HistorySettings m_history;
    bool m_bShowSummary;

    void accept() override;

private:
    std::unique_ptr<Ui::CCloudSettingsDlg> m_ui;
};
