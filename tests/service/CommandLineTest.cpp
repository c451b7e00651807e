#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include "testkit/ChildProcess.h"
#include "testkit/ServiceProcess.h"
#include "testkit/ServiceRequests.h"
#include "testkit/TempFolder.h"
#include "testkit/TerminalChild.h"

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

// At a terminal the password is read with echo off, and echo is back however the prompt ends:
// the password typed, or Ctrl-C, which ends the program as SIGINT does.
TEST(AddUserTest, PasswordPromptAtATerminalLeavesEchoOn) {
    const struct {
        const char* label;
        const char* keys;
        int exitCode;
    } cases[] = {
        {"password typed", "s3cret-typed\n", 0},
        {"Ctrl-C", "\x03", 128 + SIGINT},
    };
    for (const auto& c : cases) {
        TempFolder data;
        TerminalChild child(
            {ServiceProcess::BinaryPath(), "--data", data.Root(), "adduser", "hal"});
        ASSERT_TRUE(child.WaitForOutput("Password: ", std::chrono::seconds(30))) << child.Output();
        ASSERT_TRUE(child.WaitForEcho(false, std::chrono::seconds(30))) << c.label;
        child.Type(c.keys);
        EXPECT_EQ(child.Wait(std::chrono::seconds(60)), c.exitCode) << c.label << child.Output();
        EXPECT_TRUE(child.EchoIsOn()) << c.label;
        EXPECT_EQ(child.Output().find("s3cret"), std::string::npos) << "echoed: " << child.Output();
    }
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

// The program that is installed is built without the fault options: it refuses them as any
// unknown option, and its help (and so its manual page) does not name them.
TEST(CommandLineTest, TheInstalledProgramHasNoTestOptions) {
    const ProgramRun refused = RunProgram(
        {CIRROLIFT_INSTALLED_SERVICE_BINARY, "--fail-upload-nth", "2", "--listen", "127.0.0.1:0"});
    EXPECT_EQ(refused.exitCode, 2) << refused.err;
    EXPECT_NE(refused.err.find("unknown argument: --fail-upload-nth"), std::string::npos)
        << refused.err;
    const ProgramRun help = RunProgram({CIRROLIFT_INSTALLED_SERVICE_BINARY, "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.find("Test options"), std::string::npos) << help.out;
    EXPECT_EQ(help.out.find("fail-upload-nth"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("Exit status: 0 "), std::string::npos) << help.out;
}

TEST(CommandLineTest, VersionNamesTheProgramAndItsVersion) {
    const ProgramRun version = RunService({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "cirrolift-service " CIRROLIFT_VERSION "\n");
}

// A second service must not share the first one's port (the kernel would split the clients
// between them) nor its data folder (it would clear the first one's uploads in flight).
TEST(CommandLineTest, ASecondServiceOnTheSamePortOrDataFolderRefusesToStart) {
    ServiceProcess first;
    ASSERT_TRUE(first.Running()) << first.Error();
    const fs::path inFlight = fs::path(first.DataDir()) / "incoming" / "upload.part";
    WriteFile(inFlight, "half a file");
    TempFolder otherData;
    const std::string samePort = "127.0.0.1:" + std::to_string(first.Port());
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int exitCode;
        const char* message;
    };
    const Case cases[] = {
        {"same port", {"--listen", samePort, "--data", otherData.Root()}, 3, "port is taken"},
        {"same data folder",
         {"--listen", "127.0.0.1:0", "--data", first.DataDir()},
         4,
         "in use by another cirrolift-service"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv = {ServiceProcess::BinaryPath()};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        // The limit only guards against a hang: a refusal comes at once.
        const ProgramRun second = RunProgram(argv, {}, "", std::chrono::seconds(20));
        EXPECT_EQ(second.exitCode, c.exitCode) << c.what << ": " << second.err;
        EXPECT_NE(second.err.find(c.message), std::string::npos) << c.what << ": " << second.err;
        EXPECT_TRUE(second.out.empty()) << c.what << " printed an address: " << second.out;
    }
    EXPECT_TRUE(fs::exists(inFlight)) << "the second service cleared the first one's uploads";
    EXPECT_EQ(Login(first.Port(), "nobody", "x").status, 403) << "the first one still answers";
}

}  // namespace
