#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "cli/RunReport.h"

namespace {

using nlohmann::json;

FileRecord File(const std::string& path, std::optional<uint64_t> size, FileOutcome outcome,
                const std::string& reason = "") {
    FileRecord file;
    file.path = path;
    file.size = size;
    file.outcome = outcome;
    file.reason = reason;
    file.bytesSent = outcome == FileOutcome::Sent ? size.value_or(0) : 0;
    file.tries = outcome == FileOutcome::NotStarted ? 0 : 2;
    file.seconds = 0.25;
    return file;
}

RunReport Report(RunEnd end, const std::string& account) {
    RunReport report;
    report.version = "0.2.0";
    report.exitStatus = 1;
    report.settings.extension = "dcm";
    report.settings.parallel = 4;
    report.settings.retries = 2;
    RunRecord& run = report.run;
    run.started = "2026-12-15T13:20:01Z";
    run.ended = "2026-12-15T13:20:04Z";
    run.serviceUrl = "http://127.0.0.1:8080";
    run.realAddress = "http://127.0.0.1:8081";
    run.account = account;
    run.accessCode = "Q123456789012";
    run.end = end;
    return report;
}

void ExpectSameRun(const RunRecord& read, const RunRecord& written) {
    EXPECT_EQ(read.started, written.started);
    EXPECT_EQ(read.ended, written.ended);
    EXPECT_EQ(read.serviceUrl, written.serviceUrl);
    EXPECT_EQ(read.realAddress, written.realAddress);
    EXPECT_EQ(read.account, written.account);
    EXPECT_EQ(read.accessCode, written.accessCode);
    EXPECT_EQ(read.expireDays, written.expireDays);
    EXPECT_EQ(read.end, written.end);
    EXPECT_EQ(read.setupFailure, written.setupFailure);
    ASSERT_EQ(read.files.size(), written.files.size());
    for (size_t i = 0; i < read.files.size(); ++i) {
        SCOPED_TRACE(written.files[i].path);
        EXPECT_EQ(read.files[i].path, written.files[i].path);
        EXPECT_EQ(read.files[i].size, written.files[i].size);
        EXPECT_EQ(read.files[i].outcome, written.files[i].outcome);
        EXPECT_EQ(read.files[i].reason, written.files[i].reason);
        EXPECT_EQ(read.files[i].bytesSent, written.files[i].bytesSent);
        EXPECT_EQ(read.files[i].tries, written.files[i].tries);
        EXPECT_DOUBLE_EQ(read.files[i].seconds, written.files[i].seconds);
    }
    ASSERT_EQ(read.unreadable.size(), written.unreadable.size());
    for (size_t i = 0; i < read.unreadable.size(); ++i) {
        EXPECT_EQ(read.unreadable[i].path, written.unreadable[i].path);
        EXPECT_EQ(read.unreadable[i].reason, written.unreadable[i].reason);
    }
}

TEST(RunReportTest, WhatIsWrittenReadsBackTheSame) {
    struct Case {
        const char* name;
        RunReport report;
    };
    Case cases[] = {
        {"vCD, one of each outcome", Report(RunEnd::Cancelled, "")},
        {"account, completed", Report(RunEnd::Completed, "alice")},
        {"failed before its first file", Report(RunEnd::SetupFailed, "")},
        {"given up", Report(RunEnd::StoppedAnswering, "")},
        {"refused before it began", Report(RunEnd::NotStarted, "")},
    };
    cases[0].report.run.files = {
        File("/data/a b/IM1.dcm", 1532, FileOutcome::Sent),
        File("/data/IM2.dcm", 1544, FileOutcome::Failed, "the service answered HTTP 500"),
        File("/data/IM3.dcm", std::nullopt, FileOutcome::NotStarted),
        File("/data/IM4.dcm", 5'000'000'000ull, FileOutcome::Uncertain, "answer lost"),
    };
    cases[0].report.run.files[3].bytesSent = 4'999'000'000ull;
    cases[0].report.run.unreadable = {{"/data/locked", "Permission denied"}};
    cases[0].report.resentUncertain = {"/data/a b/IM1.dcm"};
    cases[0].report.run.expireDays = 7;
    cases[1].report.run.files = {File("/data/IM1.dcm", 10, FileOutcome::Sent),
                                 File("/data/IM1.dcm", 10, FileOutcome::Sent)};
    cases[2].report.run.setupFailure = "connection refused (127.0.0.1:1)";
    cases[2].report.run.accessCode.clear();
    cases[2].report.run.files = {File("/data/IM1.dcm", 10, FileOutcome::NotStarted)};
    cases[3].report.run.files = {File("/data/IM1.dcm", 10, FileOutcome::Failed, "timed out"),
                                 File("/data/IM2.dcm", 10, FileOutcome::NotStarted)};

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = RunReportJson(c.report);
        RunReport read;
        std::string error;
        ASSERT_TRUE(ParseRunReport(text, read, error)) << error << "\n" << text;
        EXPECT_EQ(read.version, c.report.version);
        EXPECT_EQ(read.exitStatus, c.report.exitStatus);
        ExpectSameRun(read.run, c.report.run);
        EXPECT_EQ(read.resentUncertain, c.report.resentUncertain);
    }
}

TEST(RunReportTest, TheDocumentCountsOutcomesAndSaysWhyASetupFailed) {
    RunReport report = Report(RunEnd::Cancelled, "");
    report.run.files = {File("/a", 100, FileOutcome::Sent), File("/b", 7, FileOutcome::Sent),
                        File("/c", 9, FileOutcome::Failed, "x"),
                        File("/d", 9, FileOutcome::NotStarted),
                        File("/e", 9, FileOutcome::Uncertain, "y")};
    const json doc = json::parse(RunReportJson(report));
    EXPECT_EQ(doc.at("format"), 2);
    EXPECT_EQ(doc.at("end"), "cancelled");
    EXPECT_FALSE(doc.contains("failure"));
    EXPECT_EQ(doc.at("totals"), json::parse(R"({"files": 5, "sent": 2, "failed": 1,
        "skipped": 1, "uncertain": 1, "unreadable": 0, "bytesSent": 107})"));
    EXPECT_EQ(doc.at("files").at(3).at("outcome"), "skipped");
    EXPECT_FALSE(doc.at("files").at(0).contains("reason"));

    EXPECT_EQ(doc.at("settings").at("parallel"), 4);
    report.settings.parallel = 0;
    EXPECT_EQ(json::parse(RunReportJson(report)).at("settings").at("parallel"), "auto")
        << "the number was found while the files went";

    RunReport failed = Report(RunEnd::SetupFailed, "");
    failed.run.setupFailure = "connection refused (127.0.0.1:1)";
    const json failedDoc = json::parse(RunReportJson(failed));
    EXPECT_EQ(failedDoc.at("end"), "failed");
    EXPECT_EQ(failedDoc.at("failure"), "connection refused (127.0.0.1:1)");
}

// Whatever filled the record, a user name or password in the service's address never reaches
// the file, and one in a report read back is dropped too.
TEST(RunReportTest, NoUserNameOrPasswordFromTheAddress) {
    RunReport report = Report(RunEnd::Completed, "");
    report.run.serviceUrl = "http://ann:s3cret@127.0.0.1:8080/cloud";
    report.run.realAddress = "http://ann:s3cret@127.0.0.1:8081";
    const std::string text = RunReportJson(report);
    EXPECT_EQ(text.find("s3cret"), std::string::npos) << text;
    EXPECT_EQ(text.find("ann"), std::string::npos) << text;
    const json doc = json::parse(text);
    EXPECT_EQ(doc.at("service").at("url"), "http://127.0.0.1:8080/cloud");

    json handMade = doc;
    handMade["service"]["url"] = "http://bob:pw@127.0.0.1:8080/cloud";
    RunReport read;
    std::string error;
    ASSERT_TRUE(ParseRunReport(handMade.dump(), read, error)) << error;
    EXPECT_EQ(read.run.serviceUrl, "http://127.0.0.1:8080/cloud");
}

// Reports the previous version wrote still resume.
TEST(RunReportTest, ReadsTheFirstFormat) {
    const char* format1 = R"({
      "tool": "cirrolift-upload", "format": 1, "version": "0.1.0",
      "started": "2026-12-15T13:20:01Z", "ended": "2026-12-15T13:20:04Z",
      "service": { "url": "http://127.0.0.1:8080", "realAddress": "http://127.0.0.1:8080" },
      "destination": { "type": "account", "account": "alice" },
      "accessCode": "Q123456789012", "end": "END", "exitStatus": 1,
      "settings": { "extension": "img", "recursive": false, "dicomOnly": false, "parallel": 4,
                    "retries": 2, "fromStoredSettings": { "Extension": "img" } },
      "totals": { "files": 2, "sent": 1, "failed": 1, "skipped": 0, "unreadable": 0,
                  "bytesSent": 1532 },
      "files": [
        { "path": "/data/ct/IM1.img", "size": 1532, "outcome": "sent", "tries": 2,
          "seconds": 0.021 },
        { "path": "/data/ct/IM2.img", "size": 1544, "outcome": "OUTCOME",
          "reason": "upload request failed: the service answered HTTP 500", "tries": 3,
          "seconds": 1.73 }
      ],
      "unreadable": []
    })";
    const auto make = [format1](const std::string& end, const std::string& outcome) {
        std::string text = format1;
        text.replace(text.find("END"), 3, end);
        text.replace(text.find("OUTCOME"), 7, outcome);
        return text;
    };
    const struct {
        const char* name;
        std::string end;
        std::string outcome;
        bool readable;
        RunEnd expectedEnd;
        std::string expectedFailure;
    } rows[] = {
        {"completed", "completed", "failed", true, RunEnd::Completed, ""},
        {"a failure with its cause", "failed: Failed to connect: connection refused (x)", "skipped",
         true, RunEnd::SetupFailed, "Failed to connect: connection refused (x)"},
        {"given up", "stopped answering", "skipped", true, RunEnd::StoppedAnswering, ""},
        {"an end it does not know", "exploded", "failed", true, RunEnd::NotStarted, ""},
        {"no uncertain files before format 2", "completed", "uncertain", false, RunEnd::Completed,
         ""},
        {"an outcome it does not know", "completed", "lost", false, RunEnd::Completed, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        RunReport read;
        std::string error;
        ASSERT_EQ(ParseRunReport(make(row.end, row.outcome), read, error), row.readable) << error;
        if (!row.readable) {
            EXPECT_NE(error.find(row.outcome), std::string::npos) << error;
            continue;
        }
        EXPECT_EQ(read.run.end, row.expectedEnd);
        EXPECT_EQ(read.run.setupFailure, row.expectedFailure);
        EXPECT_EQ(read.run.account, "alice");
        ASSERT_EQ(read.run.files.size(), 2u);
        EXPECT_EQ(read.run.files[0].bytesSent, 1532u) << "a sent file had all its bytes sent";
        EXPECT_EQ(read.run.files[1].size, 1544u);
    }
}

TEST(RunReportTest, RefusesWhatIsNotAReportToResume) {
    const json good = json::parse(RunReportJson(Report(RunEnd::Completed, "")));
    const struct {
        const char* name;
        std::function<void(json&)> spoil;
    } rows[] = {
        {"another tool", [](json& d) { d["tool"] = "something-else"; }},
        {"a later format", [](json& d) { d["format"] = 3; }},
        {"format as text", [](json& d) { d["format"] = "2"; }},
        {"no service", [](json& d) { d.erase("service"); }},
        {"no access code", [](json& d) { d.erase("accessCode"); }},
        {"no files", [](json& d) { d.erase("files"); }},
        {"a file without a size",
         [](json& d) {
             d["files"] = json::parse(R"([{"path": "/a",
                                                   "outcome": "sent"}])");
         }},
        {"an account without its name",
         [](json& d) { d["destination"] = json::parse(R"({"type": "account"})"); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        json doc = good;
        row.spoil(doc);
        RunReport read;
        std::string error;
        EXPECT_FALSE(ParseRunReport(doc.dump(), read, error));
        EXPECT_FALSE(error.empty());
    }
    RunReport read;
    std::string error;
    EXPECT_FALSE(ParseRunReport("{\"tool\": ", read, error));
    EXPECT_FALSE(ParseRunReport("", read, error));
}

}  // namespace
