/*
 * Gathers a run's report and writes the files and output asked for. The constructor fills in what
 * is known from the options, CanWrite tests the paths before the upload, CodeKnown writes the
 * access code during it, and Finish comes last with the end time and status. Write failures do not
 * stop the run: Write notes them in m_bWriteFailed, so a code file that failed early still counts
 * in the status Finish returns.
 */
#include "cli/RunReportWriter.h"

#include <cstdio>
#include <ctime>

#include "cli/CliExitCodes.h"
#include "cli/CliOptions.h"
#include "cli/CliSettings.h"
#include "cli/CliTexts.h"
#include "protocol/ServiceUrl.h"
#include "support/PrivateFile.h"
#include "support/TimeStamp.h"

namespace {

std::string Now() {
    return UtcIsoTime(std::time(nullptr));
}

ReportSettings SettingsOf(const CliOptions& options, const CliSettings& settings) {
    ReportSettings used;
    used.extension = settings.extension;
    used.recursive = options.recursive;
    used.dicomOnly = options.dicomOnly;
    const TransferSettings transfer = options.Transfer();
    // 0 stands for the automatic mode here; SettingsJson turns it back into the mode's name.
    used.parallel = transfer.mode == TransferMode::Auto ? 0 : transfer.parallel;
    used.retries = transfer.Retries();
    used.stored = settings.used;
    used.resumedFrom = options.resume.value_or(std::string());
    return used;
}

}  // namespace

RunReportWriter::RunReportWriter(const CliOptions& options, const CliSettings& settings,
                                 const char* version) {
    m_report.version = version;
    m_report.settings = SettingsOf(options, settings);
    // Until the worker's record takes its place: a run refused before it still has a report.
    RunRecord& run = m_report.run;
    run.started = Now();
    run.serviceUrl = WithoutUserInfo(settings.serviceUrl);
    run.account = options.account.value_or(std::string());
    run.accessCode = options.accessCode.value_or(std::string());
    // An explicit report path wins over the resumed report's. With neither, the path stays empty
    // and Finish writes no report file.
    m_strReportPath = options.report ? *options.report : options.resume.value_or(std::string());
    m_strCodePath = options.accessCodeFile.value_or(std::string());
    m_bJson = options.json;
}

bool RunReportWriter::CanWrite(std::string& error) const {
    for (const auto& [path, what] : {std::make_pair(&m_strReportPath, "the report"),
                                     std::make_pair(&m_strCodePath, "the access code")}) {
        // Made under its temporary name beside its place, as the real write makes it, and gone
        // again with the object.
        CPrivateFile probe;
        // An empty path means that file was not asked for. The first path that fails ends the
        // check, so error names one file even if both would fail.
        if (!path->empty() && !probe.Create(*path)) {
            char line[1024];
            std::snprintf(line, sizeof line, kCliCannotWriteFormat, kCliProgramName, what,
                          probe.GetErrorText().c_str());
            error = line;
            return false;
        }
    }
    return true;
}

bool RunReportWriter::Write(const std::string& path, const std::string& bytes, const char* what) {
    std::string error;
    if (WritePrivateFile(path, bytes, error)) {
        return true;
    }
    std::fprintf(stderr, kCliNotWrittenFormat, kCliProgramName, what, path.c_str(), error.c_str());
    std::fflush(stderr);
    m_bWriteFailed = true;
    return false;
}

void RunReportWriter::CodeKnown(const std::string& code) {
    // Replaces any code taken from the options, so the report carries the one in use even when no
    // code file was asked for.
    m_report.run.accessCode = code;
    if (!m_strCodePath.empty()) {
        Write(m_strCodePath, code + "\n", "the access code");
    }
}

int RunReportWriter::Finish(int status) {
    m_report.run.ended = Now();
    m_report.exitStatus = status;
    // Written before the final status is worked out, because a failure here is one of the things
    // that status depends on. The file therefore holds the status passed in, while the document on
    // standard output holds the final one.
    if (!m_strReportPath.empty()) {
        Write(m_strReportPath, RunReportJson(m_report), "the report");
    }
    const int final = WinningExitStatus({status, m_bWriteFailed ? kExitReportNotWritten : 0});
    if (m_bJson) {
        // What the program ends with, even when that is the report file's failure.
        m_report.exitStatus = final;
        const std::string document = RunReportJson(m_report);
        // A reader that has gone away changes nothing about the run.
        std::fwrite(document.data(), 1, document.size(), stdout);
        std::fflush(stdout);
    }
    return final;
}
