// A large upload cut by Ctrl-C, resumed, cut again (twice, so that registrations on their way are
// cut too), and resumed to the end, against the real cirrolift-service: every file ends on the
// service, and none is listed twice but those the final report names as sent again after an
// uncertain end.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "testkit/ChildProcess.h"
#include "testkit/RawHttpClient.h"
#include "testkit/ServiceProcess.h"
#include "testkit/TempFolder.h"

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr int kFiles = 3000;

std::string Name(int i) {
    std::string digits = std::to_string(i);
    return "IM" + std::string(4 - digits.size(), '0') + digits;
}

// How often each registered name appears in the service's page of the code's files: the
// registrations table lists base names alone, in cells of their own.
std::map<std::string, int> Registrations(const std::string& page) {
    std::map<std::string, int> seen;
    const std::string open = "<td>IM";
    for (size_t at = page.find(open); at != std::string::npos; at = page.find(open, at + 1)) {
        const size_t end = page.find("</td>", at);
        const std::string name = page.substr(at + 4, end - at - 4);
        if (name.find('.') == std::string::npos) {
            ++seen[name];
        }
    }
    return seen;
}

class ResumeCycleTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(service.Running()) << service.Error();
        tree.MakeDir("home");
        for (int i = 0; i < kFiles; ++i) {
            tree.WriteFile("study/" + Name(i) + ".dcm", "image " + std::to_string(i));
        }
    }

    std::vector<std::string> Command(std::vector<std::string> args) const {
        std::vector<std::string> argv = {"env",
                                         "XDG_CONFIG_HOME=" + tree.Path("home/config"),
                                         "HOME=" + tree.Path("home"),
                                         CIRROLIFT_UPLOAD_BINARY,
                                         "--service-url",
                                         service.BaseUrl(),
                                         "--no-history"};
        argv.insert(argv.end(), args.begin(), args.end());
        return argv;
    }

    // Starts a run and waits until it has started `count` files ("Sending N of M" lines).
    static bool WaitForFilesStarted(ChildProcess& run, int count) {
        const auto giveUp = Clock::now() + std::chrono::seconds(120);
        while (Clock::now() < giveUp) {
            const std::string line = run.ReadLine(std::chrono::seconds(5));
            if (line.rfind("Sending " + std::to_string(count) + " of ", 0) == 0) {
                return true;
            }
        }
        return false;
    }

    ServiceProcess service;
    TempFolder tree;
};

TEST_F(ResumeCycleTest, EveryFileOnceButTheUncertainOnesTheReportNames) {
    const auto start = Clock::now();
    const std::string report = tree.Path("run.json");
    {
        ChildProcess first(Command({"--folder", tree.Path("study"), "--report", report}));
        ASSERT_TRUE(WaitForFilesStarted(first, kFiles / 5));
        EXPECT_EQ(first.Signal(SIGINT), 8);
    }
    // Interrupted twice in a row while the service holds the requests on their way: the
    // registrations among them are cut and their files end uncertain, though the service takes
    // them in once it goes on.
    for (int cut = 0; cut < 2; ++cut) {
        ChildProcess resumed(Command({"--resume", report}));
        ASSERT_TRUE(WaitForFilesStarted(resumed, kFiles / 5));
        service.Freeze();
        resumed.Interrupt(SIGINT);
        EXPECT_EQ(resumed.Signal(SIGINT), 8);
        service.Thaw();
        const json cutReport = json::parse(ReadFile(report));
        EXPECT_EQ(cutReport.at("end"), "cancelled");
    }
    const json beforeLast = json::parse(ReadFile(report));
    const ProgramRun last =
        RunProgram(Command({"--resume", report, "-q"}), {}, "", std::chrono::seconds(300));
    ASSERT_EQ(last.exitCode, 0) << last.err;

    const json done = json::parse(ReadFile(report));
    EXPECT_EQ(done.at("end"), "completed");
    EXPECT_EQ(done.at("totals").at("sent"), kFiles);
    const std::string code = done.at("accessCode");
    std::map<std::string, bool> named;
    for (const json& path : done.at("resentUncertain")) {
        named[path.get<std::string>()] = true;
    }
    const std::map<std::string, int> seen =
        Registrations(HttpGet(service.BaseUrl() + "/files?code=" + code));
    int twice = 0;
    for (int i = 0; i < kFiles; ++i) {
        const auto it = seen.find(Name(i));
        ASSERT_NE(it, seen.end()) << Name(i) << " is not on the service";
        if (it->second > 1) {
            ++twice;
            EXPECT_TRUE(named[tree.Path("study/" + Name(i) + ".dcm")])
                << Name(i) << " is listed " << it->second << " times, and the report does not say";
        }
        EXPECT_LE(it->second, 2) << Name(i);
    }
    std::cout << "resume cycle on " << kFiles
              << " files: " << beforeLast.at("totals").at("uncertain")
              << " uncertain before the last resume, " << named.size() << " named as sent again, "
              << twice << " listed twice; "
              << std::chrono::duration<double>(Clock::now() - start).count() << " s\n";
}

}  // namespace
