// Ctrl-C (or a SIGTERM from a job scheduler) during a run of the real program: the files in
// flight are given up, the rest are not started, and the run says so and exits with 8.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "testkit/ChildProcess.h"
#include "testkit/RawHttpServer.h"
#include "testkit/TempFolder.h"

namespace {

using Reply = RawHttpServer::Reply;

bool Contains(const std::vector<std::string>& paths, const std::string& path) {
    return std::find(paths.begin(), paths.end(), path) != paths.end();
}

TEST(CliCancelTest, FirstSignalCancelsTheRunAndSaysSo) {
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        // Every file's upload is taken and never answered.
        RawHttpServer server;
        server.SetAnswer("/php/getRealAddress.php", Reply::Text(200, server.BaseUrl()));
        server.SetAnswer("/php/createAccessCode.php", Reply::Text(200, "Q123456789012"));
        server.SetAnswer("/php/uploadC.php", Reply::Fault(RawHttpServer::Action::Stall));
        TempFolder tree;
        for (const char* name : {"IM1.dcm", "IM2.dcm", "IM3.dcm", "IM4.dcm", "IM5.dcm"}) {
            tree.WriteFile(std::string("study/") + name, name);
        }
        tree.MakeDir("home");
        ChildProcess upload({"env", "XDG_CONFIG_HOME=" + tree.Path("home/config"),
                             "HOME=" + tree.Path("home"), CIRROLIFT_UPLOAD_BINARY, "--service-url",
                             server.BaseUrl(), "--folder", tree.Path("study"), "--parallel", "2",
                             "--report", tree.Path("run.json")});
        ASSERT_TRUE(upload.Running());
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!Contains(server.Paths(), "/php/uploadC.php") &&
               std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_TRUE(Contains(server.Paths(), "/php/uploadC.php"));

        EXPECT_EQ(upload.Signal(signal), 8);
        // The output has ended; the summary has blank lines, so read a fixed number of lines.
        std::string out;
        for (int i = 0; i < 12; ++i) {
            out += upload.ReadLine(std::chrono::seconds(1)) + "\n";
        }
        EXPECT_NE(out.find("Access code: Q123456789012\n"), std::string::npos) << out;
        EXPECT_NE(out.find("Sent 0 of 5\n"), std::string::npos) << out;
        EXPECT_NE(out.find("The upload was cancelled."), std::string::npos) << out;
        // Nothing new was started after the signal: at most the two in flight went out.
        int uploads = 0;
        for (const std::string& path : server.Paths()) {
            uploads += path == "/php/uploadC.php";
        }
        EXPECT_LE(uploads, 2);

        // The cancelled run leaves its report, so that it can be resumed.
        const nlohmann::json report = nlohmann::json::parse(ReadFile(tree.Path("run.json")));
        EXPECT_EQ(report.at("end"), "cancelled");
        EXPECT_EQ(report.at("exitStatus"), 8);
        EXPECT_EQ(report.at("accessCode"), "Q123456789012");
        EXPECT_EQ(report.at("totals").at("sent"), 0);
        EXPECT_EQ(report.at("totals").at("files"), 5);
    }
}

// A registration on its way when Ctrl-C comes is waited for, and said so; a second Ctrl-C cuts
// it: the run ends at once with its report, and the file is uncertain, since the service may
// list it.
TEST(CliCancelTest, SecondSignalCutsTheRegistrationsWaitedFor) {
    RawHttpServer server;
    server.SetAnswer("/php/getRealAddress.php", Reply::Text(200, server.BaseUrl()));
    server.SetAnswer("/php/createAccessCode.php", Reply::Text(200, "Q123456789012"));
    server.SetAnswer("/php/uploadC.php", Reply::Text(200, "stored"));
    server.SetAnswer("/php/addFileSL.php", Reply::Fault(RawHttpServer::Action::Stall));
    TempFolder tree;
    tree.WriteFile("study/IM1.dcm", "IM1");
    tree.WriteFile("study/IM2.dcm", "IM2");
    tree.MakeDir("home");
    ChildProcess upload(
        {"env", "XDG_CONFIG_HOME=" + tree.Path("home/config"), "HOME=" + tree.Path("home"),
         CIRROLIFT_UPLOAD_BINARY, "--service-url", server.BaseUrl(), "--folder", tree.Path("study"),
         "--parallel", "1", "--no-history", "--report", tree.Path("run.json")},
        tree.Path("err.txt"));
    ASSERT_TRUE(upload.Running());
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!Contains(server.Paths(), "/php/addFileSL.php") &&
           std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(Contains(server.Paths(), "/php/addFileSL.php"));
    upload.Interrupt(SIGINT);
    const std::string waiting = "Waiting for 1 registrations to be answered...";
    while (ReadFile(tree.Path("err.txt")).find(waiting) == std::string::npos &&
           std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_NE(ReadFile(tree.Path("err.txt")).find(waiting), std::string::npos);

    EXPECT_EQ(upload.Signal(SIGINT), 8);
    const nlohmann::json report = nlohmann::json::parse(ReadFile(tree.Path("run.json")));
    EXPECT_EQ(report.at("end"), "cancelled");
    EXPECT_EQ(report.at("files").at(0).at("outcome"), "uncertain");
    EXPECT_EQ(report.at("files").at(1).at("outcome"), "skipped");
    EXPECT_EQ(report.at("totals").at("sent"), 0);
}

}  // namespace
