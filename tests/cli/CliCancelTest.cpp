// Ctrl-C (or a SIGTERM from a job scheduler) at any moment of a run of the real program, at a
// terminal as a person runs it: whatever it was doing, it ends with 8, the terminal echoes again,
// no temporary file is left beside the report, and the report says the run was cancelled, with
// what was known by then.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "cli/CliExitCodes.h"
#include "testkit/ChildProcess.h"
#include "testkit/DicomFiles.h"
#include "testkit/HeldFile.h"
#include "testkit/RawHttpServer.h"
#include "testkit/TempFolder.h"
#include "testkit/TerminalChild.h"

namespace {

using Reply = RawHttpServer::Reply;
using Action = RawHttpServer::Action;

constexpr auto kLimit = std::chrono::seconds(60);

// Where the program is when the signal comes: at a prompt it shows, with a request to the
// service that is never answered, or inside the scan of a large folder tree.
struct Moment {
    const char* shown;      // output to wait for; null: none
    const char* request;    // the endpoint that stalls and is waited for; null: none
    bool scanning = false;  // held inside the scan, at the large tree's first file
};

// The large tree under the study folder: a scan that went on after Ctrl-C would find all its
// files, while one held at its first file has only looked a few folders ahead (the scan keeps
// only a few folders in hand beyond the one whose files it lists next).
constexpr int kTreeFolders = 200;
constexpr int kFilesPerFolder = 20;
constexpr std::size_t kTreeFiles = std::size_t{kTreeFolders} * kFilesPerFolder;
// The first file of the tree in the scan's order, which the DICOM filter opens to probe.
constexpr const char kFirstTreeFile[] = "study/tree/d000/f00.dcm";

struct CancelCase {
    const char* label;
    std::vector<std::string> args;  // beyond the service, the study folder and the report
    bool dicomDir;                  // a DICOMDIR of one patient is named too
    bool password;                  // the account's password comes from the environment
    Moment moment;
    int signal;          // SIGINT typed as Ctrl-C, or SIGTERM sent
    const char* second;  // output after which a second Ctrl-C comes; null: one signal
    std::vector<const char*> outcomes;  // of the report's files
    const char* said;                   // on the terminal at the end; null: nothing asked
};

void PrintTo(const CancelCase& c, std::ostream* out) {
    *out << c.label;
}

class CliCancelTest : public ::testing::TestWithParam<CancelCase> {
protected:
    CliCancelTest() {
        server.SetAnswer("/php/getRealAddress.php", Reply::Text(200, server.BaseUrl()));
        server.SetAnswer("/php/createAccessCode.php", Reply::Text(200, "Q123456789012"));
        server.SetAnswer("/php/remoteLogin.php", Reply::Text(200, "OK"));
        server.SetAnswer("/php/getAccessCode.php", Reply::Text(200, "A123456789012"));
        tree.WriteFile("study/IM1.dcm", "IM1");
        tree.WriteFile("study/IM2.dcm", "IM2");
        tree.MakeDir("home");
        tree.MakeDir("out");
    }

    std::vector<std::string> Arguments(const CancelCase& c) const {
        std::vector<std::string> args = {CIRROLIFT_UPLOAD_BINARY,
                                         "--service-url",
                                         server.BaseUrl(),
                                         "--folder",
                                         tree.Path("study"),
                                         "--parallel",
                                         "1",
                                         "--no-history",
                                         "--report",
                                         tree.Path("out/run.json")};
        args.insert(args.end(), c.args.begin(), c.args.end());
        if (c.dicomDir) {
            args.push_back(MakeDicomDir(tree, "cd", {"DOE^JOHN"}));
        }
        return args;
    }

    std::vector<std::string> Environment(const CancelCase& c) const {
        return {"XDG_CONFIG_HOME=" + tree.Path("home/config"), "HOME=" + tree.Path("home"),
                c.password ? "CIRROLIFT_PASSWORD=pw" : "CIRROLIFT_PASSWORD"};
    }

    void Interrupt(TerminalChild& child, int signal) {
        if (signal == SIGINT) {
            child.Type("\x03");
        } else {
            child.Signal(signal);
        }
    }

    void MakeLargeTree() const {
        char name[32];
        for (int folder = 0; folder < kTreeFolders; ++folder) {
            for (int file = 0; file < kFilesPerFolder; ++file) {
                std::snprintf(name, sizeof name, "study/tree/d%03d/f%02d.dcm", folder, file);
                tree.WriteFile(name, DicomLikeBytes());
            }
        }
    }

    // What the report's folder holds beside the report.
    std::vector<std::string> Leftovers() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(tree.Path("out"))) {
            const std::string name = entry.path().filename().string();
            if (name != "run.json") {
                names.push_back(name);
            }
        }
        return names;
    }

    RawHttpServer server;
    TempFolder tree;
};

TEST_P(CliCancelTest, EndsWithEightAndItsReport) {
    const CancelCase& c = GetParam();
    if (c.moment.request != nullptr) {
        server.SetAnswer(c.moment.request, Reply::Fault(Action::Stall));
    }
    // Held from before the program starts. The DICOM filter has the scan open each file to
    // probe it, and files are opened to be sent only once the scan is over: the first open of
    // the file is the scan's, which waits there with the whole tree still ahead of it.
    std::optional<HeldFile> first;
    if (c.moment.scanning) {
        MakeLargeTree();
        first.emplace(tree.Path(kFirstTreeFile));
    }
    TerminalChild child(Arguments(c), Environment(c));
    if (c.moment.scanning) {
        ASSERT_EQ(first->WaitForOpener(kLimit), child.Pid()) << child.Output();
    }
    if (c.moment.shown != nullptr) {
        ASSERT_TRUE(child.WaitForOutput(c.moment.shown, kLimit)) << child.Output();
    }
    if (c.moment.request != nullptr) {
        ASSERT_TRUE(server.WaitForPath(c.moment.request)) << child.Output();
    }
    Interrupt(child, c.signal);
    if (c.moment.scanning) {
        // The terminal turns the keystroke into the signal on its own time, and echoes it once
        // the signal is sent: only then does the scan go on.
        ASSERT_TRUE(child.WaitForOutput("^C", kLimit)) << child.Output();
        first->Release();
    }
    if (c.second != nullptr) {
        ASSERT_TRUE(child.WaitForOutput(c.second, kLimit)) << child.Output();
        Interrupt(child, SIGINT);
    }

    EXPECT_EQ(child.Wait(kLimit), kExitCancelled) << child.Output();
    EXPECT_TRUE(child.EchoIsOn());
    if (c.said != nullptr) {
        EXPECT_TRUE(child.WaitForOutput(c.said, std::chrono::seconds(5))) << child.Output();
    }
    EXPECT_EQ(Leftovers(), std::vector<std::string>());
    const nlohmann::json report = nlohmann::json::parse(ReadFile(tree.Path("out/run.json")));
    EXPECT_EQ(report.at("end"), "cancelled");
    EXPECT_EQ(report.at("exitStatus"), kExitCancelled);
    EXPECT_EQ(report.at("totals").at("sent"), 0);
    std::vector<std::string> outcomes;
    for (const auto& file : report.at("files")) {
        outcomes.push_back(file.at("outcome"));
    }
    if (c.moment.scanning) {
        // The scan stopped where it was: the files found until then, not the whole tree.
        EXPECT_LT(outcomes.size(), kTreeFiles / 2);
        EXPECT_EQ(outcomes, std::vector<std::string>(outcomes.size(), "skipped"));
    } else {
        EXPECT_EQ(outcomes, std::vector<std::string>(c.outcomes.begin(), c.outcomes.end()));
    }
}

const char kWaiting[] = "Waiting for 1 registrations to be answered...";

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    AnyMoment, CliCancelTest,
    ::testing::Values(
        // A prompt cut by Ctrl-C is not taken for an answer.
        CancelCase{"AtTheDicomDirQuestion", {}, true, false,
                   {"do you want to proceed?", nullptr}, SIGINT, nullptr, {"skipped", "skipped"},
                   nullptr},
        // The scan stops at once, with most of the tree still ahead of it.
        CancelCase{"DuringTheScan", {"--recursive", "--dicom-only"}, false, false, {nullptr, nullptr, true},
                   SIGINT, nullptr, {}, nullptr},
        CancelCase{"AtThePasswordPrompt", {"--account", "bob"}, false, false,
                   {"Password: ", nullptr}, SIGINT, nullptr, {}, nullptr},
        CancelCase{"DuringTheLogin", {"--account", "bob"}, false, true,
                   {nullptr, "/php/remoteLogin.php"}, SIGINT, nullptr, {}, nullptr},
        CancelCase{"WhileTheAddressIsAskedFor", {}, false, false,
                   {nullptr, "/php/getRealAddress.php"}, SIGINT, nullptr, {"skipped", "skipped"},
                   "The upload was cancelled."},
        CancelCase{"DuringTheUploads", {}, false, false,
                   {nullptr, "/php/uploadC.php"}, SIGINT, nullptr, {"failed", "skipped"},
                   "The upload was cancelled."},
        CancelCase{"TermDuringTheUploads", {}, false, false,
                   {nullptr, "/php/uploadC.php"}, SIGTERM, nullptr, {"failed", "skipped"},
                   "The upload was cancelled."},
        // A registration on its way is waited for, and said so; a second Ctrl-C cuts it: the
        // file is uncertain, since the service may list it.
        CancelCase{"TwiceWithARegistrationOnItsWay", {}, false, false,
                   {nullptr, "/php/addFileSL.php"}, SIGINT, kWaiting, {"uncertain", "skipped"},
                   nullptr}),
    [](const auto& info) { return std::string(info.param.label); });
// clang-format on

}  // namespace
