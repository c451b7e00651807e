#pragma once

#include <QDialog>
#include <memory>

#include "upload/UploadSummary.h"

namespace Ui {
class CUploadSummaryDlg;
}

// Shows what an upload will send before anything goes: the sources with their counts, the
// patients and their studies, the totals, and the question; Yes (the default) sends, No sends
// nothing. It fits the screen, and its lists scroll by keyboard and mouse.
class CUploadSummaryDlg : public QDialog {
    Q_OBJECT
public:
    CUploadSummaryDlg(const UploadSummary& summary, QWidget* parent);
    ~CUploadSummaryDlg() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FitToScreen();

    std::unique_ptr<Ui::CUploadSummaryDlg> m_ui;
};
