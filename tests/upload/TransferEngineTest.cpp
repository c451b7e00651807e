// The worker's file loop under faults: retries, several files at once, giving up and cancel,
// against a scripted service on 127.0.0.1.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cloud/CloudSession.h"
#include "testkit/RawHttpServer.h"
#include "testkit/TempFolder.h"
#include "upload/RecordingReporter.h"
#include "upload/UploadJob.h"
#include "upload/UploadStrings.h"
#include "upload/UploadWorker.h"

namespace {

const char kCode[] = "Q123456789012";
const char kAddress[] = "/php/getRealAddress.php";
const char kAccessCode[] = "/php/createAccessCode.php";
const char kUpload[] = "/php/uploadC.php";
const char kRegister[] = "/php/addFileSL.php";

using Reply = RawHttpServer::Reply;
using Action = RawHttpServer::Action;

enum class Fault { Drop, Stall, Status500, Busy429, Status500Forever, Drop413 };

// A service whose one endpoint meets a fault: once (then it answers normally), or for ever.
class FaultyService {
public:
    FaultyService(std::string faulty, Fault fault) : m_faulty(std::move(faulty)), m_fault(fault) {}

    void SetBaseUrl(const std::string& url) { m_baseUrl = url; }

    Reply operator()(const RawHttpServer::Request& request) {
        const std::string path = request.Path();
        if (path == m_faulty && Strike()) {
            return Faulted();
        }
        if (path == kAddress) {
            return Reply::Text(200, m_baseUrl);
        }
        if (path == kAccessCode) {
            return Reply::Text(200, kCode);
        }
        if (path == kUpload || path == kRegister) {
            return Reply::Text(200, "ok");
        }
        return Reply::Text(404, "no such endpoint");
    }

private:
    bool Strike() {
        std::lock_guard<std::mutex> guard(m_lock);
        const bool forever = m_fault == Fault::Status500Forever || m_fault == Fault::Drop413;
        return forever || m_strikes++ == 0;
    }

    Reply Faulted() const {
        switch (m_fault) {
            case Fault::Drop:
                return Reply::Fault(Action::Close);
            case Fault::Stall:
                return Reply::Fault(Action::Stall);
            case Fault::Status500:
            case Fault::Status500Forever:
                return Reply::Text(500, "busy");
            case Fault::Busy429:
                return Reply{Action::Respond, 429, "later", {"Retry-After: 1"}};
            case Fault::Drop413:
                return Reply::Text(413, "too large");
        }
        return Reply::Text(500, "");
    }

    std::string m_baseUrl;
    const std::string m_faulty;
    const Fault m_fault;
    std::mutex m_lock;
    int m_strikes = 0;
};

struct FaultCase {
    const char* label;
    const char* endpoint;
    Fault fault;
    std::vector<Notification> ending;  // the last notifications of the run
    size_t requestsToEndpoint;         // every try counted
};

const uint32_t kFiles = 3;

class TransferFaults : public ::testing::TestWithParam<FaultCase> {
protected:
    TransferFaults()
        : service(GetParam().endpoint, GetParam().fault),
          server([this](const RawHttpServer::Request& r) { return service(r); }) {
        service.SetBaseUrl(server.BaseUrl());
        CloudSessionOptions options;
        options.idleTimeout = std::chrono::seconds(1);
        session.SetOptions(options);
        job.m_pReporter = &reporter;
        job.m_strServiceAddress = server.BaseUrl();
        job.m_pUploadStrings = &strings;
        job.m_pSession = &session;
        job.m_transfer.parallel = 2;
    }

    FaultyService service;
    RawHttpServer server;
    TempFolder tree;
    CloudSession session;
    CUploadStrings strings;
    RecordingReporter reporter;
    CUploadJob job;
};

TEST_P(TransferFaults, CountsOnlyWhatArrivedWhole) {
    const FaultCase& c = GetParam();
    for (uint32_t i = 1; i <= kFiles; ++i) {
        job.m_files.push_back(tree.WriteFile("IM" + std::to_string(i) + ".dcm",
                                             "pixels of file " + std::to_string(i)));
    }
    UploadThreadProc(&job);

    const std::vector<Notification> messages = reporter.Messages();
    ASSERT_GE(messages.size(), c.ending.size());
    EXPECT_EQ(std::vector<Notification>(messages.end() - c.ending.size(), messages.end()),
              c.ending);
    size_t toEndpoint = 0;
    for (const RawHttpServer::Request& request : server.Requests()) {
        toEndpoint += request.Path() == c.endpoint ? 1 : 0;
    }
    EXPECT_EQ(toEndpoint, c.requestsToEndpoint);

    // Every file counted as sent arrived byte for byte in a 2xx upload; a retried upload may
    // have left a second copy, never a broken one.
    for (const auto& [index, file] : reporter.EndedFiles()) {
        if (file.outcome != FileOutcome::Sent) {
            EXPECT_FALSE(file.reason.empty()) << file.path;
            continue;
        }
        const std::string bytes = "\r\n\r\npixels of file " + std::to_string(index + 1) + "\r\n";
        bool arrived = false;
        for (const RawHttpServer::Request& request : server.Requests()) {
            arrived = arrived || (request.Path() == kUpload && request.complete &&
                                  request.body.find(bytes) != std::string::npos);
        }
        EXPECT_TRUE(arrived) << file.path;
        EXPECT_EQ(file.bytesSent, file.size.value_or(0)) << file.path;
    }
}

const Notification kAllSent = TerminatedMsg(kFiles, kFiles);

INSTANTIATE_TEST_SUITE_P(
    OncePerEndpoint, TransferFaults,
    ::testing::Values(
        FaultCase{"AddressDropped", kAddress, Fault::Drop, {kAllSent}, 2},
        FaultCase{"AddressStalled", kAddress, Fault::Stall, {kAllSent}, 2},
        FaultCase{"Address500", kAddress, Fault::Status500, {kAllSent}, 2},
        FaultCase{"Address429", kAddress, Fault::Busy429, {kAllSent}, 2},
        FaultCase{"Address500Forever", kAddress, Fault::Status500Forever, {TerminatedMsg(0, 2)}, 3},
        FaultCase{"CodeDropped", kAccessCode, Fault::Drop, {kAllSent}, 2},
        FaultCase{"CodeStalled", kAccessCode, Fault::Stall, {kAllSent}, 2},
        FaultCase{"Code500", kAccessCode, Fault::Status500, {kAllSent}, 2},
        FaultCase{"Code429", kAccessCode, Fault::Busy429, {kAllSent}, 2},
        FaultCase{"Code500Forever",
                  kAccessCode,
                  Fault::Status500Forever,
                  {UpdateAccessCodeMsg(), TerminatedMsg(0, 3)},
                  3},
        FaultCase{"UploadDropped", kUpload, Fault::Drop, {kAllSent}, kFiles + 1},
        FaultCase{"UploadStalled", kUpload, Fault::Stall, {kAllSent}, kFiles + 1},
        FaultCase{"Upload500", kUpload, Fault::Status500, {kAllSent}, kFiles + 1},
        FaultCase{"Upload429", kUpload, Fault::Busy429, {kAllSent}, kFiles + 1},
        FaultCase{"Upload500Forever",
                  kUpload,
                  Fault::Status500Forever,
                  {TerminatedMsg(kFiles, 0)},
                  3 * kFiles},
        FaultCase{"UploadTooLarge", kUpload, Fault::Drop413, {TerminatedMsg(kFiles, 0)}, kFiles},
        // A registration that may have arrived is not sent again: that file is not counted, and
        // the service lists nothing twice.
        FaultCase{"RegistrationDropped",
                  kRegister,
                  Fault::Drop,
                  {TerminatedMsg(kFiles, kFiles - 1)},
                  kFiles},
        FaultCase{"RegistrationStalled",
                  kRegister,
                  Fault::Stall,
                  {TerminatedMsg(kFiles, kFiles - 1)},
                  kFiles},
        FaultCase{"Registration500",
                  kRegister,
                  Fault::Status500,
                  {TerminatedMsg(kFiles, kFiles - 1)},
                  kFiles},
        FaultCase{"Registration429", kRegister, Fault::Busy429, {kAllSent}, kFiles + 1},
        FaultCase{"Registration500Forever",
                  kRegister,
                  Fault::Status500Forever,
                  {TerminatedMsg(kFiles, 0)},
                  kFiles}),
    [](const auto& info) { return std::string(info.param.label); });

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
