#include <gtest/gtest.h>

#include <filesystem>

#include "service/ServiceProcess.h"
#include "service/ServiceRequests.h"
#include "testkit/ChildProcess.h"
#include "testkit/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// Runs the binary with these arguments and no standard input.
ProgramRun RunService(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {ServiceProcess::BinaryPath()};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgram(argv);
}

std::string ReadTree(const fs::path& dir) {
    std::string all;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        if (entry.is_regular_file()) {
            all += ReadFile(entry.path());
        }
    }
    return all;
}

TEST(AddUserTest, StoresOnlyAHashOfThePasswordFromStandardInput) {
    ServiceProcess service;
    ASSERT_TRUE(service.Running()) << service.Error();
    const std::string password = "Pa55-word-in-the-clear";
    ASSERT_TRUE(service.AddUser("erin", password));
    EXPECT_EQ(Login(service.Port(), "erin", password).body, "OK");
    ASSERT_EQ(service.Stop(), 0);
    std::string stored = ReadTree(service.DataDir());
    EXPECT_EQ(stored.find(password), std::string::npos);
    EXPECT_NE(stored.find("$argon2id$"), std::string::npos);
}

TEST(AddUserTest, RefusesADuplicateAnEmptyPasswordAndABadName) {
    ServiceProcess service(ServiceProcess::Accounts{{"frank", "one"}});
    ASSERT_TRUE(service.Running()) << service.Error();
    const std::string data = service.DataDir();
    EXPECT_NE(ServiceProcess::RunWithInput({"--data", data, "adduser", "frank"}, "two\n"), 0);
    EXPECT_NE(ServiceProcess::RunWithInput({"--data", data, "adduser", "gina"}, "\n"), 0);
    EXPECT_NE(ServiceProcess::RunWithInput({"--data", data, "adduser", "gina"}, ""), 0);
    EXPECT_NE(ServiceProcess::RunWithInput({"--data", data, "adduser", "bad\nname"}, "pw\n"), 0);
    EXPECT_NE(ServiceProcess::RunWithInput({"--data", data, "adduser", ""}, "pw\n"), 0);
    EXPECT_EQ(Login(service.Port(), "frank", "one").body, "OK") << "the first password stays";
    EXPECT_EQ(Login(service.Port(), "frank", "two").status, 403);
    EXPECT_EQ(Login(service.Port(), "gina", "").status, 403);
}

// Every refusal is in ServiceOptionsTest; these show that a refusal ends the program with 2.
TEST(CommandLineTest, RefusesBadOptionsAndNonLoopbackAddresses) {
    const std::vector<std::vector<std::string>> refused = {
        {"--listen", "192.0.2.1:8080"},
        {"--listen", "0.0.0.0:8080"},
        {"--listen", "[::]:8080"},
        {"--listen", "example.com:80"},
        {"--listen", "127.0.0.1:70000"},
        {"--listen", "127.0.0.1"},
        {"--max-upload", "0"},
        {"--max-upload", "12X"},
        {"--fail-upload-nth", "0"},
        {"--no-such-option"},
        {"--data"},
    };
    for (const auto& args : refused) {
        EXPECT_EQ(RunService(args).exitCode, 2) << args[0] << " " << args.back();
    }
}

TEST(CommandLineTest, HelpNamesTheTestOptionAsSuch) {
    const ProgramRun help = RunService({"--help"});
    const std::string& out = help.out;
    EXPECT_EQ(help.exitCode, 0);
    size_t tests = out.find("Test options");
    ASSERT_NE(tests, std::string::npos) << out;
    EXPECT_GT(out.find("--fail-upload-nth N"), tests);
    EXPECT_NE(out.find("--listen ADDRESS:PORT"), std::string::npos);
    // The manual page is made from this text, so it carries the exit statuses too.
    EXPECT_NE(out.find("Exit status: 0 "), std::string::npos) << out;
}

}  // namespace
