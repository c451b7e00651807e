/*
 * Opens the run history and turns a run record into the short texts a list shows. The text
 * functions read only the record they are given, so they need no open store.
 */
#include "history/UserHistory.h"

#include <cstdio>

#include "history/HistoryTexts.h"
#include "support/DataFolder.h"

bool OpenUserHistory(CHistoryStore& store, const HistorySettings& settings, std::string& error,
                     const std::string& folder) {
    const std::string place = folder.empty() ? UserDataFolder() : folder;
    if (place.empty()) {
        error = kTextHistoryNoFolder;
        return false;
    }
    // The && fixes the order: old entries are deleted only once the store is open, and a failed
    // prune makes the whole call fail.
    return store.Open(place, error) &&
           store.Prune(ClampHistoryDays(settings.days), std::time(nullptr), error);
}

std::string HistoryDestination(const RunRecord& run) {
    return run.account.empty() ? kTextHistoryVcd : run.account;
}

std::string HistorySentOfTotal(const RunRecord& run) {
    char text[64];
    std::snprintf(text, sizeof text, kFormatHistorySentOf, run.Count(FileOutcome::Sent),
                  static_cast<unsigned>(run.files.size()));
    return text;
}

std::string HistoryEndText(const RunRecord& run) {
    if (run.end == RunEnd::NotStarted) {
        return kTextHistoryRunning;
    }
    // A setup failure without a recorded text falls through to the bare name of the end.
    if (run.end == RunEnd::SetupFailed && !run.setupFailure.empty()) {
        return std::string(RunEndName(run.end)) + ": " + run.setupFailure;
    }
    return RunEndName(run.end);
}

bool HistoryHasUnsent(const RunRecord& run) {
    return run.Count(FileOutcome::Sent) < run.files.size();
}
