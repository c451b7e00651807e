#pragma once

#include <QIcon>
#include <QStringList>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/dialogs/KitDialog.h"
#include "cloud/LoginSession.h"
#include "scan/FolderScan.h"
#include "upload/RunProgress.h"
#include "upload/RunRecord.h"
#include "upload/TransferSettings.h"
#include "upload/UploadStrings.h"
#include "upload/UploadThread.h"

class CBrowseEdit;
class Prompter;
class UploadCommandView;
struct UploadCommandInput;
struct UploadCommandResult;
class CHyperlinkStatic;
class CNewLabel;
class CUpDownControl;
class CWindowReporter;
class HistoryReporter;
class UploadReporter;
struct HistoryEntry;
class QCheckBox;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QRadioButton;
class QTimer;
class QToolButton;
struct CUploadJob;

namespace Ui {
class CCirroliftDlg;
}

// The program's one main window. It holds every control the user sees and the state that the
// command handlers share; the work itself (the Upload command, the login, the upload worker)
// lives in the UI-neutral libraries, which this window only drives and shows.
class CCirroliftDlg : public CKitDialog {
    Q_OBJECT
public:
    // Every request of the window (login, access codes, the upload worker's) goes through
    // `session`, which must outlive the window.
    explicit CCirroliftDlg(CloudSession& session);
    ~CCirroliftDlg() override;
    CCirroliftDlg(const CCirroliftDlg&) = delete;
    CCirroliftDlg& operator=(const CCirroliftDlg&) = delete;

    // The control-state update: which controls the destination, the login and the source
    // texts allow.
    void UpdateControls();

    // Exit (and Esc and the close box): saves the upload options and ends the dialog. Refused
    // while an upload runs, since the worker still writes into this window; while a login
    // request is out, the window closes once its answer is in.
    void reject() override;
    void OnExit() { reject(); }

    bool IsUploadRunning() const;

    // Uses this service address until the window closes, without storing it: the address in
    // the settings stays the person's own unless they change it in Settings.
    void UseServiceAddressForSession(const std::string& address);

    // The Upload command (the Upload button, Enter). Public so that tests can also press it
    // when the button is disabled.
    void OnUpload();

    // Shared state (read by the handlers of several commands; tests look at it too).
    CloudSession& m_session;
    std::string m_strAccessURL;
    // The access code and the real address, shared with the upload worker under their lock.
    CUploadStrings m_csUploadStrings;
    // The account's login: user name, logged-in flag and the account's access code. It keeps
    // the real address and the access code in the strings the worker reads.
    LoginSession m_login{m_csUploadStrings, m_session};
    std::unique_ptr<CUploadJob> m_pUploadJob;

    // Dialog data.
    int m_bRecursive = 0;
    std::string m_strFile;
    std::string m_strDicomDir;
    int m_nStorageType = 0;  // 0 vCD, 1 account, -1 neither checked
    std::string m_strExtension = kDefaultExtension;
    int m_bIgnoreNonDicom = 0;
    // The cloud settings dialog's transfer values: files at once, tries, and HTTP/2 or not.
    TransferSettings m_transfer = TransferSettings::ForWindow();
    // Show what will be sent, and ask, before every upload (a setting, on unless turned off).
    bool m_bShowSummary = true;
    // Empty the source boxes by themselves after a run that sent every file (a setting, off
    // unless turned on).
    bool m_bClearSources = false;

    // Sends the files of a run of the history that did not go, under its code and to its
    // destination, as Upload sends (History..., "Send the Missing Files").
    void SendMissingFiles(const HistoryEntry& entry);

    // A vCD's access code is on screen that was neither copied nor kept in the history: closing
    // the window or switching the destination would lose it.
    bool IsAccessCodeAtRisk() const;

    // The Cancel button: stops the running upload; its end is reported as usual.
    void OnCancelUpload();
    // A cancelled run waits for the answers to registrations already sent.
    Q_INVOKABLE void ShowRegistrationsPending(uint count);
    void CloseIfAskedDuringRun(bool filesSent);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void BindControls();
    void ConnectHandlers();
    void OnInitDialog();
    void UpdateData(bool saveAndValidate);
    bool IsVcdChecked() const;

    void LoadSettings();
    void SaveSettings();

    void OnVcdSelected();
    void OnCloudAccountSelected();
    void OnSourceChanged();
    void OnBrowseFile();
    void OnBrowseDicomDir();
    void OnAbout();
    void OnCopyAccessCode();
    void StepExpire(int delta);
    void UpdateCopyButton();
    // Asks before the code at risk goes (format: the close or the switch question); true when it
    // may go.
    bool MayLoseAccessCode(const char* format);
    void OnHistory();
    // The receiver of the next run's messages: the window's own, wrapped in a new history
    // reporter (the running one stays while a run goes on).
    UploadReporter& ReporterForNextRun();
    void StartUploadJob();
    void RefuseUploadWhileBusy();
    // Runs the Upload command on a thread of its own while the window shows the count of files
    // found and takes Cancel; its questions come to this thread.
    UploadCommandResult GatherOffThread(UploadCommandInput& state, UploadReporter& owner,
                                        Prompter& prompter, UploadCommandView& view);
    // Null when the command is not gathering: the controls come back.
    void ShowGathering(ScanProgress* progress);
    void StopGathering();

    // Dropped files and folders fill the source boxes.
    void AcceptDrops();
    void HandleDrop(QDropEvent* event);
    void DropPaths(const QStringList& paths);
    void OnLogin();
    // Runs one of the login's requests off the window's thread, with the busy cursor and the
    // Login button disabled; false when the window was closed meanwhile.
    bool AwaitLoginRequest(const std::function<void()>& request);
    void ShowLoginResult(const LoginResult& result);
    void ShowLoginCause(const LoginResult& result);
    void OnSettings();

    // "Clear Sources": offered after a run that sent every file, and done by itself then when the
    // setting asks for it.
    void OnClearSources();
    void UpdateClearSources();
    void OfferClearSources(const RunRecord& record);
    // Whether the address chosen in Settings is still the one given for this session only, so
    // that it is not stored; a different one ends the session's address.
    bool KeepsSessionAddress(const std::string& chosen);

    void FillUploadList(const CUploadJob& job);
    void OnUploadSetup(uint32_t total);
    void OnUploadAddString(uint32_t total, uint32_t index);
    void OnUpdateAccessCode();
    void OnUploadTerminated(uint32_t wParam, uint32_t lParam);
    // The bar and the line under it follow the run's bytes, redrawn a few times a second.
    void ShowRunProgress();
    // The bar ends at the share of files that went; the line keeps the bytes sent.
    void EndRunProgress(uint32_t wParam, uint32_t lParam);
    void ShowFailedPaths(const RunRecord& record);
    void ForgetServiceState();
    static bool IsSameService(const std::string& a, const std::string& b);
    void ApplyServiceChangeAfterRun();
    void ApplyHttp2Setting();

    std::unique_ptr<Ui::CCirroliftDlg> m_ui;
    QIcon m_hIcon;
    // The run's bytes as the worker tells them (through the reporter), shown by m_pProgressTimer.
    RunProgress m_runProgress;
    std::unique_ptr<CWindowReporter> m_pReporter;
    // Records the last run in the history, passing its messages on to m_pReporter.
    std::unique_ptr<HistoryReporter> m_pHistory;
    // The access code on screen was copied (the Copy button, Ctrl+C).
    bool m_bAccessCodeCopied = false;
    // The worker; declared after the job, the shared strings and the reporter so that it is
    // joined before any of them goes away.
    CUploadThread m_hUploadThread;
    QTimer* m_pProgressTimer = nullptr;
    // The Upload command's gathering under way, which Cancel stops; null when none runs.
    ScanProgress* m_pGathering = nullptr;
    bool m_bLoginRequestOut = false;
    bool m_bCloseAfterLogin = false;
    // The service address was changed while a run went on: applied when it ends.
    bool m_bServiceChangedDuringRun = false;
    // The user chose to cancel the running upload to close the window.
    bool m_bCloseAfterUpload = false;
    // The last run sent every file: its sources may go.
    bool m_bSourcesSent = false;
    // The address given for this session only (--service-url); empty when none.
    std::string m_strSessionAccessURL;

    // The controls, named as the handlers know them.
    QListWidget* m_listUpload = nullptr;
    QToolButton* m_btnUpload = nullptr;
    QToolButton* m_btnCancelUpload = nullptr;
    QToolButton* m_btnExit = nullptr;
    QToolButton* m_btnLogin = nullptr;
    QToolButton* m_btnSettings = nullptr;
    QToolButton* m_btnHistory = nullptr;
    QToolButton* m_btnClearSources = nullptr;
    QToolButton* m_btnBrowseFile = nullptr;
    QToolButton* m_btnBrowseDicomDir = nullptr;
    CNewLabel* m_lblStatus = nullptr;
    CNewLabel* m_lblLogin = nullptr;
    CNewLabel* m_lblFolder = nullptr;
    CNewLabel* m_lblFile = nullptr;
    CNewLabel* m_lblDicomDir = nullptr;
    CNewLabel* m_lblStorageOn = nullptr;
    CNewLabel* m_lblExpire = nullptr;
    CNewLabel* m_lblDays = nullptr;
    QProgressBar* m_progress = nullptr;
    CHyperlinkStatic* m_lnkStorage = nullptr;
    CBrowseEdit* m_editFolder = nullptr;
};
