#pragma once

#include <string>
#include <vector>

#include "cli/RunReport.h"

// What a run resumed from an earlier report does: the files that report does not list as sent,
// to the same destination under the same access code. Files that changed size since the report
// was made, or that are no longer there, are named and left out: the rest still go.
struct ResumePlan {
    RunReport previous;
    std::vector<std::string> toSend;   // in the report's order
    std::vector<size_t> toSendIndex;   // where each of them stands in the report's files
    std::vector<std::string> changed;  // left out: their size moved since the report
    std::vector<std::string> missing;  // left out: moved or deleted since the report

    bool LeftOut() const { return !changed.empty() || !missing.empty(); }
};

// Sorts the report's files that were not sent into those to send and those left out, by what the
// file system says of each now (the rule of every completion, CompletionPlan).
void PlanFiles(ResumePlan& plan);

// Reads the report at path and plans its completion: it must have been made against serviceUrl
// (unless that was given explicitly on the command line, which wins), a user name or password in
// either address left aside. False with the reason in
// error when the report cannot be read or is for another service.
bool PlanResume(const std::string& path, const std::string& serviceUrl, bool urlGiven,
                ResumePlan& plan, std::string& error);

// The files of the resumed report with this run's records in place of those it sent again (in
// toSend's order), and the files left out marked with why.
std::vector<FileRecord> MergeResumed(const ResumePlan& plan, const std::vector<FileRecord>& resent);

// The files the service may list twice once this run is over: those the resumed report named
// already, and those that ended uncertain there and whose registration went again now (the file
// was sent, or is uncertain again), in the report's order.
std::vector<std::string> ResentUncertain(const ResumePlan& plan,
                                         const std::vector<FileRecord>& resent);
