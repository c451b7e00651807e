#pragma once

#include <memory>
#include <string>

#include "app/dialogs/KitDialog.h"
#include "history/HistorySettings.h"
#include "upload/TransferSettings.h"

namespace Ui {
class CCloudSettingsDlg;
}

// Edits the service address, the transfer values (files at once, automatic or a number; further
// tries of a request; HTTP/2 where the service offers it, or HTTP/1.1 only), the history's (kept
// or not, for how many days), whether the summary is shown before an upload and whether the
// sources are emptied after a run that sent everything. OK hands them back; the caller stores
// them.
class CCloudSettingsDlg : public CKitDialog {
    Q_OBJECT
public:
    CCloudSettingsDlg(const std::string& address, QWidget* parent,
                      const TransferSettings& transfer = TransferSettings::ForWindow(),
                      const HistorySettings& history = HistorySettings(), bool showSummary = true,
                      bool clearSources = false);
    ~CCloudSettingsDlg() override;

    std::string m_strCloudServer;
    TransferSettings m_transfer;
    HistorySettings m_history;
    bool m_bShowSummary;
    bool m_bClearSources;  // empty the sources after a run that sent every file

    void accept() override;

private:
    void ShowTransfers();
    void TakeTransfers();

    std::unique_ptr<Ui::CCloudSettingsDlg> m_ui;
};
