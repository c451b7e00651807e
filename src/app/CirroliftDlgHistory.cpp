// The main window's side of the history of runs: the History dialog, completing a run from it,
// and the question before an access code that is kept nowhere leaves the screen.
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>

#include "app/AppTexts.h"
#include "app/CirroliftDlg.h"
#include "app/UiSeams.h"
#include "app/WindowReporter.h"
#include "app/controls/NewLabel.h"
#include "app/dialogs/HistoryDlg.h"
#include "history/HistoryReporter.h"
#include "history/HistorySettings.h"
#include "ui_CirroliftDlg.h"
#include "upload/CompletionPlan.h"
#include "upload/UploadJob.h"
#include "upload/UploadTexts.h"

namespace {

std::string WithCode(const char* format, const std::string& code) {
    const int size = std::snprintf(nullptr, 0, format, code.c_str());
    std::string text(static_cast<size_t>(size > 0 ? size : 0), '\0');
    std::snprintf(text.data(), text.size() + 1, format, code.c_str());
    return text;
}

}  // namespace

bool CCirroliftDlg::IsAccessCodeAtRisk() const {
    // The box only ever shows a vCD's code; an account's is never shown.
    return !m_ui->editAccessCode->text().isEmpty() && !m_bAccessCodeCopied &&
           !(m_pHistory && m_pHistory->CodeSaved());
}

bool CCirroliftDlg::MayLoseAccessCode(const char* format) {
    return !IsAccessCodeAtRisk() ||
           AskYesNoDefaultNo(this, WithCode(format, m_ui->editAccessCode->text().toStdString()));
}

UploadReporter& CCirroliftDlg::ReporterForNextRun() {
    if (IsUploadRunning()) {
        // The command refuses; the running worker keeps the reporter it has.
        return *m_pReporter;
    }
    // Said once per run, after the message at hand: the worker goes on meanwhile.
    auto sayFailure = [this](const std::string& text) {
        QMetaObject::invokeMethod(
            this, [this, text] { ShowMessage(this, text); }, Qt::QueuedConnection);
    };
    m_pHistory = std::make_unique<HistoryReporter>(*m_pReporter, LoadHistorySettings(),
                                                   std::move(sayFailure));
    return *m_pHistory;
}

void CCirroliftDlg::OnHistory() {
    CHistoryDlg dialog(this);
    if (RunModal(dialog) == QDialog::Accepted && dialog.Chosen()) {
        SendMissingFiles(*dialog.Chosen());
    }
}

void CCirroliftDlg::SendMissingFiles(const HistoryEntry& entry) {
    if (IsUploadRunning()) {
        ShowMessage(this, kTextUploadRunning);
        return;
    }
    const RunRecord& run = entry.record;
    const CompletionPlan plan = PlanCompletion(
        run, {m_strAccessURL, m_login.IsLoggedIn() ? m_login.UserName() : std::string()});
    if (plan.Refused()) {
        ShowMessage(this, plan.refusalText);
        return;
    }
    const std::string leftOut = LeftOutText(plan);
    if (plan.toSend.empty()) {
        ShowMessage(this, leftOut.empty() ? kTextNothingToComplete : leftOut);
        return;
    }
    const bool vcd = run.account.empty();
    if (vcd != IsVcdChecked() && !MayLoseAccessCode(kFormatCodeNotCopiedSwitch)) {
        return;
    }
    if (!leftOut.empty()) {
        ShowMessage(this, leftOut);
    }
    // The window shows the run's destination, and keeps it when the run ends.
    UpdateData(true);
    m_nStorageType = vcd ? 0 : 1;
    UpdateData(false);
    UpdateControls();
    m_csUploadStrings.SetAccessCode(vcd ? run.accessCode : m_login.AccountAccessCode());
    m_ui->editAccessCode->setText(vcd ? QString::fromStdString(run.accessCode) : QString());

    auto job = std::make_unique<CUploadJob>();
    job->m_pReporter = &ReporterForNextRun();
    m_pHistory->Complete(entry.id, plan.toSend);
    job->m_strServiceAddress = m_strAccessURL;
    job->m_pUploadStrings = &m_csUploadStrings;
    job->m_strUserName = vcd ? std::string() : run.account;
    job->m_nExpireDays = run.expireDays;
    job->m_files = plan.PathsToSend(run);
    job->m_transfer = m_transfer;
    m_pUploadJob = std::move(job);
    m_lblStatus->SetText(QString::fromUtf8(kTextStarting));
    StartUploadJob();
}
