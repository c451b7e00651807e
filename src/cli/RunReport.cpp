#include "cli/RunReport.h"

#include <nlohmann/json.hpp>

using nlohmann::json;
using nlohmann::ordered_json;

namespace {

constexpr const char* kTool = "cirrolift-upload";
constexpr int kFormat = 1;

ordered_json FileJson(const ReportedFile& file) {
    ordered_json entry;
    entry["path"] = file.path;
    entry["size"] = file.size ? json(*file.size) : json(nullptr);
    entry["outcome"] = FileOutcomeName(file.outcome);
    if (!file.reason.empty()) {
        entry["reason"] = file.reason;
    }
    entry["tries"] = file.tries;
    entry["seconds"] = file.seconds;
    return entry;
}

ordered_json SettingsJson(const ReportSettings& settings) {
    ordered_json stored = ordered_json::object();
    for (const SettingUsed& setting : settings.stored) {
        stored[setting.name] = setting.value;
    }
    ordered_json entry;
    entry["extension"] = settings.extension;
    entry["recursive"] = settings.recursive;
    entry["dicomOnly"] = settings.dicomOnly;
    entry["parallel"] = settings.parallel;
    entry["retries"] = settings.retries;
    entry["fromStoredSettings"] = stored;
    if (!settings.resumedFrom.empty()) {
        entry["resumedFrom"] = settings.resumedFrom;
    }
    return entry;
}

ordered_json TotalsJson(const RunReport& report) {
    int counts[4] = {0, 0, 0, 0};
    uint64_t bytesSent = 0;
    for (const ReportedFile& file : report.files) {
        ++counts[static_cast<int>(file.outcome)];
        if (file.outcome == FileOutcome::Sent) {
            bytesSent += file.size.value_or(0);
        }
    }
    ordered_json totals;
    totals["files"] = report.files.size();
    totals["sent"] = counts[static_cast<int>(FileOutcome::Sent)];
    totals["failed"] = counts[static_cast<int>(FileOutcome::Failed)];
    totals["skipped"] = counts[static_cast<int>(FileOutcome::NotStarted)];
    totals["unreadable"] = report.unreadable.size();
    totals["bytesSent"] = bytesSent;
    return totals;
}

ordered_json Document(const RunReport& report) {
    ordered_json doc;
    doc["tool"] = kTool;
    doc["format"] = kFormat;
    doc["version"] = report.version;
    doc["started"] = report.started;
    doc["ended"] = report.ended;
    doc["service"] = {{"url", report.serviceUrl}, {"realAddress", report.realAddress}};
    doc["destination"] = report.account.empty()
                             ? ordered_json{{"type", "vcd"}}
                             : ordered_json{{"type", "account"}, {"account", report.account}};
    doc["accessCode"] = report.accessCode;
    doc["end"] = report.end;
    doc["exitStatus"] = report.exitStatus;
    doc["settings"] = SettingsJson(report.settings);
    doc["totals"] = TotalsJson(report);
    doc["files"] = ordered_json::array();
    for (const ReportedFile& file : report.files) {
        doc["files"].push_back(FileJson(file));
    }
    doc["unreadable"] = ordered_json::array();
    for (const UnreadablePath& path : report.unreadable) {
        doc["unreadable"].push_back({{"path", path.path}, {"reason", path.reason}});
    }
    return doc;
}

FileOutcome OutcomeNamed(const std::string& name) {
    FileOutcome outcome = FileOutcome::Failed;
    if (FileOutcomeFromName(name, outcome) && outcome != FileOutcome::Uncertain) {
        return outcome;
    }
    throw std::invalid_argument("unknown outcome \"" + name + "\"");
}

ReportedFile FileFrom(const json& entry) {
    ReportedFile file;
    file.path = entry.at("path").get<std::string>();
    if (!entry.at("size").is_null()) {
        file.size = entry.at("size").get<uint64_t>();
    }
    file.outcome = OutcomeNamed(entry.at("outcome").get<std::string>());
    file.reason = entry.value("reason", "");
    file.tries = entry.value("tries", 0);
    file.seconds = entry.value("seconds", 0.0);
    return file;
}

void ReadDocument(const json& doc, RunReport& report) {
    if (doc.at("tool") != kTool || doc.at("format") != kFormat) {
        throw std::invalid_argument("not a report of this version of cirrolift-upload");
    }
    report.version = doc.value("version", "");
    report.serviceUrl = doc.at("service").at("url").get<std::string>();
    report.realAddress = doc.at("service").value("realAddress", "");
    const json& destination = doc.at("destination");
    report.account = destination.at("type") == "account"
                         ? destination.at("account").get<std::string>()
                         : std::string();
    report.accessCode = doc.at("accessCode").get<std::string>();
    for (const json& entry : doc.at("files")) {
        report.files.push_back(FileFrom(entry));
    }
}

}  // namespace

std::string RunReportJson(const RunReport& report) {
    return Document(report).dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

bool ParseRunReport(const std::string& text, RunReport& report, std::string& error) {
    try {
        ReadDocument(json::parse(text), report);
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}
