/*
 * Runs the upload worker against a local HTTP server and checks both what it asks of the service
 * and what it reports back. The fixture scripts a healthy service and points one job at it, and a
 * test changes an answer or a job field before starting the run. A run gets the real address, then
 * an access code, unless these are already held in the shared strings, and then uploads and
 * registers each file. Most tests call the thread procedure directly, so the run has finished when
 * the call returns; the last one goes through the thread object and has to wait. The checks
 * compare the sequence of notifications, the requests received and the run's record.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "cloud/CloudSession.h"
#include "testkit/RawHttpServer.h"
#include "testkit/TempFolder.h"
#include "upload/RecordingReporter.h"
#include "upload/UploadJob.h"
#include "upload/UploadStrings.h"
#include "upload/UploadThread.h"
#include "upload/UploadWorker.h"

namespace {

const char kCode[] = "Q123456789012";

using Reply = RawHttpServer::Reply;

// The service's side of an upload: each endpoint answers as the service would, and a test
// scripts its faults on the server. The file part's filename (the local path) tells which file
// an upload carries.
class UploadWorkerTest : public ::testing::Test {
protected:
    // The service hands out the server's own address as the real address, so the later requests
    // arrive at the same server and are recorded with the first ones.
    UploadWorkerTest() {
        server.SetAnswer("/php/getRealAddress.php", Reply::Text(200, server.BaseUrl()));
        server.SetAnswer("/php/createAccessCode.php", Reply::Text(200, kCode));
        server.SetAnswer("/php/getAccessCode.php", Reply::Text(200, kCode));
        server.SetAnswer("/php/uploadC.php", Reply::Text(200, "stored"));
        server.SetAnswer("/php/addFileSL.php", Reply::Text(200, "registered"));
        job.m_pReporter = &reporter;
        job.m_strServiceAddress = server.BaseUrl();
        job.m_pUploadStrings = &strings;
        job.m_pSession = &session;
    }

    // Gives the bodies sent to one endpoint in the order the server holds them, so that back() is
    // the latest when a test makes several runs.
    std::vector<std::string> RequestsTo(const std::string& path) const {
        std::vector<std::string> bodies;
        for (const RawHttpServer::Request& request : server.Requests()) {
            if (request.Path() == path) {
                bodies.push_back(request.body);
            }
        }
        return bodies;
    }

    // Declared first and so destroyed last, after the session and the job that use it. A path
    // without a scripted answer gets a 404, so an unexpected request does not pass for a good one.
    RawHttpServer server{
        [](const RawHttpServer::Request&) { return Reply::Text(404, "no such endpoint"); }};
    TempFolder tree;
    CloudSession session;
    CUploadStrings strings;
    RecordingReporter reporter;
    CUploadJob job;
};

TEST_F(UploadWorkerTest, OneFileWithANewCode) {
    job.m_files = {tree.WriteFile("CT/IM0001.dcm", "pixels")};
    EXPECT_EQ(UploadThreadProc(&job), 0u);

    // The window is told of the new code before it learns the number of files, because the code is
    // fetched first.
    EXPECT_EQ(reporter.Messages(),
              (std::vector<Notification>{UpdateAccessCodeMsg(), SetupMsg(1), AddStringMsg(1, 1),
                                         TerminatedMsg(1, 1)}));
    EXPECT_EQ(server.Paths(),
              (std::vector<std::string>{"/php/getRealAddress.php", "/php/createAccessCode.php",
                                        "/php/uploadC.php", "/php/addFileSL.php"}));
    EXPECT_EQ(strings.GetRealAddress(), server.BaseUrl());
    EXPECT_EQ(strings.GetAccessCode(), kCode);

    // The registration names the file by its base name, with the empty identifiers.
    EXPECT_EQ(RequestsTo("/php/addFileSL.php").at(0),
              "access%5Fcode=Q123456789012&file=IM0001&nExpire=%2D1&patient%5Fid=&series%5Fno=&"
              "series%5Fuid=&study%5Fuid=");
    const std::string upload = RequestsTo("/php/uploadC.php").at(0);
    EXPECT_NE(upload.find("name=\"access_code\"\r\n\r\nQ123456789012\r\n"), std::string::npos);
    // The upload itself carries the full local path; the faults scripted further down rely on this
    // to pick out one file.
    EXPECT_NE(upload.find("filename=\"" + job.m_files[0] + "\""), std::string::npos);
    EXPECT_NE(upload.find("\r\n\r\npixels\r\n"), std::string::npos);
}

// With a held code there is no notification about the code, and the run opens with the setup. The
// two files share a base name, so both registrations say IM0001, and neither is left out as a
// repeat.
TEST_F(UploadWorkerTest, HeldAddressAndCodeAreUsedWithoutAsking) {
    strings.SetRealAddress(server.BaseUrl());
    strings.SetAccessCode("Q1234");  // held codes are not measured
    job.m_strUserName = "alice";
    job.m_files = {tree.WriteFile("a/IM0001.dcm", "1"), tree.WriteFile("b/IM0001.dcm", "2")};
    UploadThreadProc(&job);

    EXPECT_EQ(reporter.Messages(),
              (std::vector<Notification>{SetupMsg(2), AddStringMsg(2, 1), AddStringMsg(2, 2),
                                         TerminatedMsg(2, 2)}));
    const std::vector<std::string> registrations = RequestsTo("/php/addFileSL.php");
    ASSERT_EQ(registrations.size(), 2u);
    for (const std::string& body : registrations) {
        EXPECT_EQ(FormValue(body, "file"), "IM0001");
        EXPECT_EQ(FormValue(body, "access_code"), "Q1234");
    }
    EXPECT_TRUE(RequestsTo("/php/getRealAddress.php").empty());
}

// A user name in the job switches the request from createAccessCode to getAccessCode, and the name
// goes along in it.
TEST_F(UploadWorkerTest, AnAccountAsksForItsOwnCode) {
    strings.SetRealAddress(server.BaseUrl());
    job.m_strUserName = "alice";
    job.m_files = {tree.WriteFile("IM1.dcm", "1")};
    UploadThreadProc(&job);

    const std::vector<std::string> asks = RequestsTo("/php/getAccessCode.php");
    ASSERT_EQ(asks.size(), 1u);
    EXPECT_EQ(FormValue(asks[0], "user"), "alice");
    EXPECT_TRUE(RequestsTo("/php/createAccessCode.php").empty());
    EXPECT_EQ(reporter.Messages().back(), TerminatedMsg(1, 1));
}

// The record is told as the run goes: its files before any request, the code it will use, each
// file as it ends, and the whole record just before the terminated notification.
TEST_F(UploadWorkerTest, TheRunRecordFollowsTheRun) {
    const std::string base = server.BaseUrl();
    // Puts a user part in front of the host, so the checks below can tell that the record keeps
    // the bare address.
    job.m_strServiceAddress = "http://ann:s3cret@" + base.substr(std::string("http://").size());
    job.m_nExpireDays = 30;
    const std::string first = tree.WriteFile("IM1.dcm", "pixels");
    const std::string gone = tree.Path("gone.dcm");
    const std::string third = tree.WriteFile("IM3.dcm", "more pixels");
    job.m_files = {first, gone, third};
    job.m_transfer = TransferSettings{1, 3, 5, TransferMode::Fixed};  // files end in list order
    UploadThreadProc(&job);

    // The code comes after the start, so a record copied at "started" still has an empty code and
    // every file marked as not started.
    EXPECT_EQ(reporter.RecordCalls(),
              (std::vector<std::string>{"started", std::string("code ") + kCode, "file 0", "file 1",
                                        "file 2", "ended", "terminated"}));
    const std::optional<RunRecord> started = reporter.Started();
    ASSERT_TRUE(started);
    EXPECT_EQ(started->serviceUrl, base) << "never the user part of the address";
    EXPECT_TRUE(started->accessCode.empty());
    ASSERT_EQ(started->files.size(), 3u);
    EXPECT_EQ(started->Count(FileOutcome::NotStarted), 3u);
    // The length of "pixels", taken before anything is sent.
    EXPECT_EQ(started->files[0].size, 6u);
    EXPECT_FALSE(started->files[1].size) << "a file that cannot be read has no size";

    const std::optional<RunRecord> ended = reporter.Ended();
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->end, RunEnd::Completed);
    EXPECT_EQ(ended->accessCode, kCode);
    EXPECT_EQ(ended->realAddress, base);
    EXPECT_EQ(ended->serviceUrl, base);
    EXPECT_EQ(ended->expireDays, 30);
    EXPECT_FALSE(ended->started.empty());
    EXPECT_FALSE(ended->ended.empty());
    ASSERT_EQ(ended->files.size(), 3u);
    const FileRecord& sent = ended->files[2];
    EXPECT_EQ(sent.path, third);
    EXPECT_EQ(sent.outcome, FileOutcome::Sent);
    // The length of "more pixels": four letters, a blank and six letters.
    EXPECT_EQ(sent.bytesSent, 11u);
    EXPECT_EQ(sent.tries, 2) << "its upload and its registration";
    const FileRecord& failed = ended->files[1];
    EXPECT_EQ(failed.outcome, FileOutcome::Failed);
    EXPECT_EQ(failed.bytesSent, 0u);
    // The missing file does not stop the run: it is marked as failed with a reason, and the file
    // after it is still sent.
    EXPECT_NE(failed.reason.find("upload request failed"), std::string::npos) << failed.reason;
    EXPECT_EQ(job.m_record.files[0].outcome, FileOutcome::Sent) << "the job keeps the record";
    // The index passed with each ended file is its position in the job's list, which is how a
    // receiver matches the two.
    for (const auto& [index, file] : reporter.EndedFiles()) {
        EXPECT_EQ(file.path, job.m_files[index]);
    }
}

// No code was obtained, so no "code" call stands between start and end. The file counts as not
// started, not as failed, because the run never got to it, and the server's status goes into the
// recorded cause.
TEST_F(UploadWorkerTest, ARunThatCannotStartEndsItsRecordWithTheCause) {
    server.SetAnswer("/php/createAccessCode.php", Reply::Text(500, "broken"));
    job.m_files = {tree.WriteFile("IM1.dcm", "1")};
    UploadThreadProc(&job);

    EXPECT_EQ(reporter.RecordCalls(), (std::vector<std::string>{"started", "ended", "terminated"}));
    const std::optional<RunRecord> ended = reporter.Ended();
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->end, RunEnd::SetupFailed);
    EXPECT_NE(ended->setupFailure.find("500"), std::string::npos) << ended->setupFailure;
    EXPECT_TRUE(ended->accessCode.empty());
    EXPECT_EQ(ended->Count(FileOutcome::NotStarted), 1u);
}

// A status of 200 is not enough: the page is not an address, so the run ends with code 2, the
// connection failure, and nothing is stored that a later run would reuse.
TEST_F(UploadWorkerTest, NoRealAddressEndsBeforeAnyFile) {
    server.SetAnswer("/php/getRealAddress.php",
                     Reply::Text(200, "<html>down for maintenance</html>"));
    job.m_files = {tree.WriteFile("IM1.dcm", "1")};
    EXPECT_EQ(UploadThreadProc(&job), 1u);

    EXPECT_EQ(reporter.Messages(), (std::vector<Notification>{TerminatedMsg(0, 2)}));
    EXPECT_EQ(server.Paths(), (std::vector<std::string>{"/php/getRealAddress.php"}));
    EXPECT_EQ(strings.GetRealAddress(), "");
}

// Nothing is expected to listen on this port, so the connection itself fails; it ends with the
// same code 2 as an unusable address.
TEST_F(UploadWorkerTest, NoServiceAtAllEndsWithTheConnectionFailure) {
    job.m_strServiceAddress = "http://127.0.0.1:1";
    job.m_files = {tree.WriteFile("IM1.dcm", "1")};
    EXPECT_EQ(UploadThreadProc(&job), 1u);
    EXPECT_EQ(reporter.Messages(), (std::vector<Notification>{TerminatedMsg(0, 2)}));
}

// Seven characters are too few. The code is stored and announced before its length is checked, so
// the window hears of it just ahead of failure code 3, and it stays in the shared strings
// afterwards.
TEST_F(UploadWorkerTest, ShortCodeIsStoredAndEndsTheRun) {
    server.SetAnswer("/php/createAccessCode.php", Reply::Text(200, "Q123456"));
    job.m_files = {tree.WriteFile("IM1.dcm", "1")};
    EXPECT_EQ(UploadThreadProc(&job), 1u);

    EXPECT_EQ(reporter.Messages(),
              (std::vector<Notification>{UpdateAccessCodeMsg(), TerminatedMsg(0, 3)}));
    EXPECT_EQ(strings.GetAccessCode(), "Q123456");
    EXPECT_TRUE(RequestsTo("/php/uploadC.php").empty());
}

// Whatever the service gives as a code, when long enough, is the code: a trailing line break or a
// blank goes out unchanged with every file.
TEST_F(UploadWorkerTest, CodesTheServiceGivesAreCarriedAsTheyCame) {
    for (const std::string code : {"Q12345678\n", "Q1234 5678"}) {
        SCOPED_TRACE(code);
        server.SetAnswer("/php/createAccessCode.php", Reply::Text(200, code));
        // Emptied for each pass, or the second one would reuse the first code without asking.
        strings.SetAccessCode("");
        // A reporter gathers everything it is told, so each pass gets its own.
        RecordingReporter fresh;
        job.m_pReporter = &fresh;
        job.m_files = {tree.WriteFile("IM1.dcm", "1")};
        UploadThreadProc(&job);

        EXPECT_EQ(fresh.Messages().back(), TerminatedMsg(1, 1));
        EXPECT_EQ(strings.GetAccessCode(), code);
        // The form carries the code encoded and it is compared decoded, while the multipart upload
        // checked next carries the raw characters, line break included.
        EXPECT_EQ(FormValue(RequestsTo("/php/addFileSL.php").back(), "access_code"), code);
        EXPECT_NE(RequestsTo("/php/uploadC.php").back().find("\r\n\r\n" + code + "\r\n"),
                  std::string::npos);
    }
}

// The list is looked at late: the address and a code are still fetched, and a setup with a total
// of 0 goes out before failure code 4.
TEST_F(UploadWorkerTest, EmptyJobEndsWithNoFiles) {
    UploadThreadProc(&job);
    EXPECT_EQ(reporter.Messages(),
              (std::vector<Notification>{UpdateAccessCodeMsg(), SetupMsg(0), TerminatedMsg(0, 4)}));
}

// Each way one file of three can fail; the other two still go, and the failed one is neither
// counted nor, when its bytes did not arrive, registered.
struct FailureCase {
    const char* label;
    int uploadStatus;
    bool drop;
    int registerStatus;
    bool unreadable;
    size_t registrations;
};

class OneFileFails : public UploadWorkerTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(OneFileFails, TheOthersStillCount) {
    const FailureCase& c = GetParam();
    strings.SetRealAddress(server.BaseUrl());
    strings.SetAccessCode(kCode);
    // A folder in place of the file gives a path that exists but cannot be read as a file.
    const std::string second =
        c.unreadable ? tree.MakeDir("second.dcm") : tree.WriteFile("second.dcm", "2");
    job.m_files = {tree.WriteFile("first.dcm", "1"), second, tree.WriteFile("third.dcm", "3")};
    // This fault covers the whole endpoint, so all three files fail at registration. The other
    // faults are tied to the second file by its path in the filename part, and the first and third
    // go through. In the unreadable case the scripted answer is the normal one, since the fault
    // lies on the disk.
    if (c.registerStatus != 200) {
        server.SetAnswer("/php/addFileSL.php", Reply::Text(c.registerStatus, "registered"));
    } else {
        server.SetAnswer("/php/uploadC.php",
                         c.drop ? Reply::Fault(RawHttpServer::Action::Close)
                                : Reply::Text(c.uploadStatus, "stored"),
                         "filename=\"" + second + "\"");
    }
    UploadThreadProc(&job);

    // A file counts as sent once it is registered as well. Refused registrations therefore give 0
    // of 3 even though all the bytes arrived; the other cases give 2 of 3.
    const uint32_t expectedSent = c.registerStatus != 200 ? 0 : 2;
    EXPECT_EQ(reporter.Messages().back(), TerminatedMsg(3, expectedSent));
    EXPECT_EQ(RequestsTo("/php/addFileSL.php").size(), c.registrations);
    // A failed file is reported as ended just like a sent one.
    ASSERT_EQ(reporter.EndedFiles().size(), 3u);
    const std::optional<RunRecord> record = reporter.Ended();
    ASSERT_TRUE(record);
    ASSERT_EQ(record->files.size(), 3u);
    EXPECT_EQ(record->files[1].outcome, FileOutcome::Failed);
    EXPECT_EQ(record->files[1].path, second);
    EXPECT_FALSE(record->files[1].reason.empty());
    EXPECT_EQ(record->Count(FileOutcome::Sent), expectedSent);
}

// A file is registered only after its upload succeeded, hence two registrations when the second
// upload fails. The refused case has three, because every upload went through and each
// registration was tried.
INSTANTIATE_TEST_SUITE_P(Faults, OneFileFails,
                         ::testing::Values(FailureCase{"ConnectionDrops", 200, true, 200, false, 2},
                                           FailureCase{"NotFound", 404, false, 200, false, 2},
                                           FailureCase{"ServerError", 500, false, 200, false, 2},
                                           FailureCase{"Unreadable", 200, false, 200, true, 2},
                                           FailureCase{"RegistrationRefused", 200, false, 403,
                                                       false, 3}),
                         [](const auto& info) { return std::string(info.param.label); });

// A receiver that fails while handling a notification.
class ThrowingReporter : public RecordingReporter {
public:
    void SendUploadMessage(UploadMessage message, uint32_t wParam, uint32_t lParam) override {
        // Recorded before the throw, so the test still sees the notification that caused the
        // failure.
        RecordingReporter::SendUploadMessage(message, wParam, lParam);
        // Limited to this message, so that the terminated notification sent afterwards gets
        // through.
        if (message == UploadMessage::DEVEDAZIDID_UWM_ADD_STRING_UPLOAD_MSG) {
            throw std::runtime_error("receiver failed");
        }
    }
};

// An exception from the receiver ends the whole run and not just one file: the second file is not
// announced, and a single terminated notification with code 1 closes the run. The procedure
// returns 1 instead of letting the exception leave the thread.
TEST_F(UploadWorkerTest, WhateverEscapesEndsTheRunOnce) {
    ThrowingReporter throwing;
    job.m_pReporter = &throwing;
    strings.SetRealAddress(server.BaseUrl());
    strings.SetAccessCode(kCode);
    job.m_files = {tree.WriteFile("IM1.dcm", "1"), tree.WriteFile("IM2.dcm", "2")};
    // One at a time: with more in flight the second file may be told before the first escape.
    job.m_transfer = TransferSettings{1, 3, 5, TransferMode::Fixed};
    EXPECT_EQ(UploadThreadProc(&job), 1u);
    EXPECT_EQ(throwing.Messages(),
              (std::vector<Notification>{SetupMsg(2), AddStringMsg(2, 1), TerminatedMsg(0, 1)}));

    // A job without shared strings ends the same way, reported through its own reporter.
    CUploadJob orphan;
    RecordingReporter orphanReporter;
    orphan.m_pReporter = &orphanReporter;  // no shared strings
    EXPECT_EQ(UploadThreadProc(&orphan), 1u);
    EXPECT_EQ(orphanReporter.Messages(), (std::vector<Notification>{TerminatedMsg(0, 1)}));
}

TEST_F(UploadWorkerTest, ThreadRunsTheJobAndIsClosedByTheFrontEnd) {
    job.m_files = {tree.WriteFile("IM1.dcm", "1")};
    CUploadThread thread;
    ASSERT_TRUE(thread.Start(job));
    // Neither this check nor the next waits for the worker, which may already be done; both count
    // on a started thread being held as running until Close is called.
    EXPECT_TRUE(thread.IsRunning());
    EXPECT_FALSE(thread.Start(job));  // one worker at a time
    // The terminated notification arrives on the worker's side, so the test waits for it before
    // closing and before reading the messages.
    ASSERT_TRUE(reporter.WaitForTerminated());
    thread.Close();
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(reporter.Messages().back(), TerminatedMsg(1, 1));

    // A second run on the same thread object, after the first was closed.
    RecordingReporter second;
    // The reporter is exchanged after Close, when no worker is using the job any more.
    job.m_pReporter = &second;
    ASSERT_TRUE(thread.Start(job));
    ASSERT_TRUE(second.WaitForTerminated());
    thread.Close();
    // There is no code notification this time: the first run left its code and real address in the
    // shared strings, and the second run uses them.
    EXPECT_EQ(second.Messages(),
              (std::vector<Notification>{SetupMsg(1), AddStringMsg(1, 1), TerminatedMsg(1, 1)}));
}

}  // namespace
