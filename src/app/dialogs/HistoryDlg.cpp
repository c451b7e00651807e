/*
 * Reads the stored runs into m_entries, shows them as table rows and acts on the selected one.
 * Load fills m_entries and hands over to Fill, which puts run n in row n; Selected relies on that
 * match to get from the selection back to the run. A change of selection goes to UpdateButtons,
 * which enables what the run allows. Clearing goes through the store and then through Load again,
 * so the table shows what the store still holds.
 */
#include "app/dialogs/HistoryDlg.h"

#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>

#include "app/AppTexts.h"
#include "app/UiSeams.h"
#include "history/HistorySettings.h"
#include "history/HistoryTexts.h"
#include "history/UserHistory.h"
#include "support/DataFolder.h"
#include "support/FileSystem.h"
#include "ui_HistoryDlg.h"

namespace {

// A run's start in the person's own time; the stored text when it is not a time.
QString LocalTime(const std::string& utc) {
    std::time_t at = 0;
    if (!ParseUtcIsoTime(utc, at)) {
        return QString::fromStdString(utc);
    }
    return QDateTime::fromSecsSinceEpoch(at).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QTableWidgetItem* Cell(const std::string& text) {
    return new QTableWidgetItem(QString::fromStdString(text));
}

}  // namespace

CHistoryDlg::CHistoryDlg(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::CHistoryDlg>()) {
    m_ui->setupUi(this);
    connect(m_ui->btnCopyCode, &QPushButton::clicked, this, &CHistoryDlg::OnCopyCode);
    connect(m_ui->btnSendMissing, &QPushButton::clicked, this, &CHistoryDlg::OnSendMissing);
    connect(m_ui->btnClearHistory, &QPushButton::clicked, this, &CHistoryDlg::OnClearHistory);
    connect(m_ui->btnClose, &QPushButton::clicked, this, &CHistoryDlg::reject);
    connect(m_ui->tableRuns, &QTableWidget::itemSelectionChanged, this,
            &CHistoryDlg::UpdateButtons);
    m_ui->btnClose->setDefault(true);
    Load();
}

CHistoryDlg::~CHistoryDlg() = default;

// An absent history is an empty one; looking at it makes nothing on disk.
void CHistoryDlg::Load() {
    m_entries.clear();
    std::string error;
    const std::string folder = UserDataFolder();
    if (!folder.empty() && PathExists(folder + kPathSeparator + CHistoryStore::kFileName)) {
        CHistoryStore store;
        if (!OpenUserHistory(store, LoadHistorySettings(), error) ||
            !store.List(m_entries, error)) {
            // Whatever List left behind before it failed is dropped, so the error text stands over
            // an empty table.
            m_entries.clear();
            m_ui->lblHistoryState->setText(QString::fromStdString(kTextHistoryNotRead + error));
        }
    }
    Fill();
}

void CHistoryDlg::Fill() {
    QTableWidget* table = m_ui->tableRuns;
    table->setRowCount(static_cast<int>(m_entries.size()));
    for (int row = 0; row < table->rowCount(); ++row) {
        const RunRecord& run = m_entries[static_cast<size_t>(row)].record;
        // The table owns the items and deletes the one a cell held before, so filling it again
        // after a clear leaks nothing.
        table->setItem(row, 0, new QTableWidgetItem(LocalTime(run.started)));
        table->setItem(row, 1, Cell(HistoryDestination(run)));
        table->setItem(row, 2, Cell(run.accessCode));
        table->setItem(row, 3, Cell(HistorySentOfTotal(run)));
        table->setItem(row, 4, Cell(HistoryEndText(run)));
    }
    table->resizeColumnsToContents();
    // A read error already in the label must not be replaced by the text for an empty history.
    if (m_entries.empty() && m_ui->lblHistoryState->text().isEmpty()) {
        m_ui->lblHistoryState->setText(QString::fromUtf8(kTextHistoryEmpty));
    }
    if (!m_entries.empty()) {
        table->selectRow(0);
    }
    // Needed for the empty table, where no row gets selected and so no signal is sure to bring the
    // buttons up to date.
    UpdateButtons();
}

// The pointer leads into m_entries and holds only until the next Load; null means that no run is
// selected.
const HistoryEntry* CHistoryDlg::Selected() const {
    const QList<QTableWidgetItem*> items = m_ui->tableRuns->selectedItems();
    if (items.isEmpty()) {
        return nullptr;
    }
    // m_entries changes before the table does, so a row still selected may lie beyond its end:
    // with no entries left, row 2 gives null.
    const int row = items.first()->row();
    return row >= 0 && row < static_cast<int>(m_entries.size())
               ? &m_entries[static_cast<size_t>(row)]
               : nullptr;
}

void CHistoryDlg::UpdateButtons() {
    const HistoryEntry* entry = Selected();
    m_ui->btnCopyCode->setEnabled(entry && !entry->record.accessCode.empty());
    m_ui->btnSendMissing->setEnabled(entry && HistoryHasUnsent(entry->record));
    m_ui->btnClearHistory->setEnabled(!m_entries.empty());
}

void CHistoryDlg::OnCopyCode() {
    if (const HistoryEntry* entry = Selected()) {
        QGuiApplication::clipboard()->setText(QString::fromStdString(entry->record.accessCode));
    }
}

void CHistoryDlg::OnSendMissing() {
    if (const HistoryEntry* entry = Selected()) {
        // A copy, so that Chosen does not depend on m_entries once the dialog has closed.
        m_chosen = *entry;
        accept();
    }
}

void CHistoryDlg::OnClearHistory() {
    if (!AskYesNoDefaultNo(this, kTextClearHistory)) {
        return;
    }
    CHistoryStore store;
    std::string error;
    if (!OpenUserHistory(store, LoadHistorySettings(), error) || !store.Clear(error)) {
        ShowMessage(this, kTextHistoryNotWritten + error);
    }
    // Fill writes the text for an empty history only into an empty label, so the old text has to
    // go before Load.
    m_ui->lblHistoryState->clear();
    Load();
}
