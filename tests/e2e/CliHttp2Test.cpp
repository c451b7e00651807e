// cirrolift-upload over https to a service that offers HTTP/2 (nginx in front of the real
// cirrolift-service): by default every request of the run goes as a stream of one connection,
// and --http1.1 keeps to HTTP/1.1; every file arrives and is registered once either way.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "e2e/ServiceListing.h"
#include "testkit/ChildProcess.h"
#include "testkit/DicomFiles.h"
#include "testkit/NginxFront.h"
#include "testkit/ProgramOutput.h"
#include "testkit/ServiceProcess.h"
#include "testkit/TempFolder.h"
#include "testkit/TestCertificates.h"

namespace {

constexpr int kFiles = 40;

class CliHttp2Test : public ::testing::Test {
protected:
    explicit CliHttp2Test(int requestsPerConnection = 1000)
        : requestsPerConnection(requestsPerConnection) {
        for (int i = 1; i <= kFiles; ++i) {
            tree.WriteFile("study/IM" + std::to_string(i) + ".dcm", DicomLikeBytes());
        }
    }

    void SetUp() override {
        ASSERT_TRUE(certs.Made()) << certs.Error();
        ASSERT_TRUE(service.Running()) << service.Error();
        ASSERT_TRUE(front.Running()) << front.Error();
    }

    ProgramRun Upload(const std::vector<std::string>& extra) const {
        std::vector<std::string> args = {
            CIRROLIFT_UPLOAD_BINARY, "--service-url", front.BaseUrl(),    "--ca-file",
            certs.CaFile(),          "--folder",      tree.Path("study"), "--no-history"};
        args.insert(args.end(), extra.begin(), extra.end());
        return RunProgram(
            args, {"XDG_CONFIG_HOME=" + tree.Path("home/config"), "HOME=" + tree.Path("home")});
    }

    const int requestsPerConnection;
    TestCertificates certs;
    TempFolder tree;
    const int port = NginxFront::FreePort();
    // The service names nginx as the address to send the files to.
    ServiceProcess service{{}, {"--real-address", NginxFront::UrlAt(port)}};
    NginxFront front{port, service.Port(), certs, requestsPerConnection};
};

// By default the files go as streams of one connection; with --http1.1 over HTTP/1.1, as before.
TEST_F(CliHttp2Test, TheFilesGoAsStreamsOfOneConnectionUnlessHttp11IsAskedFor) {
    const struct {
        std::vector<std::string> args;
        const char* protocol;
    } cases[] = {
        {{}, "HTTP/2.0"},
        {{"--http1.1"}, "HTTP/1.1"},
    };
    std::size_t seen = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.protocol);
        const ProgramRun run = Upload(c.args);

        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(RegistrationsUnder(service, AccessCodeIn(run.out)), kFiles);
        const std::vector<NginxFront::Logged> requests = front.Requests();
        std::set<long> connections;
        int uploads = 0;
        for (std::size_t i = seen; i < requests.size(); ++i) {
            EXPECT_EQ(requests[i].protocol, c.protocol) << requests[i].path;
            EXPECT_EQ(requests[i].status, 200) << requests[i].path;
            connections.insert(requests[i].connection);
            uploads += requests[i].path == "/php/uploadC.php";
        }
        seen = requests.size();
        EXPECT_EQ(uploads, kFiles);
        if (std::string(c.protocol) == "HTTP/2.0") {
            EXPECT_EQ(connections.size(), 1u);
        }
    }
}

// A service that ends each connection after a few requests refuses the streams still coming on it
// unprocessed; they go again on the next connection, registrations too, and every file is sent
// and registered once.
class CliHttp2ShortConnectionsTest : public CliHttp2Test {
protected:
    CliHttp2ShortConnectionsTest() : CliHttp2Test(15) {}
};

TEST_F(CliHttp2ShortConnectionsTest, RefusedStreamsGoAgainOnTheNextConnection) {
    const ProgramRun run = Upload({"--parallel", "16"});

    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(RegistrationsUnder(service, AccessCodeIn(run.out)), kFiles);
    std::set<long> connections;
    for (const NginxFront::Logged& request : front.Requests()) {
        connections.insert(request.connection);
    }
    EXPECT_GT(connections.size(), 3u);
}

}  // namespace
