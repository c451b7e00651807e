/*
 * Converts a RunReport to its JSON document and back. Document assembles the current format from
 * the pieces the helpers build, and ReadDocument checks the tool and format before it fills in the
 * record. The reading helpers throw on anything they cannot accept, and ParseRunReport turns that
 * into false with a message. Member names are spelled out separately for writing and reading, so a
 * renamed one must change on both sides. Settings and totals are written for the reader of the
 * report and are not read back.
 */
#include "cli/RunReport.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "protocol/ServiceUrl.h"
#include "upload/TransferSettings.h"

using nlohmann::json;
using nlohmann::ordered_json;

namespace {

constexpr const char* kTool = "cirrolift-upload";
// 2: files may be "uncertain" and carry "bytesSent"; a setup failure's cause has a field of its
// own beside "end": "failed". Format 1 wrote the cause into the end ("failed: CAUSE").
constexpr int kFormat = 2;
// Reading format 1 rests on the branches for format < 2 in OutcomeNamed, FileFrom and ReadEnd;
// they must stay as long as this is 1.
constexpr int kOldestFormat = 1;
constexpr const char* kFormat1FailedPrefix = "failed: ";

ordered_json FileJson(const FileRecord& file) {
    ordered_json entry;
    entry["path"] = file.path;
    // An unknown size is written as null, not left out: FileFrom requires the member to be there,
    // and 0 would mean an empty file.
    entry["size"] = file.size ? json(*file.size) : json(nullptr);
    entry["outcome"] = FileOutcomeName(file.outcome);
    if (!file.reason.empty()) {
        entry["reason"] = file.reason;
    }
    entry["bytesSent"] = file.bytesSent;
    entry["tries"] = file.tries;
    entry["seconds"] = file.seconds;
    return entry;
}

ordered_json SettingsJson(const ReportSettings& settings) {
    // Made an object at once, because a new json value is null and would be written so when no
    // stored setting was used.
    ordered_json stored = ordered_json::object();
    for (const SettingUsed& setting : settings.stored) {
        stored[setting.name] = setting.value;
    }
    ordered_json entry;
    entry["extension"] = settings.extension;
    entry["recursive"] = settings.recursive;
    entry["dicomOnly"] = settings.dicomOnly;
    // The member holds a number when the count was fixed, and the mode's name when parallel is 0.
    if (settings.parallel > 0) {
        entry["parallel"] = settings.parallel;
    } else {
        entry["parallel"] = TransferSettings::ModeName(TransferMode::Auto);
    }
    entry["retries"] = settings.retries;
    entry["fromStoredSettings"] = stored;
    if (!settings.resumedFrom.empty()) {
        entry["resumedFrom"] = settings.resumedFrom;
    }
    return entry;
}

// Counts bytes by whole files sent: with one file of 700 bytes sent and another failed after 300
// of 500, the total is 700. A sent file of unknown size adds 0. Unreadable paths have a count of
// their own and are not part of "files".
ordered_json TotalsJson(const RunRecord& run) {
    uint64_t bytesSent = 0;
    for (const FileRecord& file : run.files) {
        if (file.outcome == FileOutcome::Sent) {
            bytesSent += file.size.value_or(0);
        }
    }
    ordered_json totals;
    totals["files"] = run.files.size();
    totals["sent"] = run.Count(FileOutcome::Sent);
    totals["failed"] = run.Count(FileOutcome::Failed);
    totals["skipped"] = run.Count(FileOutcome::NotStarted);
    totals["uncertain"] = run.Count(FileOutcome::Uncertain);
    totals["unreadable"] = run.unreadable.size();
    totals["bytesSent"] = bytesSent;
    return totals;
}

ordered_json Document(const RunReport& report) {
    const RunRecord& run = report.run;
    ordered_json doc;
    doc["tool"] = kTool;
    doc["format"] = kFormat;
    doc["version"] = report.version;
    doc["started"] = run.started;
    doc["ended"] = run.ended;
    // Stripped here too: whatever filled the record, no password reaches a file.
    doc["service"] = {{"url", WithoutUserInfo(run.serviceUrl)},
                      {"realAddress", WithoutUserInfo(run.realAddress)}};
    doc["destination"] = run.account.empty()
                             ? ordered_json{{"type", "vcd"}}
                             : ordered_json{{"type", "account"}, {"account", run.account}};
    doc["accessCode"] = run.accessCode;
    doc["expireDays"] = run.expireDays;
    doc["end"] = RunEndName(run.end);
    if (run.end == RunEnd::SetupFailed) {
        doc["failure"] = run.setupFailure;
    }
    doc["exitStatus"] = report.exitStatus;
    doc["settings"] = SettingsJson(report.settings);
    doc["totals"] = TotalsJson(run);
    // Without this a run with no files would show null instead of an empty list.
    doc["files"] = ordered_json::array();
    for (const FileRecord& file : run.files) {
        doc["files"].push_back(FileJson(file));
    }
    doc["unreadable"] = ordered_json::array();
    for (const UnreadablePath& path : run.unreadable) {
        doc["unreadable"].push_back({{"path", path.path}, {"reason", path.reason}});
    }
    doc["resentUncertain"] = report.resentUncertain;
    return doc;
}

// An outcome that is not known refuses the whole report, since a resume could not tell whether to
// send the file. "uncertain" came with format 2, so in a format 1 report it is unknown too.
FileOutcome OutcomeNamed(const std::string& name, int format) {
    FileOutcome outcome = FileOutcome::Failed;
    if (!FileOutcomeFromName(name, outcome) || (format < 2 && outcome == FileOutcome::Uncertain)) {
        throw std::invalid_argument("unknown outcome \"" + name + "\"");
    }
    return outcome;
}

FileRecord FileFrom(const json& entry, int format) {
    FileRecord file;
    file.path = entry.at("path").get<std::string>();
    if (!entry.at("size").is_null()) {
        file.size = entry.at("size").get<uint64_t>();
    }
    file.outcome = OutcomeNamed(entry.at("outcome").get<std::string>(), format);
    file.reason = entry.value("reason", "");
    file.bytesSent = entry.value("bytesSent", uint64_t{0});
    // Format 1 has no "bytesSent", so a sent file is taken to have gone whole: a size of 700 gives
    // 700, an unknown size 0.
    if (format < 2 && file.outcome == FileOutcome::Sent) {
        file.bytesSent = file.size.value_or(0);
    }
    file.tries = entry.value("tries", 0);
    file.seconds = entry.value("seconds", 0.0);
    return file;
}

// How the run ended; format 1 wrote a setup failure as "failed: CAUSE". An end this program
// does not know (a later format's) reads as not ended rather than refusing the whole report.
void ReadEnd(const json& doc, int format, RunRecord& run) {
    const std::string end = doc.value("end", "");
    // Searching backwards from position 0 matches only at the very start, so this tests for a
    // prefix: "failed: no route" gives the cause "no route".
    if (format < 2 && end.rfind(kFormat1FailedPrefix, 0) == 0) {
        run.end = RunEnd::SetupFailed;
        run.setupFailure = end.substr(std::string(kFormat1FailedPrefix).size());
        return;
    }
    if (!RunEndFromName(end, run.end)) {
        run.end = RunEnd::NotStarted;
    }
    if (run.end == RunEnd::SetupFailed) {
        run.setupFailure = doc.value("failure", "");
    }
}

void ReadDocument(const json& doc, RunReport& report) {
    // A format that is not an integer becomes 0, which lies below kOldestFormat and is refused by
    // the next check. A missing member throws by itself.
    const int format = doc.at("format").is_number_integer() ? doc.at("format").get<int>() : 0;
    if (doc.at("tool") != kTool || format < kOldestFormat || format > kFormat) {
        throw std::invalid_argument("not a report of this version of cirrolift-upload");
    }
    RunRecord& run = report.run;
    report.version = doc.value("version", "");
    report.exitStatus = doc.value("exitStatus", 0);
    run.started = doc.value("started", "");
    run.ended = doc.value("ended", "");
    // PlanResume puts this address into its error text as it stands, so a user name or password
    // must be gone by now.
    run.serviceUrl = WithoutUserInfo(doc.at("service").at("url").get<std::string>());
    run.realAddress = WithoutUserInfo(doc.at("service").value("realAddress", ""));
    const json& destination = doc.at("destination");
    // "account" is required only for that type. Any other type reads as an empty account, which
    // Document writes back as "vcd".
    run.account = destination.at("type") == "account" ? destination.at("account").get<std::string>()
                                                      : std::string();
    run.accessCode = doc.at("accessCode").get<std::string>();
    run.expireDays = doc.value("expireDays", -1);
    ReadEnd(doc, format, run);
    for (const json& entry : doc.at("files")) {
        run.files.push_back(FileFrom(entry, format));
    }
    // Optional, like the list after it: a report without them is still accepted and leaves both
    // empty.
    if (doc.contains("unreadable")) {
        for (const json& entry : doc.at("unreadable")) {
            run.unreadable.push_back(
                {entry.at("path").get<std::string>(), entry.value("reason", "")});
        }
    }
    if (doc.contains("resentUncertain")) {
        report.resentUncertain = doc.at("resentUncertain").get<std::vector<std::string>>();
    }
}

}  // namespace

std::string RunReportJson(const RunReport& report) {
    // The replacing handler matters for texts such as file names that are not valid UTF-8: the
    // default one would throw, and no document would be made.
    return Document(report).dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

bool ParseRunReport(const std::string& text, RunReport& report, std::string& error) {
    try {
        // Entries are appended to the report's lists as they are read, so the caller passes a
        // fresh one. After a failure it may be partly filled.
        ReadDocument(json::parse(text), report);
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}
