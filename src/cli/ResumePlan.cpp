/*
 * Turns an earlier report into the work of a resumed run, then folds that run's results back into
 * the report's file list. PlanResume reads and parses the report, compares its service address and
 * lets PlanFiles sort the files. After the upload, MergeResumed and ResentUncertain combine the
 * plan with the new records. Both pair them by position: record k belongs to the report's file
 * toSendIndex[k], so the records must come in toSend's order.
 */
#include "cli/ResumePlan.h"

#include "cli/CliTexts.h"
#include "protocol/ServiceUrl.h"
#include "support/FileSystem.h"
#include "upload/CompletionPlan.h"

namespace {

// The whole of a regular file: a folder or a pipe given as the report is not one.
bool ReadWhole(const std::string& path, std::string& text) {
    CReadFile file(path);
    FileKind kind = FileKind::Other;
    uint64_t size = 0;
    if (!file.IsOpen() || !file.Measure(kind, size) || kind != FileKind::Regular) {
        return false;
    }
    char buffer[65536];
    // Each read starts where the earlier ones ended, and only a count of 0 means the end. With
    // full reads, 100000 bytes come as 65536, then 34464, then 0. A failed read may leave part of
    // the report in text.
    for (uint64_t offset = 0;;) {
        const long long count = file.ReadAt(buffer, sizeof buffer, offset);
        if (count < 0) {
            return false;
        }
        if (count == 0) {
            return true;
        }
        text.append(buffer, static_cast<size_t>(count));
        offset += static_cast<uint64_t>(count);
    }
}

bool Contains(const std::vector<std::string>& paths, const std::string& path) {
    for (const std::string& listed : paths) {
        if (listed == path) {
            return true;
        }
    }
    return false;
}

}  // namespace

// The rule every completion follows; the destination was checked by the caller.
void PlanFiles(ResumePlan& plan) {
    const RunRecord& run = plan.previous.run;
    // The destination handed over is the report's own, so a service address given on the command
    // line plays no part in this sorting.
    const CompletionPlan completion = PlanCompletion(run, {run.serviceUrl, run.account});
    plan.toSendIndex = completion.toSend;
    plan.toSend = completion.PathsToSend(run);
    plan.changed = completion.changed;
    plan.missing = completion.missing;
}

bool PlanResume(const std::string& path, const std::string& serviceUrl, bool urlGiven,
                ResumePlan& plan, std::string& error) {
    std::string text;
    if (!ReadWhole(path, text)) {
        error = "cannot read the report " + path;
        return false;
    }
    if (!ParseRunReport(text, plan.previous, error)) {
        // The right-hand side still reads the parser's message from error before the assignment
        // replaces it.
        error = "not a report to resume: " + path + ": " + error;
        return false;
    }
    const std::string& reported = plan.previous.run.serviceUrl;
    if (!urlGiven && !SameServiceAddress(reported, serviceUrl)) {
        error = "the report " + path + " was made against " + reported + ", not " +
                WithoutUserInfo(serviceUrl) + "; give --service-url to send there anyway";
        return false;
    }
    PlanFiles(plan);
    return true;
}

std::vector<std::string> ResentUncertain(const ResumePlan& plan,
                                         const std::vector<FileRecord>& resent) {
    std::vector<std::string> named = plan.previous.resentUncertain;
    // Bounded by both lists: a run that gave fewer records than planned leaves the remaining files
    // out of account.
    for (size_t k = 0; k < plan.toSendIndex.size() && k < resent.size(); ++k) {
        const FileRecord& before = plan.previous.run.files[plan.toSendIndex[k]];
        // A second try that failed or never started does not count as registered again, so it adds
        // no name.
        const bool registeredAgain =
            resent[k].outcome == FileOutcome::Sent || resent[k].outcome == FileOutcome::Uncertain;
        if (before.outcome == FileOutcome::Uncertain && registeredAgain &&
            !Contains(named, before.path)) {
            named.push_back(before.path);
        }
    }
    return named;
}

std::vector<FileRecord> MergeResumed(const ResumePlan& plan,
                                     const std::vector<FileRecord>& resent) {
    std::vector<FileRecord> merged = plan.previous.run.files;
    std::vector<bool> sentAgain(merged.size(), false);
    for (size_t k = 0; k < plan.toSendIndex.size() && k < resent.size(); ++k) {
        merged[plan.toSendIndex[k]] = resent[k];
        sentAgain[plan.toSendIndex[k]] = true;
    }
    for (size_t i = 0; i < merged.size(); ++i) {
        FileRecord& file = merged[i];
        // Files with a new record, and those sent in the earlier run, stand as they are. A file
        // that was neither sent again nor left out also keeps its old outcome and reason.
        if (sentAgain[i] || file.outcome == FileOutcome::Sent) {
            continue;
        }
        // Left out: it keeps the size the report counted, so that a later resume compares with
        // the same figure.
        const bool changed = Contains(plan.changed, file.path);
        const bool missing = Contains(plan.missing, file.path);
        if (changed || missing) {
            file.outcome = FileOutcome::NotStarted;
            file.reason = changed ? kCliChangedSinceReport : kCliMissingSinceReport;
            file.bytesSent = 0;
            file.tries = 0;
            file.seconds = 0;
        }
    }
    return merged;
}
