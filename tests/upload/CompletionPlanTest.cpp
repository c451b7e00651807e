// Completing an earlier run, against real files: which go, which are named and left out, and
// when the whole completion is refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "testkit/TempFolder.h"
#include "upload/CompletionPlan.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kService = "http://127.0.0.1:8080";

// One file of the earlier run: its name in the folder, how it ended, the size recorded then
// (-1: could not be read), and what is at its place now (-1: nothing; -2: a folder).
struct PastFile {
    const char* name;
    FileOutcome outcome;
    long long sizeThen;
    long long sizeNow;
};

struct CompletionCase {
    const char* name;
    std::vector<PastFile> files;
    std::string account;  // the run's account; empty for a vCD
    CompletionTarget target;
    CompletionRefusal refusal;
    std::vector<const char*> toSend, changed, missing;
};

void PrintTo(const CompletionCase& c, std::ostream* out) {
    *out << c.name;
}

class CompletionPlanTest : public ::testing::TestWithParam<CompletionCase> {
protected:
    TempFolder folder;
};

std::vector<std::string> Names(const std::vector<std::string>& paths) {
    std::vector<std::string> names;
    for (const std::string& path : paths) {
        names.push_back(fs::path(path).filename().string());
    }
    return names;
}

TEST_P(CompletionPlanTest, SendsWhatDidNotGoAndNamesWhatCannot) {
    const CompletionCase& c = GetParam();
    RunRecord run;
    run.serviceUrl = kService;
    run.account = c.account;
    run.accessCode = "Q123";
    for (const PastFile& past : c.files) {
        FileRecord file;
        file.path = folder.Path(past.name);
        file.outcome = past.outcome;
        if (past.sizeThen >= 0) {
            file.size = static_cast<uint64_t>(past.sizeThen);
        }
        if (past.sizeNow >= 0) {
            folder.WriteFile(past.name, std::string(static_cast<size_t>(past.sizeNow), 'd'));
        } else if (past.sizeNow == -2) {
            folder.MakeDir(past.name);
        }
        run.files.push_back(file);
    }
    const CompletionPlan plan = PlanCompletion(run, c.target);
    EXPECT_EQ(plan.refusal, c.refusal);
    EXPECT_EQ(plan.Refused(), !plan.refusalText.empty()) << plan.refusalText;
    const auto names = [](const std::vector<const char*>& list) {
        return std::vector<std::string>(list.begin(), list.end());
    };
    EXPECT_EQ(Names(plan.PathsToSend(run)), names(c.toSend));
    EXPECT_EQ(Names(plan.changed), names(c.changed));
    EXPECT_EQ(Names(plan.missing), names(c.missing));
}

const CompletionTarget kHere{kService, ""};
const FileOutcome kSent = FileOutcome::Sent;
const FileOutcome kFailed = FileOutcome::Failed;
const FileOutcome kNotStarted = FileOutcome::NotStarted;
const FileOutcome kUncertain = FileOutcome::Uncertain;

INSTANTIATE_TEST_SUITE_P(
    Cases, CompletionPlanTest,
    ::testing::Values(CompletionCase{"everything_sent",
                                     {{"a.dcm", kSent, 10, 10}, {"b.dcm", kSent, 10, 10}},
                                     "",
                                     kHere,
                                     CompletionRefusal::None,
                                     {},
                                     {},
                                     {}},
                      CompletionCase{"failed_not_started_and_uncertain_go_in_order",
                                     {{"a.dcm", kSent, 10, 10},
                                      {"b.dcm", kFailed, 10, 10},
                                      {"c.dcm", kNotStarted, 20, 20},
                                      {"d.dcm", kUncertain, 5, 5}},
                                     "",
                                     kHere,
                                     CompletionRefusal::None,
                                     {"b.dcm", "c.dcm", "d.dcm"},
                                     {},
                                     {}},
                      CompletionCase{"changed_size_is_named_and_the_rest_go",
                                     {{"a.dcm", kFailed, 10, 11}, {"b.dcm", kFailed, 10, 10}},
                                     "",
                                     kHere,
                                     CompletionRefusal::None,
                                     {"b.dcm"},
                                     {"a.dcm"},
                                     {}},
                      // A sent file is never looked at again, whatever happened to it since.
                      CompletionCase{"sent_file_changed_or_gone_is_no_concern",
                                     {{"a.dcm", kSent, 10, 99},
                                      {"b.dcm", kSent, 10, -1},
                                      {"c.dcm", kFailed, 1, 1}},
                                     "",
                                     kHere,
                                     CompletionRefusal::None,
                                     {"c.dcm"},
                                     {},
                                     {}},
                      CompletionCase{"moved_or_deleted_and_a_folder_in_its_place_are_missing",
                                     {{"a.dcm", kFailed, 10, -1},
                                      {"b.dcm", kNotStarted, 10, -2},
                                      {"c.dcm", kFailed, 10, 10}},
                                     "",
                                     kHere,
                                     CompletionRefusal::None,
                                     {"c.dcm"},
                                     {},
                                     {"a.dcm", "b.dcm"}},
                      CompletionCase{"size_unknown_then_goes_when_there_now",
                                     {{"a.dcm", kFailed, -1, 10}},
                                     "",
                                     kHere,
                                     CompletionRefusal::None,
                                     {"a.dcm"},
                                     {},
                                     {}},
                      CompletionCase{"another_service_address_refuses",
                                     {{"a.dcm", kFailed, 10, 10}},
                                     "",
                                     {"http://127.0.0.1:9090", ""},
                                     CompletionRefusal::OtherService,
                                     {},
                                     {},
                                     {}},
                      CompletionCase{"the_same_address_spelled_otherwise_is_the_same",
                                     {{"a.dcm", kFailed, 10, 10}},
                                     "",
                                     {"HTTP://someone:secret@127.0.0.1:8080/", ""},
                                     CompletionRefusal::None,
                                     {"a.dcm"},
                                     {},
                                     {}},
                      CompletionCase{"account_run_needs_a_login",
                                     {{"a.dcm", kFailed, 10, 10}},
                                     "doctor",
                                     kHere,
                                     CompletionRefusal::LoginNeeded,
                                     {},
                                     {},
                                     {}},
                      CompletionCase{"account_run_with_another_account_logged_in",
                                     {{"a.dcm", kFailed, 10, 10}},
                                     "doctor",
                                     {kService, "nurse"},
                                     CompletionRefusal::OtherAccount,
                                     {},
                                     {},
                                     {}},
                      CompletionCase{"account_run_with_its_account_logged_in",
                                     {{"a.dcm", kFailed, 10, 10}},
                                     "doctor",
                                     {kService, "doctor"},
                                     CompletionRefusal::None,
                                     {"a.dcm"},
                                     {},
                                     {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct AddressCase {
    const char* name;
    const char* a;
    const char* b;
    bool same;
};

void PrintTo(const AddressCase& c, std::ostream* out) {
    *out << c.name;
}

class ServiceAddressTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(ServiceAddressTest, ComparesWhereTheRequestsGo) {
    const AddressCase& c = GetParam();
    EXPECT_EQ(SameServiceAddress(c.a, c.b), c.same);
    EXPECT_EQ(SameServiceAddress(c.b, c.a), c.same);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ServiceAddressTest,
    ::testing::Values(
        AddressCase{"identical", "http://h:1/x/", "http://h:1/x/", true},
        AddressCase{"trailing_slash", "http://h:1/x", "http://h:1/x/", true},
        AddressCase{"host_case", "http://Host.Example:1", "http://host.example:1", true},
        AddressCase{"scheme_case", "HTTPS://h", "https://h", true},
        AddressCase{"default_port_spelled", "http://h", "http://h:80/", true},
        AddressCase{"user_and_password_ignored", "http://u:p@h:1", "http://h:1", true},
        AddressCase{"other_port", "http://h:1", "http://h:2", false},
        AddressCase{"other_scheme", "http://h", "https://h", false},
        AddressCase{"other_path", "http://h/a", "http://h/b", false},
        AddressCase{"path_case_matters", "http://h/A", "http://h/a", false},
        AddressCase{"other_host", "http://a", "http://b", false},
        AddressCase{"unparsable_compared_as_written", "not a url", "not a url", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CompletionTextTest, NamesWhatWasLeftOut) {
    CompletionPlan plan;
    EXPECT_EQ(LeftOutText(plan), "");
    plan.changed = {"/a.dcm", "/b.dcm"};
    plan.missing = {"/c.dcm"};
    EXPECT_EQ(LeftOutText(plan),
              "Changed since the run, not sent: /a.dcm, /b.dcm\n"
              "Missing (moved or deleted), not sent: /c.dcm");
}

}  // namespace
