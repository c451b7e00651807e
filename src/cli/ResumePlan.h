#pragma once

#include <string>
#include <vector>

#include "cli/RunReport.h"

// What a run resumed from an earlier report does: the files that report does not list as sent,
// to the same destination under the same access code.
struct ResumePlan {
    RunReport previous;
    std::vector<std::string> toSend;  // in the report's order
};

// Reads the report at path and checks that it can be completed: it was made against
// serviceUrl (unless that was given explicitly on the command line, which wins), and none of
// the files still to send has changed size since. False with the reason in error.
bool PlanResume(const std::string& path, const std::string& serviceUrl, bool urlGiven,
                ResumePlan& plan, std::string& error);

// The files of the resumed report with this run's results in place of those it sent again.
std::vector<ReportedFile> MergeResumed(const std::vector<ReportedFile>& previous,
                                       const std::vector<ReportedFile>& resent);
