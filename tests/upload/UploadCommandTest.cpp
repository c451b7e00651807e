/*
 * Runs the command that turns the choices in the upload window into a job, and checks the refusal,
 * status text, message boxes and file list that come back. The fixture fills the input with shared
 * strings and a small folder tree; a test then alters some input fields, runs the command and
 * reads the result beside a log of screen events. The order in that log is part of the contract:
 * refusals decided up front leave the held access code and the list alone, while the outcomes of
 * the file search come after both were dealt with. Two parameterized suites cover the early
 * refusals and the expiry texts, and the plain tests cover the sources and what the job carries.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testkit/ScriptedPrompter.h"
#include "testkit/TempFolder.h"
#include "testkit/DicomFiles.h"
#include "upload/RecordingReporter.h"
#include "upload/UploadCommand.h"
#include "upload/UploadStrings.h"

namespace {

using Files = std::vector<std::string>;
using Events = std::vector<std::string>;

// Passes the questions on to the script and keeps, in one sequence, every box the person saw and
// everything the command took off the screen, so that a test sees their order.
class ScreenLog : public Prompter, public UploadCommandView {
public:
    explicit ScreenLog(ScriptedPrompter& prompter) : m_prompter(prompter) {}

    void Inform(const std::string& text) override {
        events.push_back("told " + text);
        m_prompter.Inform(text);
    }
    bool Confirm(const std::string& text) override {
        // The question's text is left out of the sequence; tests that need it read it from the
        // scripted prompter's asked list.
        events.push_back("asked");
        return m_prompter.Confirm(text);
    }
    void ClearAccessCode() override { events.push_back("code cleared"); }
    void ClearUploadList() override { events.push_back("list cleared"); }

    Events events;

private:
    // Held by reference, so the prompter has to outlive this log.
    ScriptedPrompter& m_prompter;
};

class UploadCommandTest : public ::testing::Test {
protected:
    // Starts from the state an earlier run would leave, with a code and a real address already
    // held, so that a test can see which of them gets cleared. Input fields not set here keep the
    // defaults of UploadCommandInput; the tests that leave m_bVcdChecked alone rely on that
    // default meaning a vCD run.
    UploadCommandTest() {
        strings.SetAccessCode("Q000000000001");
        strings.SetRealAddress("http://127.0.0.1:9/");
        // Differs in port from the real address above, so a test can tell which of the two ends up
        // in the job.
        state.m_strAccessURL = "http://127.0.0.1:8080";
        state.m_pUploadStrings = &strings;
        state.m_strUserName = "alice";
        tree.WriteFile("study/IM1.dcm", "1");
        tree.WriteFile("study/IM2.dcm", "2");
        tree.WriteFile("study/notes.txt", "n");
    }

    // The log goes in twice, once as the prompter and once as the view, so that boxes and
    // clearings land in the same sequence.
    UploadCommandResult Run() { return RunUploadCommand(state, reporter, screen, screen); }

    TempFolder tree;
    CUploadStrings strings;
    RecordingReporter reporter;
    ScriptedPrompter prompter;
    // Declared after the prompter it refers to: members are destroyed in reverse order, so the
    // reference stays valid for the log's whole life.
    ScreenLog screen{prompter};
    UploadCommandInput state;
};

// One early refusal. The box and the status are separate fields because they can differ: a run
// already in progress shows the waiting text in a box while the status stays "Starting...".
struct RefusalCase {
    const char* label;
    bool running;
    bool vcd;
    bool loggedIn;
    bool source;
    UploadRefusal refusal;
    const char* box;  // nullptr: no box
    const char* status;
};

class UploadCommandRefusal : public UploadCommandTest,
                             public ::testing::WithParamInterface<RefusalCase> {};

// Without c.source all three source fields stay empty, which is what the command reports as
// NoSource.
TEST_P(UploadCommandRefusal, TellsWhyAndStartsNothing) {
    const RefusalCase& c = GetParam();
    state.m_bUploadRunning = c.running;
    state.m_bVcdChecked = c.vcd;
    state.m_bLoggedIn = c.loggedIn;
    if (c.source) {
        state.m_strFolder = tree.Path("study");
    }
    const UploadCommandResult result = Run();

    EXPECT_EQ(result.refusal, c.refusal);
    EXPECT_FALSE(result.Ready());
    // An early refusal returns no job at all, unlike DicomDirDeclined and NoFiles below, which
    // return a job with an empty list. Callers have to test the pointer before using it.
    EXPECT_EQ(result.job, nullptr);
    EXPECT_EQ(result.strStatus, c.status);
    EXPECT_EQ(prompter.informed, c.box ? Files{c.box} : Files{});
    // Refused before the destination step: the held access code, the code box and the list of
    // the earlier run stay as they are.
    EXPECT_EQ(strings.GetAccessCode(), "Q000000000001");
    EXPECT_EQ(screen.events, c.box ? Events{std::string("told ") + c.box} : Events{});
}

// Each row breaks a single condition: the running row has a source and is a vCD, the row without a
// source is an idle vCD, and the login row has a source. The table therefore does not fix which
// refusal wins when two apply.
INSTANTIATE_TEST_SUITE_P(
    Refusals, UploadCommandRefusal,
    ::testing::Values(
        RefusalCase{"Running", true, true, false, true, UploadRefusal::UploadRunning,
                    "Please wait till previous Virtual CD is uploaded", "Starting..."},
        RefusalCase{"NoSource", false, true, false, false, UploadRefusal::NoSource,
                    "Specify either source folder or file", "Specify either source folder or file"},
        RefusalCase{"NotLoggedIn", false, false, false, true, UploadRefusal::NotLoggedIn,
                    "You have to login to Halcyra first", "You have to login to Halcyra first"}),
    [](const auto& info) { return std::string(info.param.label); });

// The list is the sources joined in a fixed order, one typed file, then two from the folder, then
// two from the DICOMDIR, five in all. IM2.dcm is in it twice because nothing removes repeats, and
// notes.txt is missing because the default extension does not take it in.
TEST_F(UploadCommandTest, FillsFileThenFolderThenDicomDirKeepingDuplicates) {
    const std::string dicomDir = MakeDicomDir(tree, "cd", {"DOE^JOHN", "ROE^JANE"});
    // A prompter of its own, since the fixture's one answers No and would drop the DICOMDIR's
    // files.
    ScriptedPrompter yes({true});
    state.m_strFile = tree.Path("study/IM2.dcm");  // also found in the folder
    state.m_strFolder = tree.Path("study");
    state.m_strDicomDir = dicomDir;
    const UploadCommandResult result = RunUploadCommand(state, reporter, yes);

    ASSERT_TRUE(result.Ready());
    EXPECT_EQ(result.strStatus, "Starting...");
    EXPECT_EQ(result.job->m_files, (Files{tree.Path("study/IM2.dcm"), tree.Path("study/IM1.dcm"),
                                          tree.Path("study/IM2.dcm"), tree.Path("cd/IMAGES/IM1"),
                                          tree.Path("cd/IMAGES/IM2")}));
    EXPECT_EQ(yes.asked, Files{"Following patient(s) found: 2\nDOE^JOHN\nROE^JANE\n\n do you want to "
                               "proceed?"});
    EXPECT_TRUE(yes.informed.empty());
}

TEST_F(UploadCommandTest, AVcdJobAsksForANewCode) {
    state.m_strFile = "does-not-exist.dcm";  // listed as typed, unchecked
    const UploadCommandResult result = Run();

    ASSERT_TRUE(result.Ready());
    // Emptying the code is what makes the worker ask for a new one, because a held code is used as
    // it is.
    EXPECT_EQ(screen.events, (Events{"code cleared", "list cleared"}));
    EXPECT_EQ(strings.GetAccessCode(), "");
    EXPECT_EQ(strings.GetRealAddress(), "http://127.0.0.1:9/");  // the real address is kept
    const CUploadJob& job = *result.job;
    EXPECT_EQ(job.m_files, Files{"does-not-exist.dcm"});
    // The job points at the caller's reporter and, below, at the caller's strings instead of
    // owning copies, so both must live as long as the job is in use.
    EXPECT_EQ(job.m_pReporter, &reporter);
    EXPECT_EQ(job.m_strServiceAddress, "http://127.0.0.1:8080");
    EXPECT_EQ(job.m_pUploadStrings, &strings);
    // The input names alice, but a vCD job leaves the user empty; the worker takes a non-empty
    // name as the sign to ask for an account's code.
    EXPECT_EQ(job.m_strUserName, "");
    // The expiry box is empty here, and the job carries that as -1.
    EXPECT_EQ(job.m_nExpireDays, -1);
}

TEST_F(UploadCommandTest, AnAccountJobKeepsItsCodeAndNamesTheUser) {
    state.m_bVcdChecked = false;
    state.m_bLoggedIn = true;
    state.m_strFolder = tree.Path("study");
    const UploadCommandResult result = Run();

    ASSERT_TRUE(result.Ready());
    EXPECT_EQ(screen.events, Events{"list cleared"});  // an account's code is never shown
    EXPECT_EQ(strings.GetAccessCode(), "Q000000000001");
    EXPECT_EQ(result.job->m_strUserName, "alice");
}

// With no other source, declining leaves nothing to send. That is the person's own choice, so no
// box follows and the status is not changed to "No files found".
TEST_F(UploadCommandTest, DeclinedDicomDirAloneEndsQuietly) {
    state.m_strDicomDir = MakeDicomDir(tree, "cd", {"DOE^JOHN"});
    const UploadCommandResult result = Run();  // the prompter answers No

    EXPECT_EQ(result.refusal, UploadRefusal::DicomDirDeclined);
    EXPECT_EQ(result.strStatus, "Starting...");
    EXPECT_TRUE(prompter.informed.empty());
    // The earlier run's list and code are gone before the patients are shown.
    EXPECT_EQ(screen.events, (Events{"code cleared", "list cleared", "asked"}));
    ASSERT_NE(result.job, nullptr);
    EXPECT_TRUE(result.job->m_files.empty());
}

// Declining drops the files of the DICOMDIR alone; the typed file is still enough for a job that
// is ready.
TEST_F(UploadCommandTest, DeclinedDicomDirKeepsTheOtherSources) {
    state.m_strFile = tree.Path("study/IM1.dcm");
    state.m_strDicomDir = MakeDicomDir(tree, "cd", {"DOE^JOHN"});
    const UploadCommandResult result = Run();

    ASSERT_TRUE(result.Ready());
    EXPECT_EQ(result.job->m_files, Files{tree.Path("study/IM1.dcm")});
}

// Neither path exists in the tree. That comes out only in the search, after the clearing step, so
// this refusal differs from the early ones in both the screen events and the non-null job.
TEST_F(UploadCommandTest, NothingFoundKeepsAnEmptyJob) {
    state.m_strFolder = tree.Path("study/none");
    state.m_strDicomDir = tree.Path("no-DICOMDIR");
    const UploadCommandResult result = Run();

    EXPECT_EQ(result.refusal, UploadRefusal::NoFiles);
    EXPECT_EQ(result.strStatus, "No files found");
    EXPECT_EQ(prompter.informed, Files{"No files found"});
    ASSERT_NE(result.job, nullptr);
    EXPECT_TRUE(result.job->m_files.empty());
    // A vCD's code and the list were emptied before the search, so before the box.
    EXPECT_EQ(screen.events, (Events{"code cleared", "list cleared", "told No files found"}));
}

// An empty extension is taken as "*", so notes.txt is now listed along with the two images that
// the default lets through.
TEST_F(UploadCommandTest, FolderScanUsesTheWindowsOptions) {
    state.m_strFolder = tree.Path("study");
    state.m_strExtension = "";
    const UploadCommandResult result = Run();

    ASSERT_TRUE(result.Ready());
    EXPECT_EQ(result.job->m_files, (Files{tree.Path("study/IM1.dcm"), tree.Path("study/IM2.dcm"),
                                          tree.Path("study/notes.txt")}));
    // The command writes the replacement into the caller's input, so the state passed in is not
    // read-only.
    EXPECT_EQ(state.m_strExtension, "*");  // kept by the window
}

}  // namespace

namespace {

// The expiry box's text becomes the job's days for a vCD; an account's files never expire, so
// its box is not read. A text outside 1 to 99 stops the command with the rule.
struct ExpiryCase {
    const char* label;
    const char* text;
    bool vcd;
    // A marker of this table and not a value a job carries; -1 could not serve, because it is what
    // an empty box yields.
    int32_t days;  // -2: refused
};

class UploadCommandExpiry : public UploadCommandTest,
                            public ::testing::WithParamInterface<ExpiryCase> {};

// Every row is logged in, so the account row gets past the login check and tests the expiry rule
// alone.
TEST_P(UploadCommandExpiry, CarriesTheDaysOrRefuses) {
    const ExpiryCase& c = GetParam();
    state.m_strFile = tree.Path("study/IM1.dcm");
    state.m_strExpire = c.text;
    state.m_bVcdChecked = c.vcd;
    state.m_bLoggedIn = true;
    const UploadCommandResult result = Run();
    if (c.days == -2) {
        EXPECT_EQ(result.refusal, UploadRefusal::BadExpiry);
        EXPECT_EQ(prompter.informed, Files{"Enter 1 to 99 days, or leave it empty."});
        EXPECT_EQ(result.strStatus, "Enter 1 to 99 days, or leave it empty.");
        EXPECT_EQ(result.job, nullptr);
        EXPECT_EQ(strings.GetAccessCode(), "Q000000000001");  // nothing was cleared
        return;
    }
    ASSERT_TRUE(result.Ready());
    EXPECT_EQ(result.job->m_nExpireDays, c.days);
}

// The limits are tried from both sides: 1 and 99 pass, 0 and 100 are refused. The twenty-digit
// text is larger than a 64-bit integer holds, so it must be refused and not wrap into the range. A
// leading zero is accepted, a leading blank is not, and 150 does no harm for an account, whose job
// gets -1.
INSTANTIATE_TEST_SUITE_P(
    Texts, UploadCommandExpiry,
    ::testing::Values(ExpiryCase{"Empty", "", true, -1}, ExpiryCase{"OneDay", "1", true, 1},
                      ExpiryCase{"Seven", "7", true, 7}, ExpiryCase{"LeadingZero", "07", true, 7},
                      ExpiryCase{"Longest", "99", true, 99}, ExpiryCase{"Zero", "0", true, -2},
                      ExpiryCase{"TooLong", "100", true, -2},
                      ExpiryCase{"ManyDigits", "99999999999999999999", true, -2},
                      ExpiryCase{"Negative", "-1", true, -2}, ExpiryCase{"Blank", " 7", true, -2},
                      ExpiryCase{"AccountIgnoresTheBox", "150", false, -1}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
