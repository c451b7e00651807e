// cirrolift-upload over https to a service that offers HTTP/2 (nginx in front of the real
// cirrolift-service): by default every request of the run goes as a stream of one connection;
// every file arrives and is registered once.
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
    CliHttp2Test() {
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

    TestCertificates certs;
    TempFolder tree;
    const int port = NginxFront::FreePort();
    // The service names nginx as the address to send the files to.
    ServiceProcess service{{}, {"--real-address", NginxFront::UrlAt(port)}};
    NginxFront front{port, service.Port(), certs};
};

TEST_F(CliHttp2Test, TheFilesGoAsStreamsOfOneConnection) {
    const ProgramRun run = Upload({});

    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string code = AccessCodeIn(run.out);
    EXPECT_EQ(RegistrationsUnder(service, code), kFiles);
    std::set<long> connections;
    int uploads = 0;
    for (const NginxFront::Logged& request : front.Requests()) {
        EXPECT_EQ(request.protocol, "HTTP/2.0") << request.path;
        EXPECT_EQ(request.status, 200) << request.path;
        connections.insert(request.connection);
        uploads += request.path == "/php/uploadC.php";
    }
    EXPECT_EQ(uploads, kFiles);
    EXPECT_EQ(connections.size(), 1u);
}

}  // namespace
