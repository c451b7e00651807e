/*
 * Fills the dialog once from a finished summary and keeps its size within the screen. The
 * constructor copies the summary's lines into the widgets, so the summary itself is not kept and
 * later changes to it would not show. FitToScreen measures the filled lists, so it has to run
 * after they are filled; it runs at the end of the constructor and again when the dialog is shown.
 */
#include "app/dialogs/UploadSummaryDlg.h"

#include <QPushButton>
#include <QScreen>
#include <algorithm>

#include "ui_UploadSummaryDlg.h"
#include "upload/SummaryText.h"
#include "upload/UploadTexts.h"

CUploadSummaryDlg::CUploadSummaryDlg(const UploadSummary& summary, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::CUploadSummaryDlg>()) {
    m_ui->setupUi(this);
    for (const SourceSummary& source : summary.sources) {
        m_ui->listSources->addItem(QString::fromStdString(SourceLine(source)));
    }
    // The count comes before the names, so that a long list is known to be long at once.
    m_ui->labelPatients->setText(QString::fromStdString(PatientCountLine(summary)));
    for (const PatientSummary& patient : summary.patients) {
        auto* item =
            new QTreeWidgetItem(m_ui->treePatients, {QString::fromStdString(PatientLine(patient))});
        for (const StudySummary& study : patient.studies) {
            new QTreeWidgetItem(item, {QString::fromStdString(StudyLine(study))});
        }
    }
    // Expanding acts on the items present at the time, so it follows the loop that adds them.
    m_ui->treePatients->expandAll();
    const std::string nonDicom = NonDicomLine(summary);
    m_ui->labelNonDicom->setText(QString::fromStdString(nonDicom));
    m_ui->labelNonDicom->setVisible(!nonDicom.empty());
    m_ui->labelTotal->setText(QString::fromStdString(TotalLine(summary)));
    m_ui->labelQuestion->setText(QString::fromUtf8(kTextSendTheseFiles));

    QPushButton* yes = m_ui->buttons->button(QDialogButtonBox::Yes);
    yes->setDefault(true);
    connect(m_ui->buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_ui->buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The first patient is current, so the arrows and Page Up/Down move through the tree.
    if (m_ui->treePatients->topLevelItemCount() > 0) {
        m_ui->treePatients->setCurrentItem(m_ui->treePatients->topLevelItem(0));
    }
    // Making a tree item current does not move the focus, so Yes gets it here and the keyboard can
    // answer at once.
    yes->setFocus();
    FitToScreen();
}

CUploadSummaryDlg::~CUploadSummaryDlg() = default;

void CUploadSummaryDlg::showEvent(QShowEvent* event) {
    // The screen is known for sure only now.
    FitToScreen();
    QDialog::showEvent(event);
}

// Three quarters of the screen at most; the lists scroll inside it.
void CUploadSummaryDlg::FitToScreen() {
    // Before it is shown the dialog may not be on its final screen yet, so the parent's screen is
    // measured where there is one.
    const QWidget* anchor = parentWidget() ? parentWidget() : this;
    const QScreen* screen = anchor->screen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
    const int sources = std::min(m_ui->listSources->count(), 4);
    // Row height times the rows shown, plus the frame above and below: seven sources get the
    // height of four rows and scroll.
    m_ui->listSources->setMaximumHeight(m_ui->listSources->sizeHintForRow(0) *
                                            std::max(sources, 1) +
                                        2 * m_ui->listSources->frameWidth() + 2);
    const QSize wanted = sizeHint().expandedTo(QSize(560, 360));
    // Each patient adds two rows to the wanted height, up to 20 rows: 3 patients add 6, 15 add 20.
    // On an available area of 1920 x 1080 the dialog stops at 1440 x 810.
    resize(std::min(wanted.width(), available.width() * 3 / 4),
           std::min(wanted.height() + m_ui->treePatients->sizeHintForRow(0) *
                                          std::min(m_ui->treePatients->topLevelItemCount() * 2, 20),
                    available.height() * 3 / 4));
}
