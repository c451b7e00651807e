#pragma once

#include <optional>
#include <string>
#include <vector>

#include "upload/TransferSettings.h"

// What the command line was given. Values that fall back on stored settings stay unset here.
struct CliOptions {
    std::optional<std::string> serviceUrl;
    // Sources in the order given: --folder and --file may be repeated, and every argument that
    // is not an option lands in `sources` until SortSources tells folders, files and a
    // DICOMDIR apart by what they are.
    std::vector<std::string> folders;
    std::vector<std::string> files;
    std::vector<std::string> sources;
    std::string dicomDir;
    bool recursive = false;
    std::optional<std::string> extension;
    bool dicomOnly = false;
    bool yes = false;
    std::optional<std::string> account;
    int expire = 0;  // days a vCD's files stay (1 to 99); 0: not given, they never expire
    std::optional<std::string> accessCode;      // send into this existing code
    std::optional<std::string> accessCodeFile;  // write the code here as soon as it is known
    std::optional<std::string> resume;          // a previous run's report
    std::optional<std::string> resumeRun;       // a run of the history, or "latest"
    bool history = false;                       // list the history and exit
    bool noHistory = false;                     // keep nothing of this run in the history
    std::optional<std::string> report;          // write this run's report here
    bool json = false;                          // the report on standard output
    bool noSettings = false;                    // ignore the stored settings
    bool dryRun = false;
    bool summary = false;  // a dry run prints the summary of what would be sent
    bool quiet = false;
    int verbose = 0;  // how many times -v was given
    std::optional<std::string> logFile;
    std::optional<std::string> caFile;  // certificate authorities to trust, as PEM
    bool http11 = false;                // HTTP/1.1 only, never HTTP/2
    // Files in flight at once (0: found while the files go, "--parallel auto", the default), and
    // further tries of a request that met a passing fault, as given.
    int parallel = 0;
    int retries = TransferSettings::ForTerminal().Retries();
    bool help = false;
    bool version = false;

    // The terminal's transfer settings with the values given.
    TransferSettings Transfer() const;
};

// Reads argv[1..] GNU style: short options may be bundled, long ones take their value after "="
// or as the next argument and may be shortened while unambiguous, options and sources may be
// mixed, and "--" ends the options. False with a reason in error for an unknown option, a missing
// or unwanted value, a number out of its range, a single-valued option given twice, or options
// that cannot go together.
bool ParseCliOptions(int argc, const char* const* argv, CliOptions& options, std::string& error);

// Moves the positional sources into their places: a path whose name is DICOMDIR (in any case) is
// the DICOMDIR, an existing folder is a folder, anything else a file (which then fails with its
// own reason). False with a reason when a second DICOMDIR is named.
bool SortSources(CliOptions& options, std::string& error);

// A file, folder or DICOMDIR named on the command line that is not there is a mistake in the
// call, said before anything is sent rather than found by the run as a file it cannot read.
// False with a reason naming the first such path. (A link to nothing is there: the run says
// why it cannot be read.)
bool CheckSourcesExist(const CliOptions& options, std::string& error);
