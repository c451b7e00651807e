/*
 * Fills the About form with the icon, version and description, once setupUi has created its
 * labels.
 */
#include "app/AboutDlg.h"

#include "app/AppTexts.h"
#include "app/resources/AppImages.h"
#include "ui_AboutDlg.h"

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::CAboutDlg>()) {
    m_ui->setupUi(this);
    m_ui->labelIcon->setPixmap(AppIcon().pixmap(64, 64));
    m_ui->labelVersion->setText(QStringLiteral("Cirrolift Version %1").arg(CIRROLIFT_VERSION));
    m_ui->labelDescription->setText(QString::fromUtf8(kTextAboutDescription));
}

// Defined here because unique_ptr needs the complete Ui::CAboutDlg to delete it.
CAboutDlg::~CAboutDlg() = default;
