#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "upload/RunRecord.h"

// Completing a run: sending, under the same code and to the same place, the files an earlier run
// did not send. One rule for every way back to a run (the window's history, the terminal's
// history and its report files), so that they never disagree on what goes.

// Where a completion would go now.
struct CompletionTarget {
    std::string serviceUrl;       // the service address configured now
    std::string loggedInAccount;  // the account logged in now; empty when none is
};

enum class CompletionRefusal {
    None,
    OtherService,  // the run went to another service address
    LoginNeeded,   // an account run, and nobody is logged in
    OtherAccount,  // an account run, and another account is logged in
};

struct CompletionPlan {
    CompletionRefusal refusal = CompletionRefusal::None;
    std::string refusalText;  // what to tell the person when refused
    // The files to send, as indexes into the run's files, in its order.
    std::vector<std::size_t> toSend;
    // Files not sent then whose size moved since: another version of the file, which must not
    // join the study under its code. Named to the person and left out.
    std::vector<std::string> changed;
    // Files not sent then that are no longer there (moved or deleted). Named and left out.
    std::vector<std::string> missing;

    bool Refused() const { return refusal != CompletionRefusal::None; }
    // The paths of the files to send.
    std::vector<std::string> PathsToSend(const RunRecord& run) const;
};

// The plan for completing `run` at `target`. Sent files are never sent again; a file whose size
// could not be read when the run began has nothing to compare and goes if it is there now.
CompletionPlan PlanCompletion(const RunRecord& run, const CompletionTarget& target);

// True when both addresses lead to the same endpoints: the same scheme, host (in any case),
// port (the default one spelled or not) and path, a user name or password in either ignored.
bool SameServiceAddress(const std::string& a, const std::string& b);

// "changed since: A, B" and "missing: C" lines for the person, one per kind that has files;
// empty when none was left out.
std::string LeftOutText(const CompletionPlan& plan);
