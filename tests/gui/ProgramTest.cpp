// The cirrolift program's command line, run as a process with no display at all: --help and
// --version must answer without the toolkit ever looking for one, and anything else is refused
// before a window could open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testkit/ChildProcess.h"

namespace {

// No display of any kind: were the window to start, the toolkit would fail for want of one.
const std::vector<std::string> kNoDisplay = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM=xcb"};

ProgramRun RunWindowProgram(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {CIRROLIFT_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgram(argv, kNoDisplay);
}

TEST(WindowProgramTest, VersionAnswersWithoutADisplay) {
    // -V as in the terminal programs; -v as before, kept for scripts that use it.
    for (const char* option : {"--version", "-V", "-v"}) {
        const ProgramRun run = RunWindowProgram({option});
        EXPECT_EQ(run.exitCode, 0) << option << ": " << run.err;
        EXPECT_EQ(run.out, std::string("cirrolift ") + CIRROLIFT_VERSION + "\n") << option;
    }
}

TEST(WindowProgramTest, HelpNamesEveryOptionAndExitStatus) {
    const ProgramRun run = RunWindowProgram({"--help"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    for (const char* text : {"Usage: cirrolift", "-h, --help", "-V, --version", "Exit status: 0"}) {
        EXPECT_NE(run.out.find(text), std::string::npos) << text << " in:\n" << run.out;
    }
    // The old -v stays unlisted: the terminal programs' -v means --verbose.
    for (const char* text : {"-v,", " -v "}) {
        EXPECT_EQ(run.out.find(text), std::string::npos) << text << " in:\n" << run.out;
    }
}

TEST(WindowProgramTest, RefusesWhatItDoesNotTakeBeforeAnyWindow) {
    struct Case {
        std::vector<std::string> args;
        const char* error;
    };
    const Case cases[] = {
        {{"--no-such-option"}, "Unknown option 'no-such-option'"},
        {{"study.dcm"}, "unexpected argument 'study.dcm'"},
        {{"-platform", "offscreen"}, "Unknown option 'platform'"},
        {{"--service-url", "htp//127.0.0.1:18431"},
         "--service-url: The address must start with http:// or https:// and name a host."},
        {{"--service-url"}, "Missing value after '--service-url'"},
    };
    for (const Case& c : cases) {
        const ProgramRun run = RunWindowProgram(c.args);
        EXPECT_EQ(run.exitCode, 2) << c.args.front() << ": " << run.err;
        EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

}  // namespace
