#pragma once

#include <string>

#include "history/HistorySettings.h"
#include "history/HistoryStore.h"

// Opens the person's history in the program's data folder (or in `folder` when one is given)
// and deletes what is older than the days setting. False with the reason when the store cannot
// be used; the caller says so once and carries on without it.
bool OpenUserHistory(CHistoryStore& store, const HistorySettings& settings, std::string& error,
                     const std::string& folder = std::string());

// How an entry reads in a list: "vCD" or the account's name; "sent of total"; how it ended, a
// run that never recorded its end reading as running or interrupted.
std::string HistoryDestination(const RunRecord& run);
std::string HistorySentOfTotal(const RunRecord& run);
std::string HistoryEndText(const RunRecord& run);
// True when some file of the run did not go.
bool HistoryHasUnsent(const RunRecord& run);
