#include "app/dialogs/CloudSettingsDlg.h"

#include <QSpinBox>

#include "app/AppTexts.h"
#include "app/UiSeams.h"
#include "app/controls/KitButton.h"
#include "app/resources/AppImages.h"
#include "cloud/CloudTexts.h"
#include "protocol/ServiceUrl.h"
#include "ui_CloudSettingsDlg.h"

CCloudSettingsDlg::CCloudSettingsDlg(const std::string& address, QWidget* parent,
                                     const TransferSettings& transfer,
                                     const HistorySettings& history, bool showSummary,
                                     bool clearSources)
    : CKitDialog(parent),
      m_strCloudServer(address),
      m_transfer(transfer),
      m_history(history),
      m_bShowSummary(showSummary),
      m_bClearSources(clearSources),
      m_ui(std::make_unique<Ui::CCloudSettingsDlg>()) {
    m_ui->setupUi(this);
    connect(m_ui->btnOk, &QAbstractButton::clicked, this, &CCloudSettingsDlg::accept);
    connect(m_ui->btnCancel, &QAbstractButton::clicked, this, &CCloudSettingsDlg::reject);
    SetDefaultButton(m_ui->btnOk);

    m_ui->editCloudServer->setText(QString::fromStdString(m_strCloudServer));
    ShowTransfers();
    m_ui->spinRetries->setRange(TransferSettings::kMinRetries, TransferSettings::kMaxRetries);
    m_ui->spinRetries->setValue(m_transfer.Retries());
    m_ui->checkHttp2->setChecked(m_transfer.http2);
    m_ui->checkHistory->setChecked(m_history.enabled);
    m_ui->spinHistoryDays->setRange(kMinHistoryDays, kMaxHistoryDays);
    m_ui->spinHistoryDays->setValue(ClampHistoryDays(m_history.days));
    m_ui->checkShowSummary->setChecked(m_bShowSummary);
    m_ui->checkClearSources->setChecked(m_bClearSources);
    for (CNewLabel* label : {m_ui->lblParallel, m_ui->lblRetries, m_ui->lblHistoryDays}) {
        label->SetTextColor(CNewLabel::CaptionColour()).SetFontBold(true);
    }
    m_ui->lblCloudServer->SetTextColor(CNewLabel::CaptionColour()).SetFontBold(true);
    SetKitBitmap(m_ui->btnOk, IDB_OK);
    SetKitBitmap(m_ui->btnCancel, IDB_CANCEL);
    SetKitFlat(m_ui->btnOk);
    SetKitFlat(m_ui->btnCancel);
}

CCloudSettingsDlg::~CCloudSettingsDlg() = default;

// "Automatic" stands below 1 on the box's scale, so that the arrows step from it to the numbers.
void CCloudSettingsDlg::ShowTransfers() {
    QSpinBox* box = m_ui->spinParallel;
    box->setRange(TransferSettings::kMinParallel - 1, TransferSettings::kMaxParallel);
    box->setSpecialValueText(QString::fromUtf8(kTextAutomaticTransfers));
    box->setValue(m_transfer.mode == TransferMode::Auto ? box->minimum() : m_transfer.parallel);
}

// Automatic keeps the fixed number it had, for when the person picks a number again.
void CCloudSettingsDlg::TakeTransfers() {
    const int value = m_ui->spinParallel->value();
    if (value < TransferSettings::kMinParallel) {
        m_transfer.mode = TransferMode::Auto;
        return;
    }
    m_transfer.mode = TransferMode::Fixed;
    m_transfer.SetParallel(value);
}

void CCloudSettingsDlg::accept() {
    // Blanks pasted around an address are no part of it.
    const std::string address = m_ui->editCloudServer->text().trimmed().toStdString();
    // An empty address is the person's choice (the next start falls back to the built-in one);
    // anything else must be one a request can go to, or it would fail only at the next upload.
    if (!address.empty() && !SplitServiceUrl(address)) {
        ShowMessage(this, cloudtext::kBadServiceAddress);
        m_ui->editCloudServer->setFocus();
        return;
    }
    m_strCloudServer = address;
    TakeTransfers();
    m_transfer.SetRetries(m_ui->spinRetries->value());
    m_transfer.http2 = m_ui->checkHttp2->isChecked();
    m_history.enabled = m_ui->checkHistory->isChecked();
    m_history.days = m_ui->spinHistoryDays->value();
    m_bShowSummary = m_ui->checkShowSummary->isChecked();
    m_bClearSources = m_ui->checkClearSources->isChecked();
    CKitDialog::accept();
}
