#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/LxRegistry.h"
#include "testkit/ChildProcess.h"
#include "testkit/PrivateHome.h"
#include "testkit/RawHttpServer.h"
#include "testkit/TempFolder.h"
#include "upload/DicomFiles.h"

namespace {

using Reply = RawHttpServer::Reply;

// Runs cirrolift-upload with its settings and home in a temporary folder and no password in
// the environment, against a scripted service (unless the arguments name another).
class CliProgramTest : public ::testing::Test {
protected:
    CliProgramTest() {
        // Scripted on the server, which reads them under its lock while a run talks to it.
        server.SetAnswer("/php/getRealAddress.php", Reply::Text(200, server.BaseUrl()));
        server.SetAnswer("/php/createAccessCode.php", Reply::Text(200, "Q123456789012"));
        server.SetAnswer("/php/remoteLogin.php", Reply::Text(200, "OK"));
        tree.WriteFile("study/IM1.dcm", "1");
        tree.WriteFile("study/IM2.dcm", "2");
        tree.WriteFile("study/notes.txt", "n");
        tree.MakeDir("home");
    }

    std::vector<std::string> Environment(std::vector<std::string> extra = {}) const {
        std::vector<std::string> env = {"XDG_CONFIG_HOME=" + tree.Path("home/config"),
                                        "HOME=" + tree.Path("home"), "CIRROLIFT_PASSWORD"};
        env.insert(env.end(), extra.begin(), extra.end());
        return env;
    }

    ProgramRun Run(std::vector<std::string> args, const std::string& input = std::string(),
                   std::vector<std::string> env = {}) const {
        args.insert(args.begin(), CIRROLIFT_UPLOAD_BINARY);
        return RunProgram(args, Environment(std::move(env)), input);
    }

    // The arguments that point the program at the scripted service.
    std::vector<std::string> Service(std::vector<std::string> args) const {
        args.insert(args.begin(), {"--service-url", server.BaseUrl()});
        return args;
    }

    TempFolder tree;
    RawHttpServer server{[](const RawHttpServer::Request&) { return Reply::Text(200, "ok"); }};
};

TEST_F(CliProgramTest, HelpAndVersion) {
    const ProgramRun help = Run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.rfind("Usage: cirrolift-upload", 0), 0u);
    EXPECT_NE(help.out.find(CIRROLIFT_DEFAULT_SERVICE_URL), std::string::npos);
    const ProgramRun version = Run({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out.rfind("cirrolift-upload ", 0), 0u);
}

TEST_F(CliProgramTest, UsageErrorsExitWithTwo) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--bogus"},
                                                 {"--folder"},
                                                 {"--password", "secret"},
                                                 {"--parallel", "0"},
                                                 {"--parallel=17"},
                                                 {"--retries", "-1"},
                                                 {"--retries", "10"},
                                                 {"--retries", "two"},
                                                 {"--parallel"},
                                                 {"--access-code", "Q12345", "x"},
                                                 {"--access-code", "Q123\x1b[2J4567", "x"}}) {
        const ProgramRun run = Run(args);
        EXPECT_EQ(run.exitCode, 2) << args[0];
        EXPECT_NE(run.err.find("Try 'cirrolift-upload --help'"), std::string::npos);
    }
}

struct StopCase {
    const char* label;
    std::vector<std::string> args;
    std::vector<std::string> env;
    int exitCode;
    const char* err;
};

// Each way the program stops before sending a file; none of them reaches the service's upload.
TEST_F(CliProgramTest, StopsBeforeSendingWithTheRightStatus) {
    const std::string file = tree.Path("study/IM1.dcm");
    const std::vector<StopCase> cases = {
        {"no source", {}, {}, 2, "Specify either source folder or file\n"},
        {"empty user name", {"--file", file, "--account", ""}, {}, 2, "Enter user name first\n"},
        {"no password", {"--file", file, "--account", "bob"}, {}, 2, "Enter password first\n"},
        {"empty password",
         {"--file", file, "--account", "bob"},
         {"CIRROLIFT_PASSWORD="},
         2,
         "Enter password first\n"},
        {"nothing found", {"--folder", tree.Path("study/none")}, {}, 5, "No files found\n"},
        {"declined", {"--dicomdir", MakeDicomDir(tree, "cd", {"DOE^JOHN"})}, {}, 7, ""},
        // A DICOMDIR that once made DCMTK throw reads as one without patients.
        {"unreadable DICOMDIR",
         {"--dry-run", "--dicomdir",
          CIRROLIFT_FUZZ_FOUND_DIR "/dicomdir_import/overlong-record-type"},
         {},
         7,
         "Following patient(s) found:\n\n do you want to proceed?"},
    };
    for (const StopCase& c : cases) {
        const ProgramRun run = Run(Service(c.args), std::string(), c.env);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.label;
        EXPECT_NE(run.err.find(c.err), std::string::npos) << c.label << ": " << run.err;
        EXPECT_EQ(run.out, "") << c.label;
    }
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(CliProgramTest, DryRunListsInUploadOrderAndSendsNothing) {
    const std::string dicomDir = MakeDicomDir(tree, "cd", {"DOE^JOHN", "ROE^JANE"});
    const std::vector<std::string> args =
        Service({"--dry-run", "--file", tree.Path("study/IM2.dcm"), "--folder", tree.Path("study"),
                 "--dicomdir", dicomDir});
    const std::string listed = tree.Path("study/IM2.dcm") + "\n" + tree.Path("study/IM1.dcm") +
                               "\n" + tree.Path("study/IM2.dcm") + "\n" +
                               tree.Path("cd/IMAGES/IM1") + "\n" + tree.Path("cd/IMAGES/IM2") +
                               "\n";

    const ProgramRun answeredYes = Run(args, "yes please\n");
    EXPECT_EQ(answeredYes.exitCode, 0);
    EXPECT_EQ(answeredYes.out, listed);
    EXPECT_NE(answeredYes.err.find("Following patient(s) found:\nDOE^JOHN\nROE^JANE\n\n do you "
                                   "want to proceed?"),
              std::string::npos);

    std::vector<std::string> confirmed = args;
    confirmed.push_back("--yes");
    const ProgramRun assumedYes = Run(confirmed);  // no input at all: --yes does not ask
    EXPECT_EQ(assumedYes.out, listed);
    EXPECT_EQ(assumedYes.err.find("Following"), std::string::npos);

    // The same sources named by what they are, in any order, give the same list.
    const ProgramRun positional =
        Run(Service({"-ny", dicomDir, tree.Path("study"), "--", tree.Path("study/IM2.dcm")}));
    EXPECT_EQ(positional.exitCode, 0) << positional.err;
    EXPECT_EQ(positional.out, listed);

    // No, or the end of input, keeps the other sources.
    for (const std::string& input : {std::string("n\n"), std::string()}) {
        const ProgramRun declined = Run(args, input);
        EXPECT_EQ(declined.exitCode, 0);
        EXPECT_EQ(declined.out, tree.Path("study/IM2.dcm") + "\n" + tree.Path("study/IM1.dcm") +
                                    "\n" + tree.Path("study/IM2.dcm") + "\n");
    }
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(CliProgramTest, ExtensionComesFromTheOptionElseTheStoredSettingElseDcm) {
    const std::vector<std::string> args = {"--dry-run", "--folder", tree.Path("study")};
    const std::string dcm = tree.Path("study/IM1.dcm") + "\n" + tree.Path("study/IM2.dcm") + "\n";
    const std::string txt = tree.Path("study/notes.txt") + "\n";
    EXPECT_EQ(Run(args).out, dcm);

    {
        ScopedEnv config("XDG_CONFIG_HOME", tree.Path("home/config"));
        CLxRegistry settings(LxRootKey::CurrentUser, kCirroliftSettingsKey, true);
        settings.WriteString("Extension", "TXT");
    }
    const ProgramRun stored = Run({"-v", "-n", tree.Path("study")});
    EXPECT_EQ(stored.out, txt);
    EXPECT_NE(stored.err.find("Stored setting Extension: TXT\n"), std::string::npos);

    std::vector<std::string> given = args;
    given.insert(given.end(), {"--extension", "dcm"});
    EXPECT_EQ(Run(given).out, dcm);
    std::vector<std::string> ignored = args;
    ignored.insert(ignored.end(), {"--no-settings", "-v"});
    const ProgramRun unset = Run(ignored);
    EXPECT_EQ(unset.out, dcm);
    EXPECT_EQ(unset.err.find("Stored setting"), std::string::npos);

    // Several folders make one run over all of them, in the order given.
    tree.WriteFile("other/IM9.dcm", "9");
    EXPECT_EQ(Run({"-n", "--no-settings", tree.Path("other"), tree.Path("study")}).out,
              tree.Path("other/IM9.dcm") + "\n" + dcm);
}

TEST_F(CliProgramTest, ServiceUrlComesFromTheStoredSettingWhenNotGiven) {
    {
        ScopedEnv config("XDG_CONFIG_HOME", tree.Path("home/config"));
        CLxRegistry settings(LxRootKey::CurrentUser, kCirroliftSettingsKey, true);
        settings.WriteString("AccessURL", server.BaseUrl().c_str());
    }
    const ProgramRun run = Run({"--file", tree.Path("study/IM1.dcm")});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(server.Paths().front(), "/php/getRealAddress.php");
}

TEST_F(CliProgramTest, FailuresBeforeTheFilesHaveTheirOwnStatus) {
    const std::string file = tree.Path("study/IM1.dcm");

    const ProgramRun noService = Run({"--service-url", "http://127.0.0.1:1", "--file", file});
    EXPECT_EQ(noService.exitCode, 3);
    EXPECT_EQ(noService.err, "Failed to connect to the Norvane Cloud\n");

    const ProgramRun noLogin =
        Run({"--service-url", "http://127.0.0.1:1", "--file", file, "--account", "bob"}, "",
            {"CIRROLIFT_PASSWORD=pw"});
    EXPECT_EQ(noLogin.exitCode, 3);
    EXPECT_EQ(noLogin.err, "Failed to connect to the Norvane Cloud\n");

    server.SetAnswer("/php/remoteLogin.php", Reply::Text(200, "Wrong password"));
    const ProgramRun refused =
        Run(Service({"--file", file, "--account", "bob"}), "", {"CIRROLIFT_PASSWORD=pw"});
    EXPECT_EQ(refused.exitCode, 6);
    EXPECT_EQ(refused.err, "Login failed\nWrong password\n");

    server.SetAnswer("/php/createAccessCode.php", Reply::Text(200, "Q123456"));
    const ProgramRun shortCode = Run(Service({"--file", file}));
    EXPECT_EQ(shortCode.exitCode, 4);
    EXPECT_EQ(shortCode.out, "Access code: Q123456\n");
    EXPECT_EQ(shortCode.err, "Failed to get access code from the Norvane Cloud\n");
    for (const std::string& path : server.Paths()) {
        EXPECT_NE(path, "/php/uploadC.php");
    }
}

TEST_F(CliProgramTest, QuietKeepsTheAccessCodeAndTheFailures) {
    const ProgramRun run = Run(
        Service({"--quiet", "--file", tree.Path("missing.dcm"), "--folder", tree.Path("study")}));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "Access code: Q123456789012\n");
    EXPECT_EQ(run.err.rfind(tree.Path("missing.dcm") + ": upload request failed: ", 0), 0u)
        << run.err;
}

}  // namespace
