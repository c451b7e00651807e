#pragma once

#include <string>
#include <vector>

#include "cli/CliSettings.h"
#include "upload/RunRecord.h"

// The values a run was made with, so that its report says what it did.
struct ReportSettings {
    std::string extension;
    bool recursive = false;
    bool dicomOnly = false;
    int parallel = 0;  // files in flight; 0: found while they went ("auto")
    int retries = 0;
    std::vector<SettingUsed> stored;  // taken from the stored settings
    std::string resumedFrom;          // the report this run completed, if any
};

// The report of one run of cirrolift-upload, written as JSON by --report and --json and read
// back by --resume: the run's record with what the program adds. It never holds the password,
// nor a user name or password from the service address.
struct RunReport {
    std::string version;
    int exitStatus = 0;
    ReportSettings settings;
    RunRecord run;
    // Files that ended uncertain in a run this one completes (or one before it) and that went
    // to the service again: it may list them twice.
    std::vector<std::string> resentUncertain;
};

// The document, indented, with totals; every text is kept as valid UTF-8 (a byte that is not is
// replaced) so that any reader can parse what was written.
std::string RunReportJson(const RunReport& report);

// Reads a document RunReportJson wrote, in this format or the one before: the service,
// destination, access code and files are required. False with the reason in error otherwise.
bool ParseRunReport(const std::string& text, RunReport& report, std::string& error);
