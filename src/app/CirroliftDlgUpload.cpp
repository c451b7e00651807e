// The main window's side of an upload: the Upload command and the worker's four messages, each
// handled on the window's thread while the worker waits.
#include <QBrush>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QToolButton>

#include "app/CirroliftDlg.h"
#include "app/PlainToolTip.h"
#include "app/RegisteredMessages.h"
#include "app/UiSeams.h"
#include "app/WindowPrompter.h"
#include "app/WindowReporter.h"
#include "app/controls/BrowseEdit.h"
#include "app/controls/NewLabel.h"
#include "app/dialogs/UploadSummaryDlg.h"
#include "cloud/CauseKind.h"
#include "ui_CirroliftDlg.h"
#include "upload/UploadCommand.h"
#include "upload/UploadMessageHandlers.h"
#include "upload/UploadTexts.h"

namespace {

// Why a run failed before its first file and what to try, under the box's fixed text; nothing
// when the cause only repeats that text.
std::string SetupFailureDetail(const std::string& message, const RunRecord& record) {
    if (message.find(record.setupFailure) != std::string::npos) {
        return std::string();
    }
    return CauseWithAdvice(record.setupFailure, record.setupCauseKind);
}

// The list and the code box go empty while the command runs, before any box it shows.
class WindowUploadView : public UploadCommandView {
public:
    WindowUploadView(QLineEdit* accessCode, QListWidget* list)
        : m_pAccessCode(accessCode), m_pList(list) {}

    void ClearAccessCode() override { m_pAccessCode->clear(); }
    void ClearUploadList() override { m_pList->clear(); }
    bool ConfirmSummary(const UploadSummary& summary) override {
        CUploadSummaryDlg dialog(summary, m_pList->window());
        return RunModal(dialog) == QDialog::Accepted;
    }

private:
    QLineEdit* m_pAccessCode;
    QListWidget* m_pList;
};

}  // namespace

void CCirroliftDlg::OnUpload() {
    if (IsUploadRunning() || m_pGathering != nullptr) {
        RefuseUploadWhileBusy();
        return;
    }
    UpdateData(true);
    m_lblStatus->SetText(QString::fromUtf8(kTextStarting));
    SetPlainToolTip(m_lblStatus, std::string());

    UploadCommandInput state;
    state.m_strExtension = m_strExtension;
    state.m_bRecursive = m_bRecursive != 0;
    state.m_bIgnoreNonDicom = m_bIgnoreNonDicom != 0;
    state.m_strFolder = m_editFolder->text().toStdString();
    state.m_strFile = m_ui->editFile->text().toStdString();
    state.m_strDicomDir = m_ui->editDicomDir->text().toStdString();
    state.m_bVcdChecked = IsVcdChecked();
    state.m_bLoggedIn = m_login.IsLoggedIn();
    state.m_strUserName = m_login.UserName();
    state.m_strAccessURL = m_strAccessURL;
    state.m_pUploadStrings = &m_csUploadStrings;
    state.m_bShowSummary = m_bShowSummary;
    state.m_strExpire = m_ui->editExpire->text().toStdString();

    CWindowPrompter prompter(this);
    WindowUploadView view(m_ui->editAccessCode, m_listUpload);
    UploadCommandResult result = GatherOffThread(state, ReporterForNextRun(), prompter, view);
    // A scan of an empty extension looks for "*", and the box shows that after the upload.
    m_strExtension = state.m_strExtension;
    if (result.job) {
        m_pUploadJob = std::move(result.job);
        m_pUploadJob->m_transfer = m_transfer;
    }
    m_lblStatus->SetText(QString::fromStdString(result.strStatus));
    if (!result.Ready()) {
        CloseIfAskedDuringRun(false);
        return;
    }

    StartUploadJob();
}

// The command's own refusal, with nothing of the running job touched: neither the values saved
// when its Upload was pressed, nor its status line and the cause beside it.
void CCirroliftDlg::RefuseUploadWhileBusy() {
    UploadCommandInput state;
    state.m_bUploadRunning = true;
    state.m_pUploadStrings = &m_csUploadStrings;
    CWindowPrompter prompter(this);
    RunUploadCommand(state, *m_pReporter, prompter);
}

// Lists the job's files and starts its worker, with Upload and Exit off until it ends.
void CCirroliftDlg::StartUploadJob() {
    FillUploadList(*m_pUploadJob);
    m_pUploadJob->m_pSession = &m_session;
    if (!m_hUploadThread.Start(*m_pUploadJob)) {
        // No worker, so no message will come: end the run here as a failed one would.
        OnUploadTerminated(0, UPLOAD_ERROR_GENERAL);
        return;
    }
    m_btnUpload->setEnabled(false);
    m_btnExit->setEnabled(false);
    m_btnCancelUpload->setEnabled(true);
    UpdateClearSources();
}

void CCirroliftDlg::OnCancelUpload() {
    if (m_pGathering != nullptr) {
        StopGathering();
        return;
    }
    if (IsUploadRunning() && m_pUploadJob) {
        m_pUploadJob->m_bCancel.store(true);
    }
    m_btnCancelUpload->setEnabled(false);
}

void CCirroliftDlg::ShowRegistrationsPending(uint count) {
    if (IsUploadRunning()) {
        m_lblStatus->setText(QString::fromStdString(RegistrationsPendingText(count)));
    }
}

// Marks every file that did not go in the upload list, each with its reason (also those the run
// never reached), and adds the paths the scan could not read, so that the person sees which
// files are missing at the service.
void CCirroliftDlg::ShowFailedPaths(const RunRecord& record) {
    const auto mark = [](QListWidgetItem* item, const std::string& note) {
        item->setText(item->text() + QString::fromStdString(note));
        item->setForeground(QBrush(Qt::red));
    };
    for (size_t i = 0; i < record.files.size(); ++i) {
        const std::string note = FileNote(record.files[i]);
        if (note.empty()) {
            continue;
        }
        if (QListWidgetItem* item = m_listUpload->item(static_cast<int>(i))) {
            mark(item, note);
        }
    }
    for (const UnreadablePath& path : record.unreadable) {
        auto* item = new QListWidgetItem(QString::fromStdString(path.path), m_listUpload);
        mark(item, SkippedPathNote(path.reason));
    }
}

void CCirroliftDlg::FillUploadList(const CUploadJob& job) {
    m_listUpload->clear();
    QStringList lines;
    lines.reserve(static_cast<int>(job.m_files.size()));
    for (const std::string& path : job.m_files) {
        lines.append(QString::fromStdString(path));
    }
    m_listUpload->addItems(lines);
}

bool CCirroliftDlg::event(QEvent* event) {
    auto* message = dynamic_cast<CUploadMessageEvent*>(event);
    if (!message) {
        return CKitDialog::event(event);
    }
    switch (message->Message()) {
        case UploadMessage::DEVEDAZIDID_UWM_PROCESS_TERMINATED_UPLOAD_MSG:
            OnUploadTerminated(message->WParam(), message->LParam());
            break;
        case UploadMessage::DEVEDAZIDID_UWM_ADD_STRING_UPLOAD_MSG:
            OnUploadAddString(message->WParam(), message->LParam());
            break;
        case UploadMessage::DEVEDAZIDID_UWM_SETUP_UPLOAD_MSG:
            OnUploadSetup(message->WParam());
            break;
        case UploadMessage::DEVEDAZIDID_UWM_UPDATE_ACCESS_CODE_MSG:
            OnUpdateAccessCode();
            break;
    }
    return true;
}

void CCirroliftDlg::OnUpdateAccessCode() {
    const std::string code = m_csUploadStrings.GetAccessCode();
    const QString shown = QString::fromStdString(::OnUpdateAccessCode(IsVcdChecked(), code));
    if (shown != m_ui->editAccessCode->text()) {
        m_bAccessCodeCopied = false;
    }
    m_ui->editAccessCode->setText(shown);
}

void CCirroliftDlg::OnUploadTerminated(uint32_t wParam, uint32_t lParam) {
    m_hUploadThread.Close();
    m_btnCancelUpload->setEnabled(false);
    // The worker has left its record whole and touches it no more.
    static const RunRecord kNoRecord;
    const RunRecord& record = m_pUploadJob ? m_pUploadJob->m_record : kNoRecord;
    UploadTermination end = ::OnUploadTerminated(wParam, lParam, IsVcdChecked(), record);
    end.strMessage += UploadRunEndNote(record.end);
    // The box keeps its fixed text; the cause waits on the status line for whoever asks.
    SetPlainToolTip(m_lblStatus, record.setupFailure);
    EndRunProgress(wParam, lParam);
    ShowFailedPaths(record);
    if (end.bFailure) {
        ShowMessage(this, end.strMessage, SetupFailureDetail(end.strMessage, record));
        m_lblStatus->SetText(QString::fromStdString(end.strStatus));
    } else {
        m_lblStatus->SetText(QString::fromStdString(end.strStatus));
        ShowMessage(this, end.strMessage);
        // Back to the values of the moment Upload was pressed.
        UpdateData(false);
    }
    OfferClearSources(record);
    ApplyServiceChangeAfterRun();
    ApplyHttp2Setting();
    UpdateControls();
    m_btnExit->setEnabled(true);
    CloseIfAskedDuringRun(wParam != 0 && lParam > 0);
}

// Ends a close the user asked for while the run went on. A vCD that holds files keeps the
// window open: its access code is shown only here, and closing would lose it.
void CCirroliftDlg::CloseIfAskedDuringRun(bool filesSent) {
    if (!m_bCloseAfterUpload) {
        return;
    }
    m_bCloseAfterUpload = false;
    if (!(filesSent && IsVcdChecked())) {
        reject();
    }
}
