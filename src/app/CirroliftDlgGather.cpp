// The Upload command's gathering (the folder scan and the reading of the headers) on a thread of
// its own, so that the window keeps painting, shows how many files were found so far, and takes
// Cancel. Whatever the command asks the person is asked on the window's thread.
#include <QGroupBox>
#include <QMetaObject>
#include <QTimer>
#include <QToolButton>
#include <cstdio>
#include <functional>

#include "app/CirroliftDlg.h"
#include "app/OffThread.h"
#include "app/controls/NewLabel.h"
#include "support/Prompter.h"
#include "ui_CirroliftDlg.h"
#include "upload/SummaryText.h"
#include "upload/UploadCommand.h"
#include "upload/UploadTexts.h"

namespace {

// How often the count of files found is redrawn while the scan runs.
constexpr int kScanCountIntervalMs = 100;

// Hands the command's questions, asked on its own thread, to the window's prompter and view on
// the window's thread, and waits for the answers. Once the person has stopped the gathering,
// nothing more is asked: the answer is No and a message is left out.
class AskOnWindowThread : public Prompter, public UploadCommandView {
public:
    AskOnWindowThread(QObject* window, const ScanProgress& progress, Prompter& prompter,
                      UploadCommandView& view)
        : m_pWindow(window), m_progress(progress), m_prompter(prompter), m_view(view) {}

    void Inform(const std::string& text) override {
        Ask([&] { m_prompter.Inform(text); });
    }
    bool Confirm(const std::string& text) override {
        bool answer = false;
        Ask([&] { answer = m_prompter.Confirm(text); });
        return answer;
    }
    void ClearAccessCode() override {
        OnWindowThread([&] { m_view.ClearAccessCode(); });
    }
    void ClearUploadList() override {
        OnWindowThread([&] { m_view.ClearUploadList(); });
    }
    bool ConfirmSummary(const UploadSummary& summary) override {
        bool answer = false;
        Ask([&] { answer = m_view.ConfirmSummary(summary); });
        return answer;
    }

private:
    void OnWindowThread(const std::function<void()>& call) {
        QMetaObject::invokeMethod(m_pWindow, call, Qt::BlockingQueuedConnection);
    }
    // The stop is looked at again on the window's thread, where Cancel sets it.
    void Ask(const std::function<void()>& question) {
        OnWindowThread([&] {
            if (!m_progress.Stopped()) {
                question();
            }
        });
    }

    QObject* m_pWindow;
    const ScanProgress& m_progress;
    Prompter& m_prompter;
    UploadCommandView& m_view;
};

std::string ScanningText(std::size_t files) {
    const std::string count = FormatCount(files);
    char text[96];
    std::snprintf(text, sizeof text, kFormatScanning, count.c_str());
    return text;
}

}  // namespace

UploadCommandResult CCirroliftDlg::GatherOffThread(UploadCommandInput& state, UploadReporter& owner,
                                                   Prompter& prompter, UploadCommandView& view) {
    ScanProgress progress;
    state.m_pProgress = &progress;
    AskOnWindowThread asker(this, progress, prompter, view);

    QTimer counter;
    const auto showCount = [this, &progress] {
        m_lblStatus->SetText(QString::fromStdString(ScanningText(progress.nFilesFound.load())));
    };
    connect(&counter, &QTimer::timeout, this, showCount);
    counter.start(kScanCountIntervalMs);
    showCount();
    ShowGathering(&progress);

    UploadCommandResult result;
    RunOffThread([&] { result = RunUploadCommand(state, owner, asker, asker); }, true);

    counter.stop();
    ShowGathering(nullptr);
    state.m_pProgress = nullptr;
    if (progress.Stopped() && result.job) {
        // Cancel came after the command's last look at the stop, or its question went
        // unasked: whatever it made of that, nothing goes.
        result.refusal = UploadRefusal::Cancelled;
        result.strStatus = kTextScanCancelled;
    }
    return result;
}

// While the command gathers, only Cancel (and what only shows) stays live: the sources, the
// destination and the buttons that start something wait until it is done.
void CCirroliftDlg::ShowGathering(ScanProgress* progress) {
    m_pGathering = progress;
    const bool idle = progress == nullptr;
    for (QWidget* control :
         {static_cast<QWidget*>(m_ui->groupSource), static_cast<QWidget*>(m_ui->groupDestination),
          static_cast<QWidget*>(m_btnHistory), static_cast<QWidget*>(m_btnSettings),
          static_cast<QWidget*>(m_btnExit)}) {
        control->setEnabled(idle);
    }
    m_btnCancelUpload->setEnabled(!idle);
    if (idle) {
        UpdateControls();
    } else {
        m_btnUpload->setEnabled(false);
    }
}

void CCirroliftDlg::StopGathering() {
    if (m_pGathering != nullptr) {
        m_pGathering->bStop.store(true);
    }
    m_btnCancelUpload->setEnabled(false);
}
