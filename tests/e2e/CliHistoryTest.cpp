// cirrolift-upload's history against the real service: a run cut short is listed, completed
// from the history under its own code, and every file ends up there once.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "testkit/ChildProcess.h"
#include "testkit/DicomFiles.h"
#include "testkit/ServiceProcess.h"
#include "testkit/TempFolder.h"

namespace {

using nlohmann::json;

// The service refuses the second upload it receives, so that a run of three sends two.
class CliHistoryTest : public ::testing::Test {
protected:
    CliHistoryTest() : service({}, {"--fail-upload-nth", "2"}) { tree.MakeDir("home"); }

    // A fatal failure here skips the test body, so no test runs against a service that did not
    // start.
    void SetUp() override { ASSERT_TRUE(service.Running()) << service.Error(); }

    // The history lives in the test's private data folder, the same for every run.
    ProgramRun Upload(std::vector<std::string> args) {
        // A caller that brings its own address keeps it, which the case with another service
        // address relies on.
        if (std::find(args.begin(), args.end(), "--service-url") == args.end()) {
            args.insert(args.begin(), {"--service-url", service.BaseUrl()});
        }
        // Both inserts go to the front, so the program must come last to end up first:
        // {"--history"} becomes program, --service-url, address, --history.
        args.insert(args.begin(), CIRROLIFT_UPLOAD_BINARY);
        return RunProgram(args, {"XDG_CONFIG_HOME=" + tree.Path("home/config")});
    }

    json History() {
        const ProgramRun run = Upload({"--history", "--json"});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        // Parsing without exceptions turns bad output into a discarded value, which is no array;
        // FirstRun checks for that before it indexes.
        return json::parse(run.out, nullptr, false);
    }

    // The names the service holds under the code, each as often as it holds it.
    std::vector<std::string> NamesOnService(const std::string& code) {
        // Asks the service's own program about its data folder, so the answer does not depend on
        // what the history claims.
        const ProgramRun run = RunProgram(
            {ServiceProcess::BinaryPath(), "--data", service.DataDir(), "list", code, "--json"});
        std::vector<std::string> names;
        const json doc = json::parse(run.out, nullptr, false);
        if (doc.is_object()) {
            for (const json& file : doc.at("files")) {
                // The service keeps the name the client sent: the path as listed.
                names.push_back(
                    std::filesystem::path(file.at("name").get<std::string>()).filename().string());
            }
        }
        // Sorted because the order of arrival differs from the expected one: after a completed run
        // it is A, C, B. Duplicates stay in the list, so a file sent twice fails the comparison.
        std::sort(names.begin(), names.end());
        return names;
    }

    // One at a time and no second try, so that B is the service's second upload and fails.
    json FirstRun() {
        MakeDicom(tree, "study/A.dcm");
        MakeDicom(tree, "study/B.dcm");
        MakeDicom(tree, "study/C.dcm");
        const ProgramRun run = Upload({"-j1", "--retries=0", "--quiet", tree.Path("study")});
        EXPECT_EQ(run.exitCode, 1) << run.err;
        const json history = History();
        EXPECT_EQ(history.size(), 1u) << history;
        // With no usable history this is an empty object, on which a caller's at() throws and
        // GoogleTest reports the failure.
        return history.is_array() && !history.empty() ? history[0] : json::object();
    }

    TempFolder tree;
    ServiceProcess service;
};

TEST_F(CliHistoryTest, ARunCutShortIsCompletedFromTheHistoryUnderItsCode) {
    const json first = FirstRun();
    const std::string code = first.at("destination").at("accessCode");
    // A went, B was refused, and C went all the same: one failure does not stop the run. B is
    // therefore entry 1 of the files.
    EXPECT_EQ(first.at("sent"), 2);
    EXPECT_EQ(first.at("total"), 3);
    EXPECT_EQ(first.at("files").at(1).at("outcome"), "failed");

    const ProgramRun table = Upload({"--history"});
    EXPECT_NE(table.out.find(code), std::string::npos) << table.out;
    EXPECT_NE(table.out.find("2 of 3"), std::string::npos) << table.out;

    // B now reaches the service as its fourth upload, past the one it refuses, so this run can end
    // with 0.
    const ProgramRun completion = Upload({"--resume-run", "latest", "--quiet"});
    EXPECT_EQ(completion.exitCode, 0) << completion.err;
    EXPECT_EQ(NamesOnService(code), (std::vector<std::string>{"A.dcm", "B.dcm", "C.dcm"}));

    const json after = History();
    // Completing a run updates its entry instead of adding one: same id, and sent grows from 2 to
    // 3.
    ASSERT_EQ(after.size(), 1u) << after;
    EXPECT_EQ(after[0].at("sent"), 3);
    EXPECT_EQ(after[0].at("id"), first.at("id"));
    // Nothing is left to complete now.
    const ProgramRun again = Upload({"--resume-run", "latest"});
    EXPECT_EQ(again.exitCode, 2);
    EXPECT_NE(again.err.find("no run in the history has files that were not sent"),
              std::string::npos)
        << again.err;
}

TEST_F(CliHistoryTest, ChangedFilesAreNamedAndLeftOut) {
    const json first = FirstRun();
    const std::string id = std::to_string(first.at("id").get<long long>());
    // B is the only file still unsent, so once it has changed there is nothing to send and the
    // count below stays at 2.
    WriteFile(tree.Path("study/B.dcm"), "another version of B");
    const ProgramRun completion = Upload({"--resume-run", id});
    EXPECT_EQ(completion.exitCode, 1) << completion.err;
    EXPECT_NE(completion.err.find("Changed since the run, not sent: " + tree.Path("study/B.dcm")),
              std::string::npos)
        << completion.err;
    EXPECT_EQ(History()[0].at("sent"), 2);
}

// One command line that must be refused, with a piece of the error it must give. An argument that
// reads FIRST stands for the number of the run made in the test.
struct RefusedCase {
    const char* name;
    std::vector<std::string> args;
    const char* errorHas;
};

// GoogleTest finds this by the type's namespace and prints the name; without it a failure would
// show the struct as raw bytes.
void PrintTo(const RefusedCase& c, std::ostream* out) {
    *out << c.name;
}

class CliHistoryRefusalTest : public CliHistoryTest,
                              public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(CliHistoryRefusalTest, SendsNothingAndExitsTwo) {
    const RefusedCase& c = GetParam();
    // Leaves a run with B unsent, so each refusal comes from the arguments and not from a history
    // with nothing to complete.
    FirstRun();
    std::vector<std::string> args = c.args;
    for (std::string& arg : args) {
        // The comparison is case-sensitive: the lower-case "first" of another case reaches the
        // program as it is, to be refused as no number.
        if (arg == "FIRST") {
            arg = std::to_string(History()[0].at("id").get<long long>());
        }
    }
    const ProgramRun run = Upload(args);
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_NE(run.err.find(c.errorHas), std::string::npos) << run.err;
    // Still 2, so the refused call did not complete B.
    EXPECT_EQ(History()[0].at("sent"), 2);
}

// The lambda makes each case's name part of the test's name, so names must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliHistoryRefusalTest,
    ::testing::Values(RefusedCase{"unknown_run",
                                  {"--resume-run", "999"},
                                  "no run in the history is numbered 999"},
                      RefusedCase{"not_a_run_number", {"--resume-run", "first"}, "a run number"},
                      RefusedCase{"another_service_address",
                                  {"--resume-run", "FIRST", "--service-url", "http://127.0.0.1:9"},
                                  "but the service address is now http://127.0.0.1:9"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CliHistoryTest, NoHistoryKeepsNothing) {
    // A single file, because the service would refuse a second upload and the run would not end
    // with 0.
    MakeDicom(tree, "study/A.dcm");
    const ProgramRun run = Upload({"--no-history", "--quiet", tree.Path("study")});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const ProgramRun table = Upload({"--history"});
    EXPECT_EQ(table.out, "The history is empty.\n");
}

}  // namespace
