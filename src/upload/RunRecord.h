#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cloud/CauseKind.h"

// One record of a run, filled by the worker as it goes and read by every front end: the window's
// list and end box, the terminal's text, the JSON report and the history of runs.

// How one file of the run ended.
enum class FileOutcome {
    Sent,        // both its requests went through and the service accepted them
    Failed,      // a request failed for good; FileRecord::reason says why
    NotStarted,  // the run ended before the file's turn ("skipped" in the report)
    Uncertain,   // the service may have it: the answer to its last request was lost
};
// The spelling in the report and the history: "sent", "failed", "skipped", "uncertain".
const char* FileOutcomeName(FileOutcome outcome);
// The outcome spelled `name`; false, leaving `outcome` alone, for any other text.
bool FileOutcomeFromName(const std::string& name, FileOutcome& outcome);

// How the run as a whole ended.
enum class RunEnd {
    NotStarted,        // it has not ended (yet), or never began
    Completed,         // every file was tried
    Cancelled,         // the person asked it to stop
    StoppedAnswering,  // files in a row found the service unreachable, and the run gave up
    SetupFailed,       // it failed before its first file; RunRecord::setupFailure says why
};
// "not started", "completed", "cancelled", "stopped answering", "failed".
const char* RunEndName(RunEnd end);
bool RunEndFromName(const std::string& name, RunEnd& end);

struct FileRecord {
    std::string path;              // as listed for the upload
    std::optional<uint64_t> size;  // on disk when the run began; unset when unreadable
    uint64_t bytesSent = 0;        // of the file's own bytes
    FileOutcome outcome = FileOutcome::NotStarted;
    std::string reason;  // why not sent
    int tries = 0;       // requests that left for it, retries counted
    double seconds = 0;  // from its start to its end
};

// A path the folder scan met but could not read; nothing under it was considered.
struct UnreadablePath {
    std::string path;
    std::string reason;
};

struct RunRecord {
    std::string started, ended;  // UTC, ISO 8601 ("2026-12-15T13:36:10Z")
    std::string serviceUrl;      // as configured, never with a user name or password
    std::string realAddress;
    std::string account;     // the account's user name; empty for a vCD
    std::string accessCode;  // empty until known
    int expireDays = -1;     // -1: no expiry
    RunEnd end = RunEnd::NotStarted;
    std::string setupFailure;                     // the cause, when end == SetupFailed
    CauseKind setupCauseKind = CauseKind::Other;  // what the person may try about that cause
    std::vector<FileRecord> files;                // in upload order
    std::vector<UnreadablePath> unreadable;

    // Files with that outcome.
    uint32_t Count(FileOutcome outcome) const;
    // Every file was sent and no path was unreadable.
    bool AllSent() const;
};

// Gives each file the run never reached the reason its end tells (cancelled, the service stopped
// answering, or the cause of a failure before the first file), so that every reader of the
// record can say why it did not go. A completed run reached every file and changes nothing.
void GiveUnstartedTheirReason(RunRecord& record);

// A record of `paths`, every file not started, its size as the file system gives it now.
std::vector<FileRecord> RecordsOf(const std::vector<std::string>& paths);
