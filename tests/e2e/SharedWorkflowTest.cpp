/*
 * Runs the upload command and then its worker thread against a real service process, twice in each
 * test, on a study of two files. UploadOnce is the path: the command turns the shared input state
 * into a job, the thread works through that job, and the recorded notifications come back in order
 * once the thread is closed. The strings, session and state outlive a single upload, so the second
 * run shows what carries over: a new access code without a login, the same code with one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cloud/CloudSession.h"
#include "cloud/LoginSession.h"
#include "testkit/DicomFiles.h"
#include "testkit/ScriptedPrompter.h"
#include "testkit/ServiceProcess.h"
#include "testkit/TempFolder.h"
#include "upload/RecordingReporter.h"
#include "upload/UploadCommand.h"
#include "upload/UploadStrings.h"
#include "upload/UploadThread.h"

namespace {

using Messages = std::vector<Notification>;

// What the window does with the shared pieces: the Upload command, then the worker on its own
// thread, the front end waiting for the terminated notification and closing the thread.
class SharedWorkflowTest : public ::testing::Test {
protected:
    SharedWorkflowTest() : service(ServiceProcess::Accounts{{"alice", "secret"}}) {
        MakeDicom(tree, "study/IM1.dcm");
        MakeDicom(tree, "study/IM2.dcm");
        state.m_strAccessURL = service.BaseUrl();
        state.m_strFolder = tree.Path("study");
        state.m_pUploadStrings = &strings;
    }

    void SetUp() override { ASSERT_TRUE(service.Running()) << service.Error(); }

    Messages UploadOnce() {
        RecordingReporter reporter;
        ScriptedPrompter prompter;
        state.m_bUploadRunning = thread.IsRunning();
        UploadCommandResult result = RunUploadCommand(state, reporter, prompter);
        EXPECT_TRUE(result.Ready()) << (prompter.informed.empty() ? "" : prompter.informed[0]);
        if (!result.Ready()) {
            return {};
        }
        // The thread is handed the job itself, so the job lives in the fixture and not in the
        // local result. It is replaced only by the next upload, after Close has ended the run
        // before. The session has to be set before Start.
        job = std::move(result.job);
        job->m_pSession = &session;
        EXPECT_TRUE(thread.Start(*job));
        EXPECT_TRUE(reporter.WaitForTerminated());
        thread.Close();
        return reporter.Messages();
    }

    ServiceProcess service;
    TempFolder tree;
    CloudSession session;
    CUploadStrings strings;
    UploadCommandInput state;
    CUploadThread thread;
    std::unique_ptr<CUploadJob> job;
};

TEST_F(SharedWorkflowTest, EachVcdUploadGetsItsOwnCode) {
    const Messages expected = {UpdateAccessCodeMsg(), SetupMsg(2), AddStringMsg(2, 1),
                               AddStringMsg(2, 2), TerminatedMsg(2, 2)};
    EXPECT_EQ(UploadOnce(), expected);
    const std::string first = strings.GetAccessCode();
    EXPECT_EQ(strings.GetRealAddress(), service.BaseUrl());
    EXPECT_EQ(UploadOnce(), expected);
    EXPECT_NE(strings.GetAccessCode(), first);
}

TEST_F(SharedWorkflowTest, AccountUploadsReuseTheLoginsAddressAndCode) {
    LoginSession login(strings, session);
    ASSERT_EQ(login.LogIn(service.BaseUrl(), "alice", "secret").outcome, LoginOutcome::Accepted);
    const std::string code = strings.GetAccessCode();
    ASSERT_GE(code.size(), 8u);
    state.m_bVcdChecked = false;
    state.m_bLoggedIn = login.IsLoggedIn();
    state.m_strUserName = login.UserName();

    // No access code message comes first here: the code dates from the login.
    const Messages expected = {SetupMsg(2), AddStringMsg(2, 1), AddStringMsg(2, 2),
                               TerminatedMsg(2, 2)};
    EXPECT_EQ(UploadOnce(), expected);
    EXPECT_EQ(UploadOnce(), expected);
    EXPECT_EQ(strings.GetAccessCode(), code);
}

}  // namespace
