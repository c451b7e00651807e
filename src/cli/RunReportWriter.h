#pragma once

#include <string>

#include "cli/RunReport.h"

struct CliOptions;
struct CliSettings;

// The report of one run while it is gathered, and what the run was asked to write from it: the
// --report file (by default, the report a --resume completes), the document on standard output
// for --json, and the access code for --access-code-file. Each file is private to its owner and
// replaced as a whole (WritePrivateFile).
class RunReportWriter {
public:
    RunReportWriter(const CliOptions& options, const CliSettings& settings, const char* version);

    RunReport& Report() { return m_report; }

    // Whether the files asked for can be made where they go, found before anything is sent (as
    // the log's place is): false with the line that says which cannot, and why.
    bool CanWrite(std::string& error) const;

    // The run has an access code it will use: written to --access-code-file at once, so that a
    // script can hand it on while the files are still going.
    void CodeKnown(const std::string& code);

    // Stamps the end and the status, writes what was asked for, and returns the status the
    // program ends with: kExitReportNotWritten joins it when a file could not be written.
    int Finish(int status);

private:
    bool Write(const std::string& path, const std::string& bytes, const char* what);

    RunReport m_report;
    std::string m_strReportPath;
    std::string m_strCodePath;
    bool m_bJson = false;
    bool m_bWriteFailed = false;
};
