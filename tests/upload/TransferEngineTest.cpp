// The worker's file loop: several files at once, giving up and cancel, against a scripted service
// on 127.0.0.1 (the faults at each endpoint are in FaultMatrixTest.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "cloud/CloudSession.h"
#include "testkit/RawHttpServer.h"
#include "testkit/TempFolder.h"
#include "upload/RecordingReporter.h"
#include "upload/UploadJob.h"
#include "upload/UploadStrings.h"
#include "upload/UploadTexts.h"
#include "upload/UploadWorker.h"

namespace {

const char kCode[] = "Q123456789012";
const char kUpload[] = "/php/uploadC.php";
const char kRegister[] = "/php/addFileSL.php";

using Reply = RawHttpServer::Reply;
using Action = RawHttpServer::Action;

// A service for the runs below: uploads are answered, dropped or held as the test says.
class TransferRunTest : public ::testing::Test {
protected:
    TransferRunTest()
        : server([this](const RawHttpServer::Request& r) {
              if (r.Path() == kUpload && dropUploads) {
                  return Reply::Fault(Action::Close);
              }
              if (r.Path() == kUpload && stallUploads) {
                  return Reply::Fault(Action::Stall);
              }
              return Reply::Text(200, "ok");
          }) {
        strings.SetRealAddress(server.BaseUrl());
        strings.SetAccessCode(kCode);
        job.m_pReporter = &reporter;
        job.m_pUploadStrings = &strings;
        job.m_pSession = &session;
        job.m_transfer.mode = TransferMode::Fixed;
    }

    void AddFiles(uint32_t count) {
        for (uint32_t i = 1; i <= count; ++i) {
            job.m_files.push_back(tree.WriteFile("IM" + std::to_string(i) + ".dcm", "x"));
        }
    }

    std::atomic<bool> dropUploads{false};
    std::atomic<bool> stallUploads{false};
    RawHttpServer server;
    TempFolder tree;
    CloudSession session;
    CUploadStrings strings;
    RecordingReporter reporter;
    CUploadJob job;
};

TEST_F(TransferRunTest, FourAtOnceKeepTheMessageOrder) {
    AddFiles(12);
    job.m_transfer.parallel = 4;
    UploadThreadProc(&job);

    std::vector<Notification> expected = {SetupMsg(12)};
    for (uint32_t i = 1; i <= 12; ++i) {
        expected.push_back(AddStringMsg(12, i));
    }
    expected.push_back(TerminatedMsg(12, 12));
    EXPECT_EQ(reporter.Messages(), expected);
    EXPECT_EQ(reporter.EndedFiles().size(), 12u);
    EXPECT_EQ(reporter.EndOfRun(), std::make_pair(RunEnd::Completed, 0u));
}

TEST_F(TransferRunTest, GivesUpWhenFilesInARowFindNoService) {
    AddFiles(6);
    dropUploads = true;
    job.m_transfer.tries = 1;
    job.m_transfer.giveUpAfter = 2;
    UploadThreadProc(&job);

    EXPECT_EQ(reporter.Messages().back(), TerminatedMsg(6, 0));
    EXPECT_EQ(reporter.EndOfRun(), std::make_pair(RunEnd::StoppedAnswering, 4u));
    EXPECT_EQ(reporter.EndedFiles().size(), 2u);
    // The files it never reached say why, for whoever reads the record.
    const std::optional<RunRecord> ended = reporter.Ended();
    ASSERT_TRUE(ended);
    for (const FileRecord& file : ended->files) {
        if (file.outcome == FileOutcome::NotStarted) {
            EXPECT_EQ(file.reason, kReasonStoppedAnswering) << file.path;
        }
    }
}

// Cancels the run when the last of the first four files has started.
class CancellingReporter : public RecordingReporter {
public:
    explicit CancellingReporter(CUploadJob& job) : m_job(job) {}
    void SendUploadMessage(UploadMessage message, uint32_t wParam, uint32_t lParam) override {
        RecordingReporter::SendUploadMessage(message, wParam, lParam);
        if (message == UploadMessage::DEVEDAZIDID_UWM_ADD_STRING_UPLOAD_MSG && lParam == 4) {
            m_job.m_bCancel.store(true);
        }
    }

private:
    CUploadJob& m_job;
};

TEST_F(TransferRunTest, CancelStopsFilesInFlightAndStartsNoMore) {
    AddFiles(10);
    stallUploads = true;  // only a cancel can end these requests before the idle limit
    CancellingReporter cancelling(job);
    job.m_pReporter = &cancelling;
    job.m_transfer.parallel = 4;
    UploadThreadProc(&job);

    EXPECT_EQ(cancelling.Messages().back(), TerminatedMsg(10, 0));
    EXPECT_EQ(cancelling.EndOfRun(), std::make_pair(RunEnd::Cancelled, 6u));
    const auto files = cancelling.EndedFiles();
    EXPECT_EQ(files.size(), 4u);
    for (const auto& [index, file] : files) {
        EXPECT_EQ(file.outcome, FileOutcome::Failed) << index;
        EXPECT_EQ(file.tries, 1) << "a cancelled request is not tried again";
    }
    // Cut off in flight or never reached, every file says it was cancelled.
    const std::optional<RunRecord> ended = cancelling.Ended();
    ASSERT_TRUE(ended);
    for (const FileRecord& file : ended->files) {
        EXPECT_EQ(file.reason, kReasonCancelled) << file.path;
    }
}

// A service that works on `atOnce` uploads at a time, each for a moment, and answers any more with
// 503 and a Retry-After, as a crowded service does.
class CrowdedService {
public:
    explicit CrowdedService(int atOnce)
        : m_atOnce(atOnce), server([this](const RawHttpServer::Request& r) { return Answer(r); }) {}

    int BusyAnswers() const { return m_busy.load(); }

private:
    Reply Answer(const RawHttpServer::Request& request) {
        if (request.Path() != kUpload) {
            return Reply::Text(200, "ok");
        }
        if (m_working.fetch_add(1) >= m_atOnce) {
            m_working.fetch_sub(1);
            m_busy.fetch_add(1);
            return Reply{Action::Respond, 503, "busy", {"Retry-After: 1"}};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the service's own work
        m_working.fetch_sub(1);
        return Reply::Text(200, "ok");
    }

    const int m_atOnce;
    std::atomic<int> m_working{0};
    std::atomic<int> m_busy{0};

public:
    RawHttpServer server;
};

// The automatic number of files in flight backs off when the service says it is busy: a few
// answers 503 and it stays below them, where a fixed number above what the service takes meets
// one with nearly every file. Every file still goes, and is registered once.
TEST(AutomaticRun, BacksOffFromABusyServiceAndSendsEveryFileOnce) {
    const uint32_t files = 40;
    CrowdedService service(2);
    TempFolder tree;
    CloudSession session;
    CUploadStrings strings;
    strings.SetRealAddress(service.server.BaseUrl());
    strings.SetAccessCode(kCode);
    RecordingReporter reporter;
    CUploadJob job;
    job.m_pReporter = &reporter;
    job.m_pUploadStrings = &strings;
    job.m_pSession = &session;
    job.m_transfer.mode = TransferMode::Auto;
    for (uint32_t i = 1; i <= files; ++i) {
        job.m_files.push_back(tree.WriteFile("IM" + std::to_string(i) + ".dcm", "x"));
    }
    UploadThreadProc(&job);

    EXPECT_EQ(reporter.Messages().back(), TerminatedMsg(files, files));
    std::map<std::string, int> registered;
    for (const RawHttpServer::Request& request : service.server.Requests()) {
        if (request.Path() == kRegister) {
            ++registered[FormValue(request.body, "file")];
        }
    }
    EXPECT_EQ(registered.size(), files);
    for (const auto& [name, count] : registered) {
        EXPECT_EQ(count, 1) << name;
    }
    EXPECT_LE(service.BusyAnswers(), 6);
}

// A service whose registrations wait until the test lets them answer, and a receiver that hears
// when a cancelled run waits for them.
class HeldRegistrations : public RecordingReporter {
public:
    HeldRegistrations()
        : server([this](const RawHttpServer::Request& r) {
              if (r.Path() == kRegister) {
                  std::unique_lock<std::mutex> guard(m_lock);
                  m_held.wait(guard, [&] { return m_released; });
              }
              return Reply::Text(200, "ok");
          }) {}
    ~HeldRegistrations() override { Release(); }

    void OnRegistrationsPending(uint32_t count) override { m_pending.set_value(count); }

    void Release() {
        std::lock_guard<std::mutex> guard(m_lock);
        m_released = true;
        m_held.notify_all();
    }
    uint32_t WaitForPending() { return m_pending.get_future().get(); }

    RawHttpServer server;

private:
    std::mutex m_lock;
    std::condition_variable m_held;
    bool m_released = false;
    std::promise<uint32_t> m_pending;
};

// Cancel stops what is still uploading, but a registration already sent is waited for: when its
// answer comes, the file counts; on abort (the second Ctrl-C) it is cut and ends uncertain,
// since the service may list it.
TEST(CancelledRun, RegistrationsOnTheirWayAreWaitedForOrCutAsUncertain) {
    for (const bool abort : {false, true}) {
        SCOPED_TRACE(abort ? "aborted" : "answered");
        HeldRegistrations service;
        TempFolder tree;
        CloudSession session;
        CUploadStrings strings;
        strings.SetRealAddress(service.server.BaseUrl());
        strings.SetAccessCode(kCode);
        CUploadJob job;
        job.m_pReporter = &service;
        job.m_pUploadStrings = &strings;
        job.m_pSession = &session;
        job.m_transfer.parallel = 1;
        job.m_transfer.mode = TransferMode::Fixed;
        job.m_files = {tree.WriteFile("IM1.dcm", "1"), tree.WriteFile("IM2.dcm", "2")};

        std::thread worker([&] { UploadThreadProc(&job); });
        ASSERT_TRUE(service.server.WaitForRequests(2));  // the upload, then the registration
        job.m_bCancel.store(true);
        EXPECT_EQ(service.WaitForPending(), 1u);
        if (abort) {
            job.m_bAbort.store(true);
        } else {
            service.Release();
        }
        worker.join();

        const auto files = service.EndedFiles();
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(files[0].second.outcome, abort ? FileOutcome::Uncertain : FileOutcome::Sent);
        EXPECT_EQ(service.EndOfRun(), std::make_pair(RunEnd::Cancelled, 1u));
        EXPECT_EQ(service.Messages().back(), TerminatedMsg(2, abort ? 0 : 1));
    }
}

}  // namespace
