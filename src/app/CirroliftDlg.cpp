#include "app/CirroliftDlg.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeySequence>
#include <QListWidget>
#include <QProgressBar>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QToolButton>
#include <algorithm>

#include "app/AboutDlg.h"
#include "app/AppTexts.h"
#include "app/UiSeams.h"
#include "app/WindowReporter.h"
#include "app/controls/BrowseEdit.h"
#include "app/controls/HyperlinkStatic.h"
#include "app/controls/KitButton.h"
#include "app/controls/NewLabel.h"
#include "app/controls/UpDownControl.h"
#include "app/resources/AppImages.h"
#include "history/HistoryReporter.h"
#include "ui_CirroliftDlg.h"
#include "upload/ExpireDays.h"
#include "upload/UploadJob.h"

namespace {

// A check box shows 0, 1 and 2 as unchecked, checked and the partial third state; any other
// stored value shows as unchecked.
void SetCheckValue(QCheckBox* box, int value) {
    if (value == 2) {
        box->setCheckState(Qt::PartiallyChecked);
        return;
    }
    box->setTristate(false);
    box->setCheckState(value == 1 ? Qt::Checked : Qt::Unchecked);
}

int CheckValue(const QCheckBox* box) {
    switch (box->checkState()) {
        case Qt::Checked:
            return 1;
        case Qt::PartiallyChecked:
            return 2;
        default:
            return 0;
    }
}

// Checks the button of the value, or neither: the group is relaxed for a moment so that both
// can be unchecked.
void SetRadioValue(QRadioButton* first, QRadioButton* second, int value) {
    first->setAutoExclusive(false);
    second->setAutoExclusive(false);
    first->setChecked(value == 0);
    second->setChecked(value == 1);
    first->setAutoExclusive(true);
    second->setAutoExclusive(true);
}

int RadioValue(const QRadioButton* first, const QRadioButton* second) {
    if (first->isChecked()) {
        return 0;
    }
    return second->isChecked() ? 1 : -1;
}

}  // namespace

CCirroliftDlg::CCirroliftDlg(CloudSession& session)
    : m_session(session),
      m_strAccessURL(CIRROLIFT_DEFAULT_SERVICE_URL),
      m_ui(std::make_unique<Ui::CCirroliftDlg>()),
      m_hIcon(AppIcon()),
      m_pReporter(std::make_unique<CWindowReporter>(this, &m_runProgress)) {
    m_ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    BindControls();
    ConnectHandlers();
    OnInitDialog();
}

CCirroliftDlg::~CCirroliftDlg() {
    // Normally no worker runs here (Exit waits for it); if one does, it must not wait on a
    // window that is going away. The thread is joined when its member goes.
    m_pReporter->Detach();
}

void CCirroliftDlg::BindControls() {
    m_lnkStorage = m_ui->lnkStorage;
    m_listUpload = m_ui->listUpload;
    m_lblStatus = m_ui->lblStatus;
    m_progress = m_ui->progress;
    m_btnUpload = m_ui->btnUpload;
    m_btnCancelUpload = m_ui->btnCancelUpload;
    m_btnExit = m_ui->btnExit;
    m_lblLogin = m_ui->lblLogin;
    m_btnLogin = m_ui->btnLogin;
    m_btnSettings = m_ui->btnSettings;
    m_btnHistory = m_ui->btnHistory;
    m_btnClearSources = m_ui->btnClearSources;
    m_editFolder = m_ui->editFolder;
    m_btnBrowseFile = m_ui->btnBrowseFile;
    m_btnBrowseDicomDir = m_ui->btnBrowseDicomDir;
    m_lblFolder = m_ui->lblFolder;
    m_lblFile = m_ui->lblFile;
    m_lblDicomDir = m_ui->lblDicomDir;
    m_lblStorageOn = m_ui->lblStorageOn;
    m_lblExpire = m_ui->lblExpire;
    m_lblDays = m_ui->lblDays;
}

void CCirroliftDlg::ConnectHandlers() {
    connect(m_btnUpload, &QToolButton::clicked, this, &CCirroliftDlg::OnUpload);
    connect(m_btnCancelUpload, &QToolButton::clicked, this, &CCirroliftDlg::OnCancelUpload);
    connect(m_btnExit, &QToolButton::clicked, this, &CCirroliftDlg::OnExit);
    connect(m_btnLogin, &QToolButton::clicked, this, &CCirroliftDlg::OnLogin);
    connect(m_btnSettings, &QToolButton::clicked, this, &CCirroliftDlg::OnSettings);
    connect(m_btnBrowseFile, &QToolButton::clicked, this, &CCirroliftDlg::OnBrowseFile);
    connect(m_btnBrowseDicomDir, &QToolButton::clicked, this, &CCirroliftDlg::OnBrowseDicomDir);
    connect(m_ui->radioVcd, &QRadioButton::clicked, this, &CCirroliftDlg::OnVcdSelected);
    connect(m_ui->radioAccount, &QRadioButton::clicked, this,
            &CCirroliftDlg::OnCloudAccountSelected);
    for (QLineEdit* source :
         {static_cast<QLineEdit*>(m_editFolder), m_ui->editFile, m_ui->editDicomDir}) {
        connect(source, &QLineEdit::textChanged, this, &CCirroliftDlg::OnSourceChanged);
    }
    // A check box brought up in its partial state goes back to two states once the user
    // clicks it.
    for (QCheckBox* box : {m_ui->checkRecursive, m_ui->checkIgnoreNonDicom}) {
        connect(box, &QCheckBox::clicked, box, [box] { box->setTristate(false); });
    }
    connect(m_btnHistory, &QToolButton::clicked, this, &CCirroliftDlg::OnHistory);
    connect(m_btnClearSources, &QToolButton::clicked, this, &CCirroliftDlg::OnClearSources);
    connect(m_ui->btnCopyAccessCode, &QToolButton::clicked, this, &CCirroliftDlg::OnCopyAccessCode);
    // Ctrl+C copies the whole code, in its box (which would copy only a selection) and anywhere
    // in the window where no other text takes the keys.
    m_ui->editAccessCode->installEventFilter(this);
    // A shortcut, not an action: the window's actions are its context menu.
    auto* copy = new QShortcut(QKeySequence::Copy, this);
    copy->setObjectName(QStringLiteral("shortcutCopyAccessCode"));
    copy->setContext(Qt::WindowShortcut);
    connect(copy, &QShortcut::activated, this, [this] {
        if (!m_ui->editAccessCode->text().isEmpty()) {
            OnCopyAccessCode();
        }
    });
    connect(m_ui->editAccessCode, &QLineEdit::textChanged, this, &CCirroliftDlg::UpdateCopyButton);
    SetDefaultButton(m_btnUpload);
}

void CCirroliftDlg::OnInitDialog() {
    // No platform menu to add to here: the About entry goes on the window's context menu,
    // and F1 opens it too.
    auto* separator = new QAction(this);
    separator->setSeparator(true);
    auto* about = new QAction(QString::fromUtf8(kTextAboutMenu), this);
    about->setObjectName(QStringLiteral("actionAbout"));
    about->setShortcut(QKeySequence(Qt::Key_F1));
    about->setShortcutContext(Qt::WindowShortcut);
    connect(about, &QAction::triggered, this, &CCirroliftDlg::OnAbout);
    addAction(separator);
    addAction(about);
    setContextMenuPolicy(Qt::ActionsContextMenu);

    setWindowIcon(m_hIcon);

    SetKitBitmap(m_btnUpload, IDB_UPLOAD);
    SetKitBitmap(m_btnExit, IDB_EXIT);
    SetKitBitmap(m_btnLogin, IDB_LOGIN);
    SetKitBitmap(m_btnSettings, IDB_SETTINGS);
    for (QToolButton* button : {m_btnUpload, m_btnExit, m_btnLogin, m_btnSettings, m_btnHistory,
                                m_btnBrowseFile, m_btnBrowseDicomDir, m_btnClearSources}) {
        SetKitFlat(button);
    }

    for (CNewLabel* label : {m_lblFolder, m_lblFile, m_lblDicomDir, m_lblStorageOn}) {
        label->SetTextColor(CNewLabel::CaptionColour()).SetFontBold(true);
    }

    m_ui->btnCopyAccessCode->setIcon(AppImage(IDB_COPY));
    m_ui->btnCopyAccessCode->setIconSize(AppImageSize(IDB_COPY));
    m_editFolder->Initialize(this);
    AcceptDrops();
    m_ui->editExpire->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
    m_ui->editExpire->setMaxLength(2);
    connect(m_ui->spinExpire->UpButton(), &QAbstractButton::clicked, this,
            [this] { StepExpire(1); });
    connect(m_ui->spinExpire->DownButton(), &QAbstractButton::clicked, this,
            [this] { StepExpire(-1); });

    LoadSettings();
    UpdateControls();
}

void CCirroliftDlg::UpdateData(bool saveAndValidate) {
    if (saveAndValidate) {
        m_bRecursive = CheckValue(m_ui->checkRecursive);
        m_strFile = m_ui->editFile->text().toStdString();
        m_strDicomDir = m_ui->editDicomDir->text().toStdString();
        m_nStorageType = RadioValue(m_ui->radioVcd, m_ui->radioAccount);
        m_strExtension = m_ui->editExtension->text().toStdString();
        m_bIgnoreNonDicom = CheckValue(m_ui->checkIgnoreNonDicom);
        return;
    }
    SetCheckValue(m_ui->checkRecursive, m_bRecursive);
    m_ui->editFile->setText(QString::fromStdString(m_strFile));
    m_ui->editDicomDir->setText(QString::fromStdString(m_strDicomDir));
    SetRadioValue(m_ui->radioVcd, m_ui->radioAccount, m_nStorageType);
    m_ui->editExtension->setText(QString::fromStdString(m_strExtension));
    SetCheckValue(m_ui->checkIgnoreNonDicom, m_bIgnoreNonDicom);
}

// The arrows beside the expiry box step its days within 1 to 99; from an empty box the first
// step gives 1.
void CCirroliftDlg::StepExpire(int delta) {
    const int days = m_ui->editExpire->text().toInt();
    const int next = std::clamp(days + delta, kMinExpireDays, kMaxExpireDays);
    m_ui->editExpire->setText(QString::number(next));
}

bool CCirroliftDlg::IsVcdChecked() const {
    return m_ui->radioVcd->isChecked();
}

void CCirroliftDlg::UpdateControls() {
    const bool vcd = IsVcdChecked();
    // Blanks count: a box holding only spaces is a source.
    const bool source = !m_editFolder->text().isEmpty() || !m_ui->editFile->text().isEmpty() ||
                        !m_ui->editDicomDir->text().isEmpty();

    for (QWidget* control :
         {static_cast<QWidget*>(m_ui->labelAccessCode), static_cast<QWidget*>(m_ui->editAccessCode),
          static_cast<QWidget*>(m_lblExpire), static_cast<QWidget*>(m_ui->editExpire),
          static_cast<QWidget*>(m_ui->spinExpire), static_cast<QWidget*>(m_lblDays)}) {
        control->setEnabled(vcd);
    }
    m_lblLogin->setEnabled(!vcd);
    // A login waiting for the service keeps its button off until the answer is in.
    m_btnLogin->setEnabled(!vcd && !m_bLoginRequestOut);
    m_btnUpload->setEnabled(source && (vcd || m_login.IsLoggedIn()));
    UpdateCopyButton();
    UpdateClearSources();
}

void CCirroliftDlg::UpdateCopyButton() {
    m_ui->btnCopyAccessCode->setEnabled(m_ui->editAccessCode->isEnabled() &&
                                        !m_ui->editAccessCode->text().isEmpty());
}

void CCirroliftDlg::OnCopyAccessCode() {
    QGuiApplication::clipboard()->setText(m_ui->editAccessCode->text());
    m_bAccessCodeCopied = true;
}

void CCirroliftDlg::OnVcdSelected() {
    // Clicking vCD again empties the code box too.
    if (!MayLoseAccessCode(kFormatCodeNotCopiedSwitch)) {
        return;
    }
    UpdateControls();
    // Every vCD gets its own new code from the next upload.
    m_csUploadStrings.SetAccessCode(std::string());
    m_ui->editAccessCode->clear();
}

void CCirroliftDlg::OnCloudAccountSelected() {
    if (!MayLoseAccessCode(kFormatCodeNotCopiedSwitch)) {
        // The radio button has moved already: back to the vCD whose code stays.
        SetRadioValue(m_ui->radioVcd, m_ui->radioAccount, 0);
        return;
    }
    UpdateControls();
    // An account's code is used, never shown.
    m_ui->editAccessCode->clear();
    if (!m_login.AccountAccessCode().empty()) {
        m_csUploadStrings.SetAccessCode(m_login.AccountAccessCode());
    }
}

void CCirroliftDlg::OnSourceChanged() {
    UpdateControls();
}

void CCirroliftDlg::OnBrowseFile() {
    UpdateData(true);
    const QString chosen =
        ChooseOpenFile(this, {QStringLiteral("DICOM File (*.dcm);;All Files (*)"),
                              QString::fromLatin1(kDefaultExtension), QStringLiteral("*.dcm")});
    if (chosen.isEmpty()) {
        return;
    }
    m_strFile = chosen.toStdString();
    UpdateData(false);
    UpdateControls();
}

void CCirroliftDlg::OnBrowseDicomDir() {
    UpdateData(true);
    const QString chosen = ChooseOpenFile(
        this, {QStringLiteral("All Files (*)"), QString(), QStringLiteral("DICOMDIR")});
    if (chosen.isEmpty()) {
        return;
    }
    m_strDicomDir = chosen.toStdString();
    UpdateData(false);
    UpdateControls();
}

void CCirroliftDlg::OnAbout() {
    CAboutDlg about(this);
    RunModal(about);
}

bool CCirroliftDlg::IsUploadRunning() const {
    return m_hUploadThread.IsRunning();
}

void CCirroliftDlg::reject() {
    if (m_pGathering != nullptr) {
        // Nothing has gone yet: the gathering stops, and the window closes once it has.
        m_bCloseAfterUpload = true;
        StopGathering();
        return;
    }
    if (IsUploadRunning()) {
        // The worker still reports to this window, so it stays until the run has ended.
        // The run goes on while the question is up; when it has ended meanwhile, its own
        // final box was the answer, and the window stays.
        if (!m_bCloseAfterUpload && AskYesNo(this, kTextCancelUploadToClose) && IsUploadRunning()) {
            m_bCloseAfterUpload = true;
            OnCancelUpload();
        }
        return;
    }
    if (m_bLoginRequestOut) {
        m_bCloseAfterLogin = true;
        return;
    }
    if (!MayLoseAccessCode(kFormatCodeNotCopiedClose)) {
        return;
    }
    UpdateData(true);
    SaveSettings();
    done(QDialog::Rejected);
}
