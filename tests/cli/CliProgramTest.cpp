/*
 * Starts the real uploader as a child process and judges it from outside, by exit status, standard
 * output, standard error and the requests a local HTTP server has recorded. GoogleTest builds the
 * fixture anew for every test, so scripted answers, stored settings and files do not leak from one
 * test to the next. A test first prepares files, settings and answers, then passes its arguments
 * through Service, which adds the server's address, and through Run, which adds the binary and a
 * controlled environment. The recorded requests are read after the child has ended, mostly to
 * prove that nothing was sent. Password entry needs a terminal, so that test drives the child
 * through TerminalChild instead of Run.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "cli/CliExitCodes.h"
#include "support/LxRegistry.h"
#include "testkit/ChildProcess.h"
#include "testkit/PrivateHome.h"
#include "testkit/RawHttpServer.h"
#include "testkit/TempFolder.h"
#include "testkit/TerminalChild.h"
#include "testkit/DicomFiles.h"

namespace {

using Reply = RawHttpServer::Reply;

// Runs cirrolift-upload with its settings and home in a temporary folder and no password in
// the environment, against a scripted service (unless the arguments name another).
class CliProgramTest : public ::testing::Test {
protected:
    // Gives a complete successful conversation as the starting point, so that a test scripts just
    // the answer it wants to go wrong.
    CliProgramTest() {
        // Scripted on the server, which reads them under its lock while a run talks to it.
        server.SetAnswer("/php/getRealAddress.php", Reply::Text(200, server.BaseUrl()));
        // Has 13 characters, well over the 8 below which the program rejects a code the service
        // gives.
        server.SetAnswer("/php/createAccessCode.php", Reply::Text(200, "Q123456789012"));
        server.SetAnswer("/php/remoteLogin.php", Reply::Text(200, "OK"));
        // The study files hold one byte each, and the dry run in JSON relies on that when it
        // expects a size of 1. The .txt file must stay out of a run until the extension setting
        // asks for it.
        tree.WriteFile("study/IM1.dcm", "1");
        tree.WriteFile("study/IM2.dcm", "2");
        tree.WriteFile("study/notes.txt", "n");
        tree.MakeDir("home");
    }

    // Both variables point into the temporary folder, so the child neither reads nor changes the
    // settings of whoever runs the tests. The name without an equals sign takes a password set in
    // the developer's shell away from the child.
    std::vector<std::string> Environment(std::vector<std::string> extra = {}) const {
        std::vector<std::string> env = {"XDG_CONFIG_HOME=" + tree.Path("home/config"),
                                        "HOME=" + tree.Path("home"), "CIRROLIFT_PASSWORD"};
        // The extras go last, after the bare CIRROLIFT_PASSWORD, so that a test can put a password
        // back with an entry such as CIRROLIFT_PASSWORD=pw.
        env.insert(env.end(), extra.begin(), extra.end());
        return env;
    }

    // Takes the arguments by value, because the binary's path is put in front of them and callers
    // reuse their own list for further runs. With the default input the child meets the end of its
    // input as soon as it asks something.
    ProgramRun Run(std::vector<std::string> args, const std::string& input = std::string(),
                   std::vector<std::string> env = {}) const {
        args.insert(args.begin(), CIRROLIFT_UPLOAD_BINARY);
        return RunProgram(args, Environment(std::move(env)), input);
    }

    // The arguments that point the program at the scripted service.
    std::vector<std::string> Service(std::vector<std::string> args) const {
        // Inserted at the front, not appended: a list may contain "--", and what follows that is
        // read as a path and no longer as an option.
        args.insert(args.begin(), {"--service-url", server.BaseUrl()});
        return args;
    }

    // Declared before the server, so it is destroyed after it.
    TempFolder tree;
    // The handler answers the paths that have no scripted answer, such as uploadC.php and
    // addFileSL.php, with 200, which is how an upload succeeds without further setup.
    RawHttpServer server{[](const RawHttpServer::Request&) { return Reply::Text(200, "ok"); }};
};

TEST_F(CliProgramTest, HelpAndVersion) {
    const ProgramRun help = Run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    // rfind with position 0 can match at the very start and nowhere else, so this is a "starts
    // with" test; the same form is used throughout these tests.
    EXPECT_EQ(help.out.rfind("Usage: cirrolift-upload", 0), 0u);
    EXPECT_NE(help.out.find(CIRROLIFT_DEFAULT_SERVICE_URL), std::string::npos);
    const ProgramRun version = Run({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out.rfind("cirrolift-upload ", 0), 0u);
}

TEST_F(CliProgramTest, UsageErrorsExitWithTwo) {
    // The first element spells out its type because a list made of nothing but nested braces gives
    // the loop no type to deduce. Values on both sides of the ranges are tried: 0 and 65 for
    // --parallel, -1 and 10 for --retries. The last access code has 12 characters, counting the
    // escape byte as one, so it is not its length that gets it refused but the control character.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--bogus"},
                                                 {"--folder"},
                                                 {"--password", "secret"},
                                                 {"--parallel", "0"},
                                                 {"--parallel=65"},
                                                 {"--parallel=Auto"},
                                                 {"--retries", "-1"},
                                                 {"--retries", "10"},
                                                 {"--retries", "two"},
                                                 {"--parallel"},
                                                 {"--access-code", "Q12345", "x"},
                                                 {"--access-code", "Q123\x1b[2J4567", "x"}}) {
        // Called without Service, since a wrong call has to end before an address matters.
        const ProgramRun run = Run(args);
        EXPECT_EQ(run.exitCode, 2) << args[0];
        EXPECT_NE(run.err.find("Try 'cirrolift-upload --help'"), std::string::npos);
    }
}

// One call that must end early, with what it has to say and return.
struct StopCase {
    const char* label;
    std::vector<std::string> args;
    // Added after the fixture's own environment, so an entry here can override the missing
    // password.
    std::vector<std::string> env;
    int exitCode;
    // Searched for within standard error, not compared with the whole of it.
    const char* err;
};

// Each way the program stops before sending a file; none of them reaches the service's upload.
TEST_F(CliProgramTest, StopsBeforeSendingWithTheRightStatus) {
    const std::string file = tree.Path("study/IM1.dcm");
    tree.MakeDir("empty");
    // Status 2 stands for a call that lacks something, 5 for sources without files and 7 for a
    // DICOMDIR whose patients were not confirmed. An unset password and one set to nothing must
    // end the same way.
    const std::vector<StopCase> cases = {
        {"no source", {}, {}, 2, "Specify either source folder or file\n"},
        {"empty user name", {"--file", file, "--account", ""}, {}, 2, "Enter user name first\n"},
        {"no password", {"--file", file, "--account", "bob"}, {}, 2, "Enter password first\n"},
        {"empty password",
         {"--file", file, "--account", "bob"},
         {"CIRROLIFT_PASSWORD="},
         2,
         "Enter password first\n"},
        {"nothing found", {"--folder", tree.Path("empty")}, {}, 5, "No files found\n"},
        {"declined", {"--dicomdir", MakeDicomDir(tree, "cd", {"DOE^JOHN"})}, {}, 7, ""},
        // A DICOMDIR that once made DCMTK throw reads as one without patients.
        {"unreadable DICOMDIR",
         {"--dry-run", "--dicomdir",
          CIRROLIFT_FUZZ_FOUND_DIR "/dicomdir_import/overlong-record-type"},
         {},
         7,
         "Following patient(s) found: 0\n\n do you want to proceed?"},
    };
    for (const StopCase& c : cases) {
        // The input is empty, so the question about a DICOMDIR's patients meets the end of input.
        // That counts as no, and as these cases have no other source, the run ends with 7 instead
        // of going on.
        const ProgramRun run = Run(Service(c.args), std::string(), c.env);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.label;
        EXPECT_NE(run.err.find(c.err), std::string::npos) << c.label << ": " << run.err;
        EXPECT_EQ(run.out, "") << c.label;
    }
    // Stricter than a check for uploads: even the first request, for the real address, must not
    // have been made.
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(CliProgramTest, DryRunListsInUploadOrderAndSendsNothing) {
    // Makes one image per patient, so two names give cd/IMAGES/IM1 and cd/IMAGES/IM2.
    const std::string dicomDir = MakeDicomDir(tree, "cd", {"DOE^JOHN", "ROE^JANE"});
    const std::vector<std::string> args =
        Service({"--dry-run", "--file", tree.Path("study/IM2.dcm"), "--folder", tree.Path("study"),
                 "--dicomdir", dicomDir});
    // The expected order goes by kind: single files, then folders, then the DICOMDIR's images.
    // IM2.dcm stands there twice because it is named itself and also found in its folder;
    // duplicates are kept. notes.txt is absent because the extension is dcm.
    const std::string listed = tree.Path("study/IM2.dcm") + "\n" + tree.Path("study/IM1.dcm") +
                               "\n" + tree.Path("study/IM2.dcm") + "\n" +
                               tree.Path("cd/IMAGES/IM1") + "\n" + tree.Path("cd/IMAGES/IM2") +
                               "\n";

    // An answer that begins with yes is enough, even with more words after it.
    const ProgramRun answeredYes = Run(args, "yes please\n");
    EXPECT_EQ(answeredYes.exitCode, 0);
    EXPECT_EQ(answeredYes.out, listed);
    // The question goes to standard error, which keeps standard output a plain list of paths that
    // another program can read.
    EXPECT_NE(answeredYes.err.find("Following patient(s) found: 2\nDOE^JOHN\nROE^JANE\n\n do you "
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
    // -ny joins the short forms of --dry-run and --yes. The DICOMDIR is named first and the single
    // file last, the reverse of the first call, yet the list is the same.
    EXPECT_EQ(positional.exitCode, 0) << positional.err;
    EXPECT_EQ(positional.out, listed);

    // No, or the end of input, keeps the other sources.
    for (const std::string& input : {std::string("n\n"), std::string()}) {
        // Only the DICOMDIR's two images drop out. The status is 0 here and not 7, because the
        // file and the folder still leave something to do.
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
    // Has to run before the setting is stored below, as it shows the fallback to dcm.
    EXPECT_EQ(Run(args).out, dcm);

    {
        // Sets the variable in the test's own process to the folder Environment gives the child,
        // so both use the same settings. The block puts the variable back before the child is
        // started, and settings, declared later, is destroyed while it is still set.
        ScopedEnv config("XDG_CONFIG_HOME", tree.Path("home/config"));
        CLxRegistry settings(LxRootKey::CurrentUser, kCirroliftSettingsKey, true);
        // In capitals on purpose: it must still match notes.txt.
        settings.WriteString("Extension", "TXT");
    }
    const ProgramRun stored = Run({"-v", "-n", tree.Path("study")});
    EXPECT_EQ(stored.out, txt);
    EXPECT_NE(stored.err.find("Stored setting Extension: TXT\n"), std::string::npos);

    // TXT is still stored from above, so getting the dcm files shows that the option wins over the
    // setting.
    std::vector<std::string> given = args;
    given.insert(given.end(), {"--extension", "dcm"});
    EXPECT_EQ(Run(given).out, dcm);
    std::vector<std::string> ignored = args;
    // With -v a stored setting would be reported, as the run above shows; its absence proves that
    // the setting was not read, and not just that it lost to another value.
    ignored.insert(ignored.end(), {"--no-settings", "-v"});
    const ProgramRun unset = Run(ignored);
    EXPECT_EQ(unset.out, dcm);
    EXPECT_EQ(unset.err.find("Stored setting"), std::string::npos);

    // Several folders make one run over all of them, in the order given.
    tree.WriteFile("other/IM9.dcm", "9");
    // Needs --no-settings because the stored TXT would otherwise find notes.txt and none of the
    // .dcm files.
    EXPECT_EQ(Run({"-n", "--no-settings", tree.Path("other"), tree.Path("study")}).out,
              tree.Path("other/IM9.dcm") + "\n" + dcm);
}

TEST_F(CliProgramTest, ServiceUrlComesFromTheStoredSettingWhenNotGiven) {
    {
        // Same arrangement as for the extension: this process writes where the child will read.
        ScopedEnv config("XDG_CONFIG_HOME", tree.Path("home/config"));
        CLxRegistry settings(LxRootKey::CurrentUser, kCirroliftSettingsKey, true);
        settings.WriteString("AccessURL", server.BaseUrl().c_str());
    }
    // Passed without Service, so a request that arrives at the scripted server can only have come
    // through the stored address.
    const ProgramRun run = Run({"--file", tree.Path("study/IM1.dcm")});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(server.Paths().front(), "/php/getRealAddress.php");
}

// One run that fails while it talks to the service. Unlike StopCase, it fixes both output streams
// completely.
struct FailureCase {
    const char* label;
    std::vector<std::string> args;  // after the file; without --service-url: the scripted one
    // Laid over the three default answers, so a case lists just those that differ.
    std::vector<std::pair<std::string, Reply>> answers;  // the service's answers for this case
    int exitCode;
    // Compared for equality, so an extra line on standard error fails the case.
    std::string err;
    std::string out;
};

// Each way a run fails before its files, with the one line that says why. Whatever the service
// answered reaches the terminal with its control characters escaped.
TEST_F(CliProgramTest, FailuresBeforeTheFilesHaveTheirOwnStatusAndCause) {
    const std::string file = tree.Path("study/IM1.dcm");
    // Nothing listens on this port, so the connection is refused at once and the case needs no
    // timeout.
    const std::string closed = "127.0.0.1:" + std::to_string(RawHttpServer::ClosedPort());
    const std::string here = server.BaseUrl().substr(std::string("http://").size());
    const std::string account[] = {"--account", "bob"};
    const std::string connect = "Failed to connect to the Norvane Cloud: ";
    const std::string noCode = "Failed to get access code from the Norvane Cloud: ";
    // Length is counted on what the service sent, not on what is shown: Q1, an escape byte and [2J
    // make 6 characters and are refused, though they print as the 9 characters Q1\x1b[2J.
    const std::string badCode =
        "the access code the service gave is empty or shorter than 8 characters\n";
    // The status tells how far the run came: 3 when the service could not be reached or used, 4
    // when it gave no usable access code, 6 when it refused the login. A login answered with 500
    // is a connection failure and ends with 3, while 403, 429 and even 200 with a text other than
    // OK are refusals and end with 6. An access code that is too short is still printed, escaped,
    // before the run fails.
    const std::vector<FailureCase> cases = {
        {"refused port",
         {"--service-url", "http://" + closed},
         {},
         3,
         connect + "connection refused (" + closed + ")\n",
         ""},
        {"refused port at login",
         {"--service-url", "http://" + closed, account[0], account[1]},
         {},
         3,
         connect + "connection refused (" + closed + ")\n",
         ""},
        {"malformed URL",
         {"--service-url", "http//" + here},
         {},
         3,
         connect + "not an http or https address with a host and a valid port: http//" + here +
             "/php/getRealAddress.php\n",
         ""},
        {"ftp",
         {"--service-url", "ftp://" + here},
         {},
         3,
         connect + "not an http or https address with a host and a valid port: ftp://" + here +
             "/php/getRealAddress.php\n",
         ""},
        {"502 from a proxy",
         {},
         {{"/php/getRealAddress.php", Reply::Text(502, "Bad Gateway")}},
         3,
         connect + "the service answered HTTP 502 (" + here + ")\n",
         ""},
        {"error page for an address",
         {},
         {{"/php/getRealAddress.php", Reply::Text(200, "<html>down</html>")}},
         3,
         connect + "the service answered an error page, not an address (" + here + ")\n",
         ""},
        {"unusable real address",
         {},
         {{"/php/getRealAddress.php", Reply::Text(200, "\x1b[2Jnowhere\n")}},
         3,
         connect + "the real address the service gave is not an http or https address: "
                   "\"\\x1b[2Jnowhere\\n\"\n",
         ""},
        {"500 at login",
         {account[0], account[1]},
         {{"/php/remoteLogin.php", Reply::Text(500, "Internal error")}},
         3,
         connect + "the service answered HTTP 500 (" + here + ")\n",
         ""},
        {"refused login",
         {account[0], account[1]},
         {{"/php/remoteLogin.php", Reply::Text(403, "Wrong password")}},
         6,
         "Login failed\nWrong password\n",
         ""},
        {"too many tries at login",
         {account[0], account[1]},
         {{"/php/remoteLogin.php", Reply{RawHttpServer::Action::Respond,
                                         429,
                                         "Too many wrong passwords: try again in 60 seconds",
                                         {"Retry-After: 60"}}}},
         6,
         "Login failed\nToo many wrong passwords: try again in 60 seconds\n",
         ""},
        {"hostile refusal",
         {account[0], account[1]},
         {{"/php/remoteLogin.php", Reply::Text(200, "\x1b]0;owned\x07\x1b[2J\nAll sent")}},
         6,
         "Login failed\n\\x1b]0;owned\\x07\\x1b[2J\\nAll sent\n",
         ""},
        {"short access code",
         {},
         {{"/php/createAccessCode.php", Reply::Text(200, "Q123456")}},
         4,
         noCode + badCode,
         "Access code: Q123456\n"},
        {"access code with escapes",
         {},
         {{"/php/createAccessCode.php", Reply::Text(200, "Q1\x1b[2J")}},
         4,
         noCode + badCode,
         "Access code: Q1\\x1b[2J\n"},
        {"no access code",
         {},
         {{"/php/createAccessCode.php", Reply::Text(503, "busy")}},
         4,
         noCode + "the service answered HTTP 503 (" + here + ")\n",
         ""},
    };
    for (const FailureCase& c : cases) {
        // Scripted answers stay until they are replaced. Without this reset the 502 of one case
        // would also stop the cases after it, at the wrong step.
        server.SetAnswer("/php/getRealAddress.php", Reply::Text(200, server.BaseUrl()));
        server.SetAnswer("/php/createAccessCode.php", Reply::Text(200, "Q123456789012"));
        server.SetAnswer("/php/remoteLogin.php", Reply::Text(200, "OK"));
        for (const auto& [path, reply] : c.answers) {
            server.SetAnswer(path, reply);
        }
        // No retries, so one bad answer decides the outcome and no time goes into waiting.
        std::vector<std::string> args = {"--retries", "0", "--file", file};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // Adding the scripted address as well would give these calls two; the cases about refused
        // ports and bad addresses bring their own.
        if (std::find(args.begin(), args.end(), "--service-url") == args.end()) {
            args = Service(args);
        }
        // The password is set for each case, so those with an account get as far as the login
        // instead of stopping with "Enter password first".
        const ProgramRun run = Run(args, "", {"CIRROLIFT_PASSWORD=pw"});
        EXPECT_EQ(run.exitCode, c.exitCode) << c.label << ": " << run.err;
        EXPECT_EQ(run.err, c.err) << c.label;
        EXPECT_EQ(run.out, c.out) << c.label;
    }
    // Several cases do get answers from the server, so its record is not empty, and the upload
    // path has to be ruled out entry by entry.
    for (const std::string& path : server.Paths()) {
        EXPECT_NE(path, "/php/uploadC.php");
    }
}

TEST_F(CliProgramTest, QuietKeepsTheAccessCodeAndTheFailures) {
    // A named pipe passes for an existing path but is no regular file, which makes one file fail
    // while the two of the study folder go through.
    ASSERT_EQ(::mkfifo(tree.Path("pipe.dcm").c_str(), 0600), 0);  // named, but nothing to send
    const ProgramRun run =
        Run(Service({"--quiet", "--file", tree.Path("pipe.dcm"), "--folder", tree.Path("study")}));
    // Status 1 means that the run went ahead and some file failed.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "Access code: Q123456789012\n");
    // Must be the very first text on standard error: a progress line before it would break
    // --quiet.
    EXPECT_EQ(run.err.rfind(tree.Path("pipe.dcm") + ": upload request failed: ", 0), 0u) << run.err;
}

// The expression is built once and kept, as it is used for each line of the log. It is anchored at
// the start and leaves the rest of the line free.
bool StartsWithLocalTime(const std::string& line) {
    static const std::regex stamp(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} )");
    return std::regex_search(line, stamp);
}

// -v names each request with its status; the log keeps the same and the run's own lines, each
// stamped, in a file only its user may read, and never the password.
TEST_F(CliProgramTest, VerboseAndTheLogFileShowEachRequest) {
    const std::string file = tree.Path("study/IM1.dcm");
    const std::string log = tree.Path("run.log");
    const std::string base = server.BaseUrl();
    const ProgramRun run = Run(Service({"-v", "--log-file", log, "--account", "bob", file}), "",
                               {"CIRROLIFT_PASSWORD=pa55word"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Each text stops where the changing part begins, such as what follows the status. For
    // uploadC.php the file and the body come between address and status, so the status is left
    // out.
    for (const std::string& line : {"POST " + base + "/php/getRealAddress.php: HTTP 200, ",
                                    "POST " + base + "/php/remoteLogin.php: HTTP 200, ",
                                    "POST " + base + "/php/uploadC.php (file " + file + ", body ",
                                    "POST " + base + "/php/addFileSL.php: HTTP 200, "}) {
        EXPECT_NE(run.err.find(line), std::string::npos) << line << "\n" << run.err;
    }

    struct stat st {};
    ASSERT_EQ(::stat(log.c_str(), &st), 0);
    // The mask removes the file type and keeps the permission bits with setuid, setgid and sticky,
    // so exactly read and write for the owner must remain.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    std::ifstream in(log);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        EXPECT_TRUE(StartsWithLocalTime(line)) << line;
        // The stamp takes 24 characters: 10 for the date, a space, 8 for the time, 4 for the
        // milliseconds and a space. substr throws when it starts past the end, and a line that
        // failed the check above may be shorter, hence the min.
        lines.push_back(line.substr(std::min<std::size_t>(line.size(), 24)));
    }
    // Looks for a line that starts with the text once its stamp is gone.
    const auto has = [&](const std::string& start) {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& l) { return l.rfind(start, 0) == 0; });
    };
    EXPECT_TRUE(has("POST " + base + "/php/remoteLogin.php: HTTP 200, "));
    EXPECT_TRUE(has("POST " + base + "/php/uploadC.php (file " + file));
    EXPECT_TRUE(has("Sent 1 of 1"));
    for (const std::string& line : lines) {
        EXPECT_EQ(line.find("pa55word"), std::string::npos) << line;
    }
}

// -vv adds the waits before each retry; without -v nothing but the outcome is said.
TEST_F(CliProgramTest, TwiceVerboseShowsTheRetries) {
    // Stays in force for both runs below, so every try fails and the retry is certain to happen.
    server.SetAnswer("/php/getRealAddress.php", Reply::Text(502, "Bad Gateway"));
    const std::string url = server.BaseUrl() + "/php/getRealAddress.php";
    const std::string refused =
        "Failed to connect to the Norvane Cloud: the service answered HTTP "
        "502 (" +
        server.BaseUrl().substr(7) + ")\n";
    // One retry makes two tries, which is why the message reads "retry 2 of 2": it counts tries,
    // not repeats.
    const std::vector<std::string> args = {"--retries", "1", tree.Path("study/IM1.dcm")};

    std::vector<std::string> twice = args;
    twice.insert(twice.begin(), "-vv");
    const ProgramRun verbose = Run(Service(twice));
    EXPECT_EQ(verbose.exitCode, 3);
    EXPECT_NE(verbose.err.find("POST " + url + ": HTTP 502, "), std::string::npos) << verbose.err;
    EXPECT_NE(verbose.err.find("retry 2 of 2 of " + url + " in "), std::string::npos);

    const ProgramRun plain = Run(Service(args));
    // Equality shows that neither the failed requests nor the wait is mentioned without -v.
    EXPECT_EQ(plain.err, refused);
}

// What the call names must be there, or be possible to make, before anything is sent: a run
// cannot be left without its report, or told of a file that was never there, after its files
// went. Nothing reaches the service, not even a login, and nothing is made.
TEST_F(CliProgramTest, WhatTheCallNamesIsCheckedBeforeAnyRequest) {
    // Never created. A file below it can be neither read nor written, and its absence at the end
    // shows that the program did not make the folder for its own output.
    const std::string missing = tree.Path("missing");
    const struct {
        const char* label;
        std::vector<std::string> args;
        std::string said;
    } cases[] = {
        {"log file", {"--log-file", missing + "/run.log"}, missing + "/run.log"},
        {"report", {"--report", missing + "/run.json"}, "the report cannot be written: "},
        {"access-code file",
         {"--access-code-file", missing + "/code.txt"},
         "the access code cannot be written: "},
        {"report of an account run",
         {"--report", missing + "/run.json", "--account", "bob"},
         "the report cannot be written: "},
        {"file", {missing + "/IM9.dcm"}, "no such file or folder: " + missing + "/IM9.dcm"},
        {"--file", {"--file", missing + ".dcm"}, "no such file or folder: " + missing + ".dcm"},
        {"--folder", {"--folder", missing}, "no such file or folder: " + missing},
        {"DICOMDIR", {missing + "/DICOMDIR"}, "no such file or folder: " + missing + "/DICOMDIR"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        // A file that does exist, so the missing path is the one thing that can stop the run.
        args.push_back(tree.Path("study/IM1.dcm"));
        // Without a password the account case could stop for that reason and would prove nothing
        // about the report.
        const ProgramRun run = Run(Service(args), "", {"CIRROLIFT_PASSWORD=pw"});
        EXPECT_EQ(run.exitCode, kExitUsage) << c.label << ": " << run.err;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << c.label << ": " << run.err;
        EXPECT_EQ(run.out, "") << c.label;
    }
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_FALSE(std::filesystem::exists(missing));
}

// At a terminal the password is asked for with echo off, and echo is back once it is typed (a
// Ctrl-C there is in CliCancelTest.cpp).
TEST_F(CliProgramTest, PasswordPromptAtATerminalLeavesEchoOn) {
    const struct {
        const char* label;
        const char* keys;
        int exitCode;
    } cases[] = {
        {"password typed", "s3cret-typed\n", kExitAllSent},
    };
    for (const auto& c : cases) {
        // Environment takes the password away, which makes the program ask for it. --yes does not
        // answer this prompt.
        TerminalChild child({CIRROLIFT_UPLOAD_BINARY, "--service-url", server.BaseUrl(), "--file",
                             tree.Path("study/IM1.dcm"), "--account", "bob", "--yes"},
                            Environment());
        ASSERT_TRUE(child.WaitForOutput("Password: ", std::chrono::seconds(30))) << child.Output();
        // The keys must wait until echo is off. Typed right after the prompt appears, they might
        // still be echoed by the terminal and fail the last check for no fault of the program.
        ASSERT_TRUE(child.WaitForEcho(false, std::chrono::seconds(30))) << c.label;
        child.Type(c.keys);
        EXPECT_EQ(child.Wait(std::chrono::seconds(60)), c.exitCode) << c.label << child.Output();
        EXPECT_TRUE(child.EchoIsOn()) << c.label;
        // Searches for a part of the password, so a partial echo is caught too.
        EXPECT_EQ(child.Output().find("s3cret"), std::string::npos) << "echoed: " << child.Output();
    }
}

}  // namespace

namespace {

// The summary of a dry run: the patients of the folder and of the DICOMDIR together, with no
// question about the DICOMDIR's patients, and nothing sent.
TEST_F(CliProgramTest, DryRunSummaryShowsThePatientsOfEverySource) {
    DicomFields doe;
    doe.patientName = "DOE^JOHN";
    doe.patientId = "P1";
    doe.birthDate = "19600101";
    doe.studyDate = "20240513";
    doe.studyDescription = "HEAD";
    doe.studyUid = "1.2.840.9.1";
    doe.modality = "CT";
    MakeDicom(tree, "two/a.dcm", doe);
    // Same patient and same study UID with another modality: the two files must come out as one
    // study with "CT, MR" and 2 files.
    doe.modality = "MR";
    MakeDicom(tree, "two/b.dcm", doe);
    // Copied from the first patient, so birth and study date are shared; the new patient ID and
    // study UID are what keep the two apart.
    DicomFields roe = doe;
    roe.patientName = "ROE^JANE";
    roe.patientId = "P2";
    roe.studyUid = "1.2.840.9.2";
    roe.modality = "CR";
    roe.studyDescription = "";
    MakeDicom(tree, "two/c.dcm", roe);
    // Has the right extension but no DICOM content. It counts among the folder's 4 files and is
    // reported apart from the patients.
    tree.WriteFile("two/readme.dcm", "not an image");
    const std::string dicomDir = MakeDicomDir(tree, "cd", {"ZOE^ANN"});
    const std::string cd = tree.Path("cd/IMAGES/IM1");
    // Read from the disk, because the helper that writes the image decides its size.
    const std::uint64_t cdBytes = std::filesystem::file_size(cd);

    const ProgramRun text = Run(Service({"-n", "--summary", tree.Path("two"), dicomDir}));
    EXPECT_EQ(text.exitCode, 0) << text.err;
    EXPECT_EQ(text.err, "");  // no question about the DICOMDIR's patients
    EXPECT_NE(text.out.find("Folder  " + tree.Path("two") + "  4 files, "), std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("DICOMDIR  " + dicomDir + "  1 files, "), std::string::npos);
    EXPECT_NE(text.out.find("3 patients\n"
                            "  DOE^JOHN  ID P1  born 1960-01-01\n"
                            "    2024-05-13  HEAD  CT, MR  2 files\n"
                            "  ROE^JANE  ID P2  born 1960-01-01\n"
                            "    2024-05-13  (no description)  CR  1 files\n"
                            "  ZOE^ANN  "),
              std::string::npos)
        << text.out;
    // The total covers both sources: 4 files of the folder and 1 of the DICOMDIR.
    EXPECT_NE(text.out.find("Not DICOM: 1 files\n5 files, "), std::string::npos) << text.out;

    const ProgramRun json = Run(Service({"-n", "--summary", "--json", tree.Path("two"), dicomDir}));
    EXPECT_EQ(json.exitCode, 0) << json.err;
    const std::regex squeeze("\\s+");
    // Removing white space makes the comparison independent of indentation. It also removes blanks
    // inside values, so the texts expected below are written without them.
    const std::string flat = std::regex_replace(json.out, squeeze, "");
    EXPECT_NE(flat.find("{\"sources\":[{\"kind\":\"folder\",\"path\":\"" + tree.Path("two") +
                        "\",\"files\":4,"),
              std::string::npos)
        << json.out;
    EXPECT_NE(flat.find("{\"kind\":\"dicomdir\",\"path\":\"" + dicomDir +
                        "\",\"files\":1,\"bytes\":" + std::to_string(cdBytes) + "}]"),
              std::string::npos)
        << json.out;
    // JSON keeps the dates as the files hold them, 19600101, while the text summary shows
    // 1960-01-01.
    EXPECT_NE(flat.find("\"patients\":[{\"name\":\"DOE^JOHN\",\"id\":\"P1\",\"birthDate\":"
                        "\"19600101\",\"studies\":[{\"date\":\"20240513\",\"description\":"
                        "\"HEAD\",\"modalities\":[\"CT\",\"MR\"],\"files\":2}]}"),
              std::string::npos)
        << json.out;
    EXPECT_NE(flat.find("\"nonDicomFiles\":1}"), std::string::npos) << json.out;
    EXPECT_TRUE(server.Requests().empty());
}

// With --json a dry run lists each file with its size and whether it would fail at once.
TEST_F(CliProgramTest, DryRunJsonListsSizesAndFailures) {
    // Lies in the folder with a .dcm name, so the search picks it up like an image.
    ASSERT_EQ(::mkfifo(tree.Path("study/pipe.dcm").c_str(), 0600), 0);
    const ProgramRun run = Run(Service({"-n", "--json", tree.Path("study")}));
    // A file that would fail does not make the dry run itself fail.
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::string flat = std::regex_replace(run.out, std::regex("\\s+"), "");
    // Compares the whole document, so a field more or less fails too. The reason reads
    // "Notaregularfile" because its blanks went with the rest, and its inner quotes stay escaped
    // as JSON requires.
    EXPECT_EQ(flat,
              "{\"files\":[{\"path\":\"" + tree.Path("study/IM1.dcm") +
                  "\",\"size\":1,\"wouldFail\":false},{\"path\":\"" + tree.Path("study/IM2.dcm") +
                  "\",\"size\":1,\"wouldFail\":false},{\"path\":\"" + tree.Path("study/pipe.dcm") +
                  "\",\"size\":0,\"wouldFail\":true,\"reason\":\"Notaregularfile(anamedpipe)\\\"" +
                  tree.Path("study/pipe.dcm") + "\\\"\"}]}");
}

}  // namespace
