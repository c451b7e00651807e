// Every fault a service can show, at each of its endpoints, under the options a person runs with
// and with one transfer at a time and no retries: whatever happens, every file counted as sent is
// held by the service, no file is registered twice by our doing, and every request that left is
// counted as a try. Against the test kit's scripted server on 127.0.0.1, in-process.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <map>
#include <mutex>
#include <numeric>
#include <string>
#include <vector>

#include "cloud/CloudSession.h"
#include "cloud/RequestObserver.h"
#include "protocol/AnswerRules.h"
#include "testkit/RawHttpServer.h"
#include "testkit/TempFolder.h"
#include "upload/RecordingReporter.h"
#include "upload/UploadJob.h"
#include "upload/UploadStrings.h"
#include "upload/UploadWorker.h"

namespace {

using Reply = RawHttpServer::Reply;
using Action = RawHttpServer::Action;

const char kCode[] = "Q123456789012";

// The endpoints a vCD run speaks to, in the order it first meets them, with the letter each has
// in an expected sequence of requests.
enum class Endpoint { Address, Code, Upload, Register, Other };
const struct {
    Endpoint endpoint;
    const char* path;
    char letter;
    const char* name;
} kEndpoints[] = {
    {Endpoint::Address, "/php/getRealAddress.php", 'A', "Address"},
    {Endpoint::Code, "/php/createAccessCode.php", 'C', "Code"},
    {Endpoint::Upload, "/php/uploadC.php", 'U', "Upload"},
    {Endpoint::Register, "/php/addFileSL.php", 'R', "Registration"},
};

Endpoint EndpointAt(const std::string& path) {
    for (const auto& e : kEndpoints) {
        if (path == e.path || path.find(e.path) != std::string::npos) {
            return e.endpoint;
        }
    }
    return Endpoint::Other;
}

char LetterOf(Endpoint endpoint) {
    for (const auto& e : kEndpoints) {
        if (e.endpoint == endpoint) {
            return e.letter;
        }
    }
    return '?';
}

enum class Fault {
    Refused,            // the connection for the endpoint's request is refused
    ResetBeforeAnswer,  // the request arrives whole, the connection is reset
    Dropped,            // the request arrives whole, the connection is closed
    ResetInAnswer,      // half an answer, then a reset
    Stall,              // the request arrives, no answer ever comes
    Status500,
    Garbage,    // an answer that is not HTTP
    Oversized,  // an answer far longer than any the service gives
    Drip,       // the answer comes a byte at a time, slower than a form may take
    Busy429,
    Status500Always,  // not once: every request to the endpoint
    Status413Always,
};

const char* FaultName(Fault fault) {
    switch (fault) {
        case Fault::Refused:
            return "Refused";
        case Fault::ResetBeforeAnswer:
            return "ResetBeforeAnswer";
        case Fault::Dropped:
            return "Dropped";
        case Fault::ResetInAnswer:
            return "ResetInAnswer";
        case Fault::Stall:
            return "Stall";
        case Fault::Status500:
            return "Status500";
        case Fault::Garbage:
            return "Garbage";
        case Fault::Oversized:
            return "Oversized";
        case Fault::Drip:
            return "Drip";
        case Fault::Busy429:
            return "Busy429";
        case Fault::Status500Always:
            return "Status500Always";
        case Fault::Status413Always:
            return "Status413Always";
    }
    return "?";
}

// The options of the run: the terminal's defaults, or one file at a time with one try per
// request, where the requests on the wire must be exactly the protocol's sequence.
enum class Options { Defaults, OneAtATime };

constexpr uint32_t kFiles = 3;
// Long enough for any healthy answer on a loaded machine, short enough that a stall or a drip
// ends each row quickly.
constexpr std::chrono::seconds kIdleLimit{1};
constexpr std::chrono::milliseconds kFormLimit{1000};
// A dripped answer: the normal one padded to this length, so that it outlasts kFormLimit.
constexpr std::size_t kDripBytes = 80;

// A service whose one endpoint meets the fault the first time it is asked (or every time, for
// the ...Always faults) and that answers everything else as a healthy service does. A refusal
// is made by answering the request before the endpoint's and closing that connection and the
// listener; the listener comes back once the client has been refused (see RefusalWatch).
class FaultyService {
public:
    FaultyService(Endpoint at, Fault fault)
        : m_at(at),
          m_fault(fault),
          m_server([this](const RawHttpServer::Request& r) { return Answer(r); }) {
        if (m_fault == Fault::Refused && m_at == Endpoint::Address) {
            m_server.SetRefusing(true);
        }
    }

    RawHttpServer& Server() { return m_server; }
    // The registrations of a file that the service may hold: every one that arrived, but those
    // it answered with a refusal.
    int Registered(const std::string& file) const {
        std::lock_guard<std::mutex> guard(m_lock);
        const auto it = m_registered.find(file);
        return it == m_registered.end() ? 0 : it->second;
    }
    const RawHttpServer& Server() const { return m_server; }

private:
    Reply Normal(Endpoint endpoint) const {
        switch (endpoint) {
            case Endpoint::Address:
                return Reply::Text(200, m_server.BaseUrl());
            case Endpoint::Code:
                return Reply::Text(200, kCode);
            case Endpoint::Upload:
            case Endpoint::Register:
                return Reply::Text(200, "ok");
            case Endpoint::Other:
                break;
        }
        return Reply::Text(404, "no such endpoint");
    }

    bool Strike() {
        std::lock_guard<std::mutex> guard(m_lock);
        const bool always = m_fault == Fault::Status500Always || m_fault == Fault::Status413Always;
        return always || m_strikes++ == 0;
    }

    Reply Answer(const RawHttpServer::Request& request) {
        const Endpoint endpoint = EndpointAt(request.Path());
        Reply normal = Normal(endpoint);
        if (m_fault == Fault::Refused) {
            const bool before = static_cast<int>(endpoint) + 1 == static_cast<int>(m_at);
            if (before && Strike()) {
                m_server.SetRefusing(true);
                normal.action = Action::RespondAndClose;
            }
            return normal;
        }
        const Reply reply = endpoint == m_at && Strike() ? Faulted(normal) : normal;
        if (endpoint == Endpoint::Register && !NotTaken(reply.status)) {
            std::lock_guard<std::mutex> guard(m_lock);
            ++m_registered[FormValue(request.body, "file")];
        }
        return reply;
    }

    // Answers that say the service did not act on a request.
    static bool NotTaken(int status) {
        return status == 408 || status == 413 || status == 429 || status == 503;
    }

    Reply Faulted(const Reply& normal) const {
        switch (m_fault) {
            case Fault::Refused:
                break;
            case Fault::ResetBeforeAnswer:
                return Reply::Fault(Action::Reset);
            case Fault::Dropped:
                return Reply::Fault(Action::Close);
            case Fault::ResetInAnswer:
                return Reply{Action::ResetInAnswer, 200, normal.body, {}};
            case Fault::Stall:
                return Reply::Fault(Action::Stall);
            case Fault::Status500:
            case Fault::Status500Always:
                return Reply::Text(500, "busy");
            case Fault::Garbage:
                return Reply{Action::Garbage, 0, "this is not http\r\n\r\n", {}};
            case Fault::Oversized:
                return Reply::Text(200, normal.body + std::string(3 * kMaxAnswerBytes, 'z'));
            case Fault::Drip: {
                std::string body = normal.body;
                body.resize(std::max(body.size(), kDripBytes), ' ');
                return Reply{Action::Drip, 200, body, {}};
            }
            case Fault::Busy429:
                return Reply::Text(429, "later");
            case Fault::Status413Always:
                return Reply::Text(413, "too large");
        }
        return normal;
    }

    const Endpoint m_at;
    const Fault m_fault;
    mutable std::mutex m_lock;
    int m_strikes = 0;
    std::map<std::string, int> m_registered;
    RawHttpServer m_server;
};

// Hears every try the client makes: counts them per endpoint, lets a refusing server listen
// again once a connection was refused, and counts the tries that failed because the transport
// could not send a body a second time on a fresh connection (libcurl's rewind failure).
class RefusalWatch : public RequestObserver {
public:
    explicit RefusalWatch(RawHttpServer& server) : m_server(server) {}

    void OnRequestDone(const RequestRecord& record) override {
        std::lock_guard<std::mutex> guard(m_lock);
        ++m_tries[EndpointAt(record.url)];
        if (record.status == 0 && m_server.Refusing()) {
            m_server.SetRefusing(false);
        }
        if (record.failure.find("rewind") != std::string::npos) {
            ++m_rewindFailures[EndpointAt(record.url)];
        }
    }

    int Tries(Endpoint endpoint) const {
        std::lock_guard<std::mutex> guard(m_lock);
        const auto it = m_tries.find(endpoint);
        return it == m_tries.end() ? 0 : it->second;
    }
    std::map<Endpoint, int> RewindFailures() const {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_rewindFailures;
    }

private:
    RawHttpServer& m_server;
    mutable std::mutex m_lock;
    std::map<Endpoint, int> m_tries;
    std::map<Endpoint, int> m_rewindFailures;
};

struct MatrixRow {
    Fault fault;
    Endpoint at;
    Options options;
    RunEnd end;
    uint32_t sent, failed, uncertain;
    // One transfer at a time only: each file's tries, and the requests on the wire in order.
    const char* tries;
    const char* wire;
};

std::string RowName(const MatrixRow& row);
void PrintTo(const MatrixRow& row, std::ostream* out) {
    *out << RowName(row);
}

std::string RowName(const MatrixRow& row) {
    std::string name = FaultName(row.fault);
    for (const auto& e : kEndpoints) {
        name += e.endpoint == row.at ? std::string("At") + e.name : "";
    }
    return name + (row.options == Options::Defaults ? "WithDefaults" : "OneAtATime");
}

// Figures across the rows, printed when the table has run.
struct MatrixFigures {
    int rewindFailures = 0;
    int rewindFailuresAtRegistration = 0;
    int uncertainFiles = 0;
    int uncertainFromRewind = 0;
};
MatrixFigures g_figures;

class FaultMatrix : public ::testing::TestWithParam<MatrixRow> {
protected:
    FaultMatrix() : service(GetParam().at, GetParam().fault), watch(service.Server()) {
        CloudSessionOptions options;
        options.idleTimeout = kIdleLimit;
        options.formTimeout = kFormLimit;
        session.SetOptions(options);
        session.SetRequestObserver(&watch);
        job.m_pReporter = &reporter;
        job.m_strServiceAddress = service.Server().BaseUrl();
        job.m_pUploadStrings = &strings;
        job.m_pSession = &session;
        job.m_transfer = TransferSettings::ForTerminal();
        if (GetParam().options == Options::OneAtATime) {
            job.m_transfer.mode = TransferMode::Fixed;
            job.m_transfer.SetParallel(1);
            job.m_transfer.SetRetries(0);
        }
        for (uint32_t i = 1; i <= kFiles; ++i) {
            job.m_files.push_back(tree.WriteFile(Name(i), Content(i)));
        }
    }
    ~FaultMatrix() override { session.SetRequestObserver(nullptr); }

    static void TearDownTestSuite() {
        std::cout << "fault matrix: " << g_figures.rewindFailures
                  << " tries failed because the transport could not send a body again ("
                  << g_figures.rewindFailuresAtRegistration << " of them registrations); "
                  << g_figures.uncertainFromRewind << " of " << g_figures.uncertainFiles
                  << " uncertain files came from such a failure\n";
    }

    static std::string BaseName(uint32_t i) { return "IM" + std::to_string(i); }
    static std::string Name(uint32_t i) { return BaseName(i) + ".dcm"; }
    static std::string Content(uint32_t i) { return "pixels of file " + std::to_string(i); }

    // The requests that reached the server, one letter each.
    std::string Wire() const {
        std::string wire;
        for (const std::string& path : service.Server().Paths()) {
            wire += LetterOf(EndpointAt(path));
        }
        return wire;
    }

    bool Holds(uint32_t i) const {
        bool uploaded = false;
        bool registered = false;
        const std::string bytes = "\r\n\r\n" + Content(i) + "\r\n";
        for (const RawHttpServer::Request& r : service.Server().Requests()) {
            const Endpoint endpoint = EndpointAt(r.Path());
            uploaded = uploaded || (endpoint == Endpoint::Upload && r.complete &&
                                    r.body.find(bytes) != std::string::npos);
            registered = registered || (endpoint == Endpoint::Register && r.complete &&
                                        FormValue(r.body, "file") == BaseName(i));
        }
        return uploaded && registered;
    }

    // Runs the row's upload and checks what came of it.
    void RunAndCheck();

    FaultyService service;
    RefusalWatch watch;
    TempFolder tree;
    CloudSession session;
    CUploadStrings strings;
    RecordingReporter reporter;
    CUploadJob job;
};

void FaultMatrix::RunAndCheck() {
    const MatrixRow& row = GetParam();
    UploadThreadProc(&job);
    session.CloseIdleConnections();

    EXPECT_EQ(reporter.EndOfRun().first, row.end);
    uint32_t sent = 0;
    uint32_t failed = 0;
    uint32_t uncertain = 0;
    int tries = 0;
    std::string triesText;
    for (uint32_t i = 1; i <= kFiles; ++i) {
        const FileRecord& file = job.m_record.files[i - 1];
        SCOPED_TRACE(file.path + ": " + file.reason);
        sent += file.outcome == FileOutcome::Sent;
        failed += file.outcome == FileOutcome::Failed;
        uncertain += file.outcome == FileOutcome::Uncertain;
        g_figures.uncertainFromRewind += file.outcome == FileOutcome::Uncertain &&
                                         file.reason.find("sent twice") != std::string::npos;
        tries += file.tries;
        triesText += (i > 1 ? "," : "") + std::to_string(file.tries);
        EXPECT_LE(service.Registered(BaseName(i)), 1) << "registered twice";
        if (file.outcome == FileOutcome::Sent) {
            EXPECT_TRUE(Holds(i)) << "counted as sent, but the service does not hold it";
        } else if (file.outcome != FileOutcome::NotStarted) {
            EXPECT_FALSE(file.reason.empty());
        }
    }
    g_figures.uncertainFiles += static_cast<int>(uncertain);
    for (const auto& [endpoint, count] : watch.RewindFailures()) {
        g_figures.rewindFailures += count;
        g_figures.rewindFailuresAtRegistration += endpoint == Endpoint::Register ? count : 0;
    }
    EXPECT_EQ((std::vector<uint32_t>{sent, failed, uncertain}),
              (std::vector<uint32_t>{row.sent, row.failed, row.uncertain}))
        << "sent, failed, uncertain";
    EXPECT_EQ(tries, watch.Tries(Endpoint::Upload) + watch.Tries(Endpoint::Register))
        << "every try that left is counted";
    if (row.options == Options::OneAtATime) {
        EXPECT_EQ(triesText, row.tries);
        EXPECT_EQ(Wire(), row.wire);
    }
}

// The same table with every request on the session's request loop, the way requests go where
// they may share one connection: its rules are the same.
class FaultMatrixOnLoop : public FaultMatrix {
protected:
    FaultMatrixOnLoop() {
        CloudSessionOptions options = session.Options();
        options.everyRequestOnLoop = true;
        session.SetOptions(options);
    }
};

TEST_P(FaultMatrix, EveryFileOnceAndEveryTryCounted) {
    RunAndCheck();
}

TEST_P(FaultMatrixOnLoop, EveryFileOnceAndEveryTryCounted) {
    RunAndCheck();
}

const RunEnd kDone = RunEnd::Completed;
const RunEnd kNoSetup = RunEnd::SetupFailed;
const Endpoint kA = Endpoint::Address;
const Endpoint kC = Endpoint::Code;
const Endpoint kU = Endpoint::Upload;
const Endpoint kR = Endpoint::Register;
const Options kDefaults = Options::Defaults;
const Options kOne = Options::OneAtATime;

// Each fault at each endpoint, with the defaults and then one at a time. With the defaults a
// passing fault is tried again and every file goes, except a registration that may have
// arrived: it is never sent again, and its file ends uncertain.
const MatrixRow kRows[] = {
    // clang-format off
        MatrixRow{Fault::Refused, kA, kDefaults, kDone, 3, 0, 0, "", ""},
        MatrixRow{Fault::Refused, kA, kOne, kNoSetup, 0, 0, 0, "0,0,0", ""},
        MatrixRow{Fault::Refused, kC, kDefaults, kDone, 3, 0, 0, "", ""},
        MatrixRow{Fault::Refused, kC, kOne, kNoSetup, 0, 0, 0, "0,0,0", "A"},
        MatrixRow{Fault::Refused, kU, kDefaults, kDone, 3, 0, 0, "", ""},
        MatrixRow{Fault::Refused, kU, kOne, kDone, 2, 1, 0, "1,2,2", "ACURUR"},
        MatrixRow{Fault::Refused, kR, kDefaults, kDone, 3, 0, 0, "", ""},
        MatrixRow{Fault::Refused, kR, kOne, kDone, 2, 1, 0, "2,2,2", "ACUURUR"},

        MatrixRow{Fault::ResetBeforeAnswer, kA, kDefaults, kDone, 3, 0, 0, "", ""},
        MatrixRow{Fault::ResetBeforeAnswer, kA, kOne, kNoSetup, 0, 0, 0, "0,0,0", "A"},
        MatrixRow{Fault::ResetBeforeAnswer, kC, kDefaults, kDone, 3, 0, 0, "", ""},
        MatrixRow{Fault::ResetBeforeAnswer, kC, kOne, kNoSetup, 0, 0, 0, "0,0,0", "AC"},
        MatrixRow{Fault::ResetBeforeAnswer, kU, kDefaults, kDone, 3, 0, 0, "", ""},
        MatrixRow{Fault::ResetBeforeAnswer, kU, kOne, kDone, 2, 1, 0, "1,2,2", "ACUURUR"},
        MatrixRow{Fault::ResetBeforeAnswer, kR, kDefaults, kDone, 2, 0, 1, "", ""},
        MatrixRow{Fault::ResetBeforeAnswer, kR, kOne, kDone, 2, 0, 1, "2,2,2", "ACURURUR"},

        MatrixRow{Fault::Dropped, kA, kDefaults, kDone, 3, 0, 0, "", ""},
        MatrixRow{Fault::Dropped, kA, kOne, kNoSetup, 0, 0, 0, "0,0,0", "A"},
        MatrixRow{Fault::Dropped, kC, kDefaults, kDone, 3, 0, 0, "", ""},
        MatrixRow{Fault::Dropped, kC, kOne, kNoSetup, 0, 0, 0, "0,0,0", "AC"},
        MatrixRow{Fault::Dropped, kU, kDefaults, kDone, 3, 0, 0, "", ""},
        MatrixRow{Fault::Dropped, kU, kOne, kDone, 2, 1, 0, "1,2,2", "ACUURUR"},
        MatrixRow{Fault::Dropped, kR, kDefaults, kDone, 2, 0, 1, "", ""},
        MatrixRow{Fault::Dropped, kR, kOne, kDone, 2, 0, 1, "2,2,2", "ACURURUR"},

        MatrixRow{Fault::ResetInAnswer, kA, kDefaults, kDone, 3, 0, 0, "", ""},
        MatrixRow{Fault::ResetInAnswer, kA, kOne, kNoSetup, 0, 0, 0, "0,0,0", "A"},
        MatrixRow{Fault::ResetInAnswer, kC, kDefaults, kDone, 3, 0, 0, "", ""},
        MatrixRow{Fault::ResetInAnswer, kC, kOne, kNoSetup, 0, 0, 0, "0,0,0", "AC"},
        MatrixRow{Fault::ResetInAnswer, kU, kDefaults, kDone, 3, 0, 0, "", ""},
        MatrixRow{Fault::ResetInAnswer, kU, kOne, kDone, 2, 1, 0, "1,2,2", "ACUURUR"},
        MatrixRow{Fault::ResetInAnswer, kR, kDefaults, kDone, 2, 0, 1, "", ""},
        MatrixRow{Fault::ResetInAnswer, kR, kOne, kDone, 2, 0, 1, "2,2,2", "ACURURUR"},

        MatrixRow{Fault::Stall, kA, kDefaults, kDone, 3, 0, 0, "", ""},
        MatrixRow{Fault::Stall, kA, kOne, kNoSetup, 0, 0, 0, "0,0,0", "A"},
        MatrixRow{Fault::Stall, kC, kDefaults, kDone, 3, 0, 0, "", ""},
        MatrixRow{Fault::Stall, kC, kOne, kNoSetup, 0, 0, 0, "0,0,0", "AC"},
        MatrixRow{Fault::Stall, kU, kDefaults, kDone, 3, 0, 0, "", ""},
        MatrixRow{Fault::Stall, kU, kOne, kDone, 2, 1, 0, "1,2,2", "ACUURUR"},
        MatrixRow{Fault::Stall, kR, kDefaults, kDone, 2, 0, 1, "", ""},
        MatrixRow{Fault::Stall, kR, kOne, kDone, 2, 0, 1, "2,2,2", "ACURURUR"},

        MatrixRow{Fault::Status500, kA, kDefaults, kDone, 3, 0, 0, "", ""},
        MatrixRow{Fault::Status500, kA, kOne, kNoSetup, 0, 0, 0, "0,0,0", "A"},
        MatrixRow{Fault::Status500, kC, kDefaults, kDone, 3, 0, 0, "", ""},
        MatrixRow{Fault::Status500, kC, kOne, kNoSetup, 0, 0, 0, "0,0,0", "AC"},
        MatrixRow{Fault::Status500, kU, kDefaults, kDone, 3, 0, 0, "", ""},
        MatrixRow{Fault::Status500, kU, kOne, kDone, 2, 1, 0, "1,2,2", "ACUURUR"},
        MatrixRow{Fault::Status500, kR, kDefaults, kDone, 2, 0, 1, "", ""},
        MatrixRow{Fault::Status500, kR, kOne, kDone, 2, 0, 1, "2,2,2", "ACURURUR"},

        MatrixRow{Fault::Garbage, kA, kDefaults, kDone, 3, 0, 0, "", ""},
        MatrixRow{Fault::Garbage, kA, kOne, kNoSetup, 0, 0, 0, "0,0,0", "A"},
        MatrixRow{Fault::Garbage, kC, kDefaults, kDone, 3, 0, 0, "", ""},
        MatrixRow{Fault::Garbage, kC, kOne, kNoSetup, 0, 0, 0, "0,0,0", "AC"},
        MatrixRow{Fault::Garbage, kU, kDefaults, kDone, 3, 0, 0, "", ""},
        MatrixRow{Fault::Garbage, kU, kOne, kDone, 2, 1, 0, "1,2,2", "ACUURUR"},
        MatrixRow{Fault::Garbage, kR, kDefaults, kDone, 2, 0, 1, "", ""},
        MatrixRow{Fault::Garbage, kR, kOne, kDone, 2, 0, 1, "2,2,2", "ACURURUR"},

        // An answer past the cap is cut there and taken as it is: an address cut so cannot be
        // used; the answers to uploads and registrations are not read.
        MatrixRow{Fault::Oversized, kA, kDefaults, kNoSetup, 0, 0, 0, "", ""},
        MatrixRow{Fault::Oversized, kA, kOne, kNoSetup, 0, 0, 0, "0,0,0", "A"},
        MatrixRow{Fault::Oversized, kC, kDefaults, kDone, 3, 0, 0, "", ""},
        MatrixRow{Fault::Oversized, kC, kOne, kDone, 3, 0, 0, "2,2,2", "ACURURUR"},
        MatrixRow{Fault::Oversized, kU, kDefaults, kDone, 3, 0, 0, "", ""},
        MatrixRow{Fault::Oversized, kU, kOne, kDone, 3, 0, 0, "2,2,2", "ACURURUR"},
        MatrixRow{Fault::Oversized, kR, kDefaults, kDone, 3, 0, 0, "", ""},
        MatrixRow{Fault::Oversized, kR, kOne, kDone, 3, 0, 0, "2,2,2", "ACURURUR"},

        // A form may take only so long; an upload's answer is waited for while bytes come.
        MatrixRow{Fault::Drip, kA, kDefaults, kDone, 3, 0, 0, "", ""},
        MatrixRow{Fault::Drip, kA, kOne, kNoSetup, 0, 0, 0, "0,0,0", "A"},
        MatrixRow{Fault::Drip, kC, kDefaults, kDone, 3, 0, 0, "", ""},
        MatrixRow{Fault::Drip, kC, kOne, kNoSetup, 0, 0, 0, "0,0,0", "AC"},
        MatrixRow{Fault::Drip, kU, kDefaults, kDone, 3, 0, 0, "", ""},
        MatrixRow{Fault::Drip, kU, kOne, kDone, 3, 0, 0, "2,2,2", "ACURURUR"},
        MatrixRow{Fault::Drip, kR, kDefaults, kDone, 2, 0, 1, "", ""},
        MatrixRow{Fault::Drip, kR, kOne, kDone, 2, 0, 1, "2,2,2", "ACURURUR"},

        // A busy service did not take the request: even a registration goes again.
        MatrixRow{Fault::Busy429, kA, kDefaults, kDone, 3, 0, 0, "", ""},
        MatrixRow{Fault::Busy429, kA, kOne, kNoSetup, 0, 0, 0, "0,0,0", "A"},
        MatrixRow{Fault::Busy429, kC, kDefaults, kDone, 3, 0, 0, "", ""},
        MatrixRow{Fault::Busy429, kC, kOne, kNoSetup, 0, 0, 0, "0,0,0", "AC"},
        MatrixRow{Fault::Busy429, kU, kDefaults, kDone, 3, 0, 0, "", ""},
        MatrixRow{Fault::Busy429, kU, kOne, kDone, 2, 1, 0, "1,2,2", "ACUURUR"},
        MatrixRow{Fault::Busy429, kR, kDefaults, kDone, 3, 0, 0, "", ""},
        MatrixRow{Fault::Busy429, kR, kOne, kDone, 2, 1, 0, "2,2,2", "ACURURUR"},

        MatrixRow{Fault::Status500Always, kA, kDefaults, kNoSetup, 0, 0, 0, "", ""},
        MatrixRow{Fault::Status500Always, kA, kOne, kNoSetup, 0, 0, 0, "0,0,0", "A"},
        MatrixRow{Fault::Status500Always, kC, kDefaults, kNoSetup, 0, 0, 0, "", ""},
        MatrixRow{Fault::Status500Always, kC, kOne, kNoSetup, 0, 0, 0, "0,0,0", "AC"},
        MatrixRow{Fault::Status500Always, kU, kDefaults, kDone, 0, 3, 0, "", ""},
        MatrixRow{Fault::Status500Always, kU, kOne, kDone, 0, 3, 0, "1,1,1", "ACUUU"},
        MatrixRow{Fault::Status500Always, kR, kDefaults, kDone, 0, 0, 3, "", ""},
        MatrixRow{Fault::Status500Always, kR, kOne, kDone, 0, 0, 3, "2,2,2", "ACURURUR"},

        MatrixRow{Fault::Status413Always, kA, kDefaults, kNoSetup, 0, 0, 0, "", ""},
        MatrixRow{Fault::Status413Always, kA, kOne, kNoSetup, 0, 0, 0, "0,0,0", "A"},
        MatrixRow{Fault::Status413Always, kC, kDefaults, kNoSetup, 0, 0, 0, "", ""},
        MatrixRow{Fault::Status413Always, kC, kOne, kNoSetup, 0, 0, 0, "0,0,0", "AC"},
        MatrixRow{Fault::Status413Always, kU, kDefaults, kDone, 0, 3, 0, "", ""},
        MatrixRow{Fault::Status413Always, kU, kOne, kDone, 0, 3, 0, "1,1,1", "ACUUU"},
        MatrixRow{Fault::Status413Always, kR, kDefaults, kDone, 0, 3, 0, "", ""},
        MatrixRow{Fault::Status413Always, kR, kOne, kDone, 0, 3, 0, "2,2,2", "ACURURUR"}
    // clang-format on
};

INSTANTIATE_TEST_SUITE_P(OncePerEndpoint, FaultMatrix, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return RowName(info.param); });
INSTANTIATE_TEST_SUITE_P(OncePerEndpoint, FaultMatrixOnLoop, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return RowName(info.param); });

}  // namespace
