// The progress of a run in the window: the bar follows the bytes sent of the run's total while
// it goes and ends at the share of files that went; the line under it names the file under way,
// the bytes, the rate and the time left. The worker's bytes come through m_runProgress; a timer
// redraws from it, so a fast run never floods the window.
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <algorithm>

#include "app/CirroliftDlg.h"
#include "app/controls/NewLabel.h"
#include "ui_CirroliftDlg.h"
#include "upload/UploadMessageHandlers.h"

namespace {

// The bar's range: fine enough for a smooth bar, within its int whatever the byte counts.
constexpr int kBarScale = 1000;
// At most four redraws a second.
constexpr int kRedrawIntervalMs = 250;

int Share(uint64_t part, uint64_t whole) {
    if (whole == 0) {
        return 0;
    }
    return static_cast<int>(std::min(part, whole) * kBarScale / whole);
}

}  // namespace

void CCirroliftDlg::OnUploadSetup(uint32_t /*total*/) {
    m_progress->setRange(0, kBarScale);
    m_progress->setValue(0);
    if (m_pProgressTimer == nullptr) {
        m_pProgressTimer = new QTimer(this);
        connect(m_pProgressTimer, &QTimer::timeout, this, &CCirroliftDlg::ShowRunProgress);
    }
    m_pProgressTimer->start(kRedrawIntervalMs);
    ShowRunProgress();
}

void CCirroliftDlg::OnUploadAddString(uint32_t total, uint32_t index) {
    m_runProgress.Announce(index);
    m_lblStatus->SetText(QString::fromStdString(::OnUploadAddString(total, index)));
}

void CCirroliftDlg::ShowRunProgress() {
    const RunProgress::Snapshot now = m_runProgress.Take(RunProgress::Clock::now());
    m_progress->setValue(Share(now.bytesSent, now.bytesTotal));
    m_ui->lblProgressDetail->setText(QString::fromStdString(ProgressLine(now)));
}

void CCirroliftDlg::EndRunProgress(uint32_t wParam, uint32_t lParam) {
    if (m_pProgressTimer != nullptr) {
        m_pProgressTimer->stop();
    }
    // A failure code sent nothing; a completion carries the files sent of the job's.
    m_progress->setValue(wParam == 0 ? 0 : Share(lParam, wParam));
    RunProgress::Snapshot last = m_runProgress.Take(RunProgress::Clock::now());
    last.currentFile.clear();
    last.bytesPerSecond = 0;
    last.secondsLeft.reset();
    m_ui->lblProgressDetail->setText(wParam == 0 ? QString()
                                                 : QString::fromStdString(ProgressLine(last)));
}
