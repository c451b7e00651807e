// The main window's "Clear Sources": once a run has sent every file, its folder, file and
// DICOMDIR can go from their boxes in one step (or by themselves, when the setting asks), so that
// the next patient's files are never sent beside them.
#include <QLineEdit>
#include <QToolButton>

#include "app/CirroliftDlg.h"
#include "app/controls/BrowseEdit.h"
#include "ui_CirroliftDlg.h"

void CCirroliftDlg::OfferClearSources(const RunRecord& record) {
    m_bSourcesSent = record.end == RunEnd::Completed && !record.files.empty() && record.AllSent();
    if (m_bSourcesSent && m_bClearSources) {
        OnClearSources();
    }
    UpdateClearSources();
}

void CCirroliftDlg::OnClearSources() {
    m_editFolder->clear();
    m_ui->editFile->clear();
    m_ui->editDicomDir->clear();
    // The values a finished run copies back into the boxes go too.
    m_strFile.clear();
    m_strDicomDir.clear();
    m_bSourcesSent = false;
    UpdateControls();
}

void CCirroliftDlg::UpdateClearSources() {
    const bool source = !m_editFolder->text().isEmpty() || !m_ui->editFile->text().isEmpty() ||
                        !m_ui->editDicomDir->text().isEmpty();
    m_btnClearSources->setEnabled(m_bSourcesSent && source && !IsUploadRunning());
}
