#pragma once

#include <optional>
#include <string>

#include "history/HistoryStore.h"
#include "upload/CompletionPlan.h"

// The terminal's way into the history of runs: the list, and completing one of its runs.

// --history: every run, newest first, as a table on standard output, or as JSON with `json`.
// Returns the exit status.
int PrintHistory(bool json);

// A run of the history and what completing it here sends.
struct HistoryResume {
    HistoryEntry entry;
    CompletionPlan plan;
};

// --resume-run WHICH: the run numbered WHICH in the list, or with "latest" the newest run with
// files not sent, planned for completion against serviceUrl with the account given on the
// command line (none given: the run's own, which the terminal then logs in to). False with the
// reason when there is no such run or the history cannot be read; a refused plan is the
// caller's to tell.
bool FindHistoryResume(const std::string& which, const std::string& serviceUrl,
                       const std::optional<std::string>& account, HistoryResume& resume,
                       std::string& error);
