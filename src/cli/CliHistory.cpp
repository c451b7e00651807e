/*
 * Prints the stored runs as a table or JSON, and finds one run to complete. Both ways in,
 * PrintHistory and FindHistoryResume, load all entries through ReadHistory, so an absent history
 * is an empty list to them and not an error. PrintHistory reports its own errors on standard
 * error; FindHistoryResume hands the reason back to its caller.
 */
#include "cli/CliHistory.h"

#include <cstdio>
#include <nlohmann/json.hpp>
#include <vector>

#include "cli/CliExitCodes.h"
#include "cli/CliTexts.h"
#include "history/HistorySettings.h"
#include "history/HistoryTexts.h"
#include "history/UserHistory.h"
#include "support/DataFolder.h"
#include "support/FileSystem.h"
#include "support/TextRules.h"

using nlohmann::ordered_json;

namespace {

// The history as it is; an absent one is empty, and listing it makes nothing on disk.
bool ReadHistory(std::vector<HistoryEntry>& entries, std::string& error) {
    const std::string folder = UserDataFolder();
    if (folder.empty() || !PathExists(folder + kPathSeparator + CHistoryStore::kFileName)) {
        entries.clear();
        return true;
    }
    CHistoryStore store;
    // Listing is tried only after a successful open, so the error is from whichever step failed
    // first.
    return OpenUserHistory(store, LoadHistorySettings(), error) && store.List(entries, error);
}

// The keys keep the order in which they are set here. An empty account marks a vCD run, which
// carries its access code instead; setupFailure appears only for a run that ended that way.
ordered_json EntryJson(const HistoryEntry& entry) {
    const RunRecord& run = entry.record;
    ordered_json doc;
    doc["id"] = entry.id;
    doc["started"] = run.started;
    doc["ended"] = run.ended;
    doc["service"] = run.serviceUrl;
    doc["destination"] = run.account.empty()
                             ? ordered_json{{"type", "vcd"}, {"accessCode", run.accessCode}}
                             : ordered_json{{"type", "account"}, {"account", run.account}};
    doc["end"] = RunEndName(run.end);
    if (run.end == RunEnd::SetupFailed) {
        doc["setupFailure"] = run.setupFailure;
    }
    doc["sent"] = run.Count(FileOutcome::Sent);
    doc["total"] = run.files.size();
    doc["files"] = ordered_json::array();
    for (const FileRecord& file : run.files) {
        // A size that was not recorded is written as null, which a reader can tell from an empty
        // file's 0.
        doc["files"].push_back({{"path", file.path},
                                {"size", file.size ? ordered_json(*file.size) : nullptr},
                                {"outcome", FileOutcomeName(file.outcome)},
                                {"reason", file.reason}});
    }
    return doc;
}

void PrintJson(const std::vector<HistoryEntry>& entries) {
    ordered_json doc = ordered_json::array();
    for (const HistoryEntry& entry : entries) {
        doc.push_back(EntryJson(entry));
    }
    // A path may hold bytes that are not valid UTF-8. The replace handler writes a replacement
    // character for them, where the default one would throw and lose the whole list.
    const std::string text =
        doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    std::fputs(text.c_str(), stdout);
}

// One line per run; a code or name from the file is shown escaped, as any outside text.
void PrintTable(const std::vector<HistoryEntry>& entries) {
    if (entries.empty()) {
        std::printf("%s\n", kTextHistoryEmpty);
        return;
    }
    std::printf(kCliHistoryRowFormat, "ID", "STARTED", "DESTINATION", "ACCESS CODE", "SENT", "END");
    for (const HistoryEntry& entry : entries) {
        const RunRecord& run = entry.record;
        std::printf(kCliHistoryRowFormat, std::to_string(entry.id).c_str(),
                    EscapeControlChars(run.started).c_str(),
                    EscapeControlChars(HistoryDestination(run)).c_str(),
                    EscapeControlChars(run.accessCode.empty() ? "-" : run.accessCode).c_str(),
                    HistorySentOfTotal(run).c_str(),
                    EscapeControlChars(HistoryEndText(run)).c_str());
    }
}

// A run number as --history shows it; false for anything else.
bool ParseRunNumber(const std::string& text, std::int64_t& id) {
    // Eighteen digits always fit in 64 signed bits, so stoll cannot overflow. Signs and blanks are
    // refused here, and "0" by the test below.
    if (text.empty() || text.size() > 18 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    id = std::stoll(text);
    return id > 0;
}

}  // namespace

int PrintHistory(bool json) {
    std::vector<HistoryEntry> entries;
    std::string error;
    if (!ReadHistory(entries, error)) {
        // The reason goes to standard error, so a script reading the JSON from standard output
        // never gets it mixed in.
        std::fprintf(stderr, "%s: %s%s\n", kCliProgramName, kTextHistoryNotRead, error.c_str());
        return kExitSomeFailed;
    }
    if (json) {
        PrintJson(entries);
    } else {
        PrintTable(entries);
    }
    // Output is buffered, so a full disk or a closed pipe may show only at the flush; the list
    // then does not count as printed.
    return std::fflush(stdout) == 0 ? kExitAllSent : kExitSomeFailed;
}

bool FindHistoryResume(const std::string& which, const std::string& serviceUrl,
                       const std::optional<std::string>& account, HistoryResume& resume,
                       std::string& error) {
    std::int64_t id = 0;
    // With "latest" the number is not parsed and id stays 0, unused by the search below.
    const bool latest = which == kCliLatestRun;
    if (!latest && !ParseRunNumber(which, id)) {
        error = kCliBadRunNumber + which;
        return false;
    }
    std::vector<HistoryEntry> entries;
    if (!ReadHistory(entries, error)) {
        error = kTextHistoryNotRead + error;
        return false;
    }
    // The first match wins, so "latest" depends on the entries coming newest first. The resume
    // argument is written only on a match and is untouched when the function fails.
    for (const HistoryEntry& entry : entries) {
        if (latest ? HistoryHasUnsent(entry.record) : entry.id == id) {
            resume.entry = entry;
            // An account given on the command line replaces the run's own even when it is empty;
            // only an absent one falls back to the record.
            const CompletionTarget target{serviceUrl, account.value_or(entry.record.account)};
            resume.plan = PlanCompletion(entry.record, target);
            return true;
        }
    }
    error = latest ? kCliNoUnsentRun : kCliNoSuchRun + which;
    return false;
}
