#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "history/HistoryStore.h"

#include <QDialog>

namespace Ui {
class CHistoryDlg;
}

// The runs of the history, newest first: when, where to, the access code, how many files went
// and how each run ended. A run's code can be copied, the history cleared, and "Send the Missing
// Files" closes the dialog with that run chosen for the window to complete.
class CHistoryDlg : public QDialog {
    Q_OBJECT
public:
    explicit CHistoryDlg(QWidget* parent);
    ~CHistoryDlg() override;

    // The run whose missing files the person asked to send, once the dialog was accepted.
    const std::optional<HistoryEntry>& Chosen() const { return m_chosen; }

private:
    void Load();
    void Fill();
    const HistoryEntry* Selected() const;
    void UpdateButtons();
    void OnCopyCode();
    void OnSendMissing();
    void OnClearHistory();

    std::unique_ptr<Ui::CHistoryDlg> m_ui;
    std::vector<HistoryEntry> m_entries;
    std::optional<HistoryEntry> m_chosen;
};
