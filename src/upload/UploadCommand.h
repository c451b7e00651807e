#pragma once

#include <memory>
#include <string>
#include <vector>

#include "scan/FolderScan.h"
#include "upload/UploadJob.h"
#include "upload/UploadSummary.h"

class CUploadStrings;
class Prompter;
class UploadReporter;

// What the Upload command reads from the front end at the moment Upload is pressed: the main
// window's members, or what the command line was given. The folder options come from the base;
// a folder scan with an empty extension writes "*" back into m_strExtension, and the window keeps
// it (it shows in the box after the next completed upload).
struct UploadCommandInput : ScanOptions {
    // The three source boxes' texts as they stand; nothing is trimmed or checked.
    std::string m_strFolder;
    std::string m_strFile;
    std::string m_strDicomDir;
    // Further files and folders after the boxes' ones, in this order: the command line may name
    // several; the window leaves both empty.
    std::vector<std::string> m_moreFiles;
    std::vector<std::string> m_moreFolders;
    // The expiry box's text (a vCD's days, or empty for none), sent as "nExpire" with a vCD's
    // files; an account's files never expire.
    std::string m_strExpire;
    // The "vCD" radio button is checked; otherwise the destination is the account.
    bool m_bVcdChecked = true;
    bool m_bLoggedIn = false;
    std::string m_strUserName;   // the logged-in user
    std::string m_strAccessURL;  // the configured service address
    // Required: the window's access code and real address with their lock (the same object its
    // LoginSession is given). The job points at it, so it must outlive every worker.
    CUploadStrings* m_pUploadStrings = nullptr;
    // An upload worker is running (the window's m_hUploadThread is set).
    bool m_bUploadRunning = false;
    // Build the summary of what will be sent (reading every file's header) and ask the person
    // through the view before anything goes; the DICOMDIR's own patient question is then not
    // asked, since the summary lists its patients among the rest.
    bool m_bShowSummary = false;
    // Optional: counts the files as they are gathered, for a front end that shows the count
    // while the command runs on another thread, and lets it stop the gathering (Cancel).
    ScanProgress* m_pProgress = nullptr;
};

// Why the command did not start an upload.
enum class UploadRefusal {
    None,              // the job is ready: list its files and start the worker
    UploadRunning,     // "Please wait till previous Virtual CD is uploaded"
    NoSource,          // "Specify either source folder or file"
    NotLoggedIn,       // "You have to login to Halcyra first"
    BadExpiry,         // "Enter 1 to 99 days, or leave it empty."
    DicomDirDeclined,  // the user said No to the DICOMDIR's patients and nothing else was found
    SummaryDeclined,   // the person said No to the summary: nothing is sent from any source
    NoFiles,           // "No files found"
    Cancelled,         // the person stopped the gathering: nothing is sent, no box is shown
};

struct UploadCommandResult {
    UploadRefusal refusal = UploadRefusal::None;
    // The status line's text once the command returns: "Starting...", or the refusal's text.
    std::string strStatus;
    // The new job, whenever the command got as far as making one (also for NoFiles, when it is
    // empty). The front end frees its previous job and keeps this one in its place; it must stay
    // alive and untouched while its worker runs.
    std::unique_ptr<CUploadJob> job;
    // Paths the folder scan met but could not read, with the reason, in the order met. Nothing
    // under them was considered, so a front end reports them and a run that skipped any is not a
    // full success, whatever its files did.
    std::vector<SkippedPath> skipped;
    // One flag per file of the job: true when the folder scan's listing showed it as a regular
    // file, so that a preview need not open it to tell whether it would fail at once.
    std::vector<bool> listedRegular;
    // What will be sent, when the input asked for it and files were found.
    bool bHasSummary = false;
    UploadSummary summary;

    bool Ready() const { return refusal == UploadRefusal::None; }
};

// What the command takes off the front end's screen as it goes, before it asks the person about
// a DICOMDIR's patients or says that no file was found, so that no box stands beside the list or
// the code of an earlier run. A refusal before a new job is made clears nothing. The command line
// shows neither and keeps the defaults.
class UploadCommandView {
public:
    virtual ~UploadCommandView() = default;
    // A vCD upload has emptied the access code (in the shared strings): the box showing it
    // empties too, even when a later step refuses.
    virtual void ClearAccessCode() {}
    // A new job was made: the upload list of the previous one empties.
    virtual void ClearUploadList() {}
    // Shows what will be sent and asks whether to send it; No sends nothing. Asked only when
    // the input wants the summary.
    virtual bool ConfirmSummary(const UploadSummary& summary) {
        (void)summary;
        return true;
    }
};

// Some source is named: a box's text, or a further file or folder.
bool HasSource(const UploadCommandInput& state);

// The Upload command, shared by the window and the command line. Checks the state, tells the
// person of every refusal through the prompter (a box with OK) and fills a new job's file list:
// the file text as typed, then the folder's files, then the DICOMDIR's files after the person
// confirmed its patients (duplicates stay); the further files and folders follow the box's file
// and folder. owner receives the job's notifications. A front end
// shows "Starting..." while this runs; when the result is Ready() it shows job->m_files in the
// upload list, starts the worker (CUploadThread) and disables Upload and Exit.
UploadCommandResult RunUploadCommand(UploadCommandInput& state, UploadReporter& owner,
                                     Prompter& prompter, UploadCommandView& view);
// The same for a front end without a list or a code box to clear.
UploadCommandResult RunUploadCommand(UploadCommandInput& state, UploadReporter& owner,
                                     Prompter& prompter);
