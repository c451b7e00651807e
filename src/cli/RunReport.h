#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/CliSettings.h"
#include "upload/RunRecord.h"

struct ReportedFile {
    std::string path;              // as listed for the upload
    std::optional<uint64_t> size;  // on disk as the run began; unset when it could not be read
    FileOutcome outcome = FileOutcome::NotStarted;  // skipped: never started (cancel, give-up)
    std::string reason;                          // why not sent
    int tries = 0;                               // requests made for it, retries counted
    double seconds = 0;
};

// The values a run was made with, so that its report says what it did.
struct ReportSettings {
    std::string extension;
    bool recursive = false;
    bool dicomOnly = false;
    int parallel = 0;
    int retries = 0;
    std::vector<SettingUsed> stored;  // taken from the stored settings
    std::string resumedFrom;          // the report this run completed, if any
};

// The record of one run of cirrolift-upload, written as JSON by --report and --json and read
// back by --resume. It never holds the password.
struct RunReport {
    std::string version;
    std::string started;  // UTC, ISO 8601
    std::string ended;
    std::string serviceUrl;
    std::string realAddress;
    std::string account;  // the account's user name; empty for a vCD
    std::string accessCode;
    std::string end;  // "completed", "cancelled", "stopped answering", or "failed: TEXT"
    int exitStatus = 0;
    ReportSettings settings;
    std::vector<ReportedFile> files;
    std::vector<UnreadablePath> unreadable;
};

// The document, indented, with totals; every text is kept as valid UTF-8 (a byte that is not is
// replaced) so that any reader can parse what was written.
std::string RunReportJson(const RunReport& report);

// Reads a document RunReportJson wrote: the service, destination, access code and files are
// required. False with the reason in error otherwise.
bool ParseRunReport(const std::string& text, RunReport& report, std::string& error);
