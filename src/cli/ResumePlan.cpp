#include "cli/ResumePlan.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

bool ReadWhole(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    text = bytes.str();
    return in.good() || in.eof();
}

// A file whose size moved since the report was made is not the file the report counted: sending
// it into the same code would mix two versions of a study. One that could not be read then has
// nothing to compare.
bool SameSize(const ReportedFile& file) {
    std::error_code error;
    const uint64_t now = std::filesystem::file_size(file.path, error);
    return !file.size || (!error && now == *file.size);
}

std::string ChangedFiles(const std::vector<ReportedFile>& files) {
    std::string changed;
    for (const ReportedFile& file : files) {
        if (file.outcome != FileOutcome::Sent && !SameSize(file)) {
            changed += changed.empty() ? file.path : ", " + file.path;
        }
    }
    return changed;
}

}  // namespace

bool PlanResume(const std::string& path, const std::string& serviceUrl, bool urlGiven,
                ResumePlan& plan, std::string& error) {
    std::string text;
    if (!ReadWhole(path, text)) {
        error = "cannot read the report " + path;
        return false;
    }
    if (!ParseRunReport(text, plan.previous, error)) {
        error = "not a report to resume: " + path + ": " + error;
        return false;
    }
    if (!urlGiven && plan.previous.serviceUrl != serviceUrl) {
        error = "the report " + path + " was made against " + plan.previous.serviceUrl + ", not " +
                serviceUrl + "; give --service-url to send there anyway";
        return false;
    }
    const std::string changed = ChangedFiles(plan.previous.files);
    if (!changed.empty()) {
        error = "files changed size since the report was made: " + changed;
        return false;
    }
    for (const ReportedFile& file : plan.previous.files) {
        if (file.outcome != FileOutcome::Sent) {
            plan.toSend.push_back(file.path);
        }
    }
    return true;
}

std::vector<ReportedFile> MergeResumed(const std::vector<ReportedFile>& previous,
                                       const std::vector<ReportedFile>& resent) {
    std::vector<ReportedFile> merged;
    size_t next = 0;
    for (const ReportedFile& file : previous) {
        if (file.outcome == FileOutcome::Sent || next >= resent.size()) {
            merged.push_back(file);
        } else {
            merged.push_back(resent[next++]);
        }
    }
    return merged;
}
