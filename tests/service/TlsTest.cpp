// The service over https with a throwaway certificate authority: the real client logs in when it
// trusts that authority and only then, and plain HTTP on the https port gets no answer.
#include <gtest/gtest.h>

#include "cloud/CloudSession.h"
#include "cloud/LoginRequest.h"
#include "testkit/RawHttpClient.h"
#include "testkit/ServiceProcess.h"
#include "testkit/TestCertificates.h"

namespace {

class TlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(certs.Made()) << certs.Error();
        ASSERT_TRUE(service.Running()) << service.Error();
    }

    TestCertificates certs;  // before the service, which reads them at its start
    ServiceProcess service{ServiceProcess::Accounts{{"alice", "pw"}},
                           {"--tls-cert", certs.CertFile(), "--tls-key", certs.KeyFile()}};
};

TEST_F(TlsTest, TheClientLogsInOnlyWhenItTrustsTheServicesAuthority) {
    EXPECT_EQ(service.BaseUrl(), "https://127.0.0.1:" + std::to_string(service.Port()));
    struct Case {
        const char* what;
        std::string caFile;
        std::string host;
        LoginReply reply;
    };
    const std::string port = std::to_string(service.Port());
    const TestCertificates other;
    ASSERT_TRUE(other.Made()) << other.Error();
    const Case cases[] = {
        {"its authority, by address", certs.CaFile(), "127.0.0.1", LoginReply::Accepted},
        {"its authority, by name", certs.CaFile(), "localhost", LoginReply::Accepted},
        {"the system's store", "", "127.0.0.1", LoginReply::ClientFailure},
        {"another authority", other.CaFile(), "127.0.0.1", LoginReply::ClientFailure},
    };
    for (const Case& c : cases) {
        CloudSessionOptions options;
        options.connectTimeout = std::chrono::seconds(10);
        options.caFile = c.caFile;
        CloudSession session(options);
        const LoginAnswer answer =
            SendLoginRequest("https://" + c.host + ":" + port, "alice", "pw", session);
        EXPECT_EQ(answer.reply, c.reply) << c.what << ": " << answer.cause;
        session.CloseIdleConnections();
    }
    const RawAnswer plain =
        RawExchange(service.Port(), PostHead("php/getRealAddress.php", "text/plain", 0));
    EXPECT_NE(plain.status, 200) << "plain HTTP is not served on the https port";
    EXPECT_EQ(service.Stop(), 0);
}

}  // namespace
