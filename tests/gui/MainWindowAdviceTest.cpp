// The window's error boxes keep their fixed text and tell, under it, why the service could not be
// had and what the person may try: a refused port, a service whose certificate no authority
// known here signed, and a service that answers 500.
#include <QRadioButton>
#include <QToolButton>

#include "UploadFixture.h"
#include "app/dialogs/MessageBox.h"
#include "testkit/RawHttpServer.h"
#include "testkit/ServiceProcess.h"
#include "testkit/TestCertificates.h"

namespace {

using Reply = RawHttpServer::Reply;

const std::string kCheckNetwork = "Check the network connection and the address in Settings.";
const std::string kUntrusted =
    "The service's certificate is not trusted. Check the address, or ask your administrator.";
const std::string kTryLater = "The Norvane Cloud reported a problem. Try again later.";

struct ShownBox {
    std::string text;
    std::string detail;
};

class MainWindowAdviceTest : public MainWindowTest {
protected:
    // The real message boxes are built and read, then closed as OK; other dialogs go on to the
    // scripted answers.
    void SetUp() override {
        MainWindowTest::SetUp();
        Seams().message = nullptr;
        auto scripted = Seams().runDialog;
        Seams().runDialog = [this, scripted](QDialog& dialog) {
            if (auto* box = qobject_cast<CMessageBox*>(&dialog)) {
                m_boxes.push_back({box->Text().toStdString(), box->Detail().toStdString()});
                return static_cast<int>(QDialog::Accepted);
            }
            return scripted(dialog);
        };
    }

    std::vector<ShownBox> m_boxes;
};

TEST_F(MainWindowAdviceTest, FailureBoxesTellTheCauseAndWhatToTry) {
    RawHttpServer server;
    const std::string here = server.BaseUrl().substr(7);
    TestCertificates certs;
    ASSERT_TRUE(certs.Made()) << certs.Error();
    ServiceProcess untrusted({}, {"--tls-cert", certs.CertFile(), "--tls-key", certs.KeyFile()});
    ASSERT_TRUE(untrusted.Running()) << untrusted.Error();
    const std::string tlsHere = untrusted.BaseUrl().substr(8);
    const std::string closed = "127.0.0.1:" + std::to_string(RawHttpServer::ClosedPort());
    struct Case {
        const char* name;
        bool login;
        std::string serviceUrl;
        int addressStatus;  // the scripted server's answer for the real address
        int loginStatus;    // and for the login
        std::string text;
        std::string cause;  // how the detail begins (TLS adds its library's words after it)
        std::string advice;
    };
    const Case cases[] = {
        {"upload to a refused port", false, "http://" + closed, 200, 200,
         "Failed to connect to the Norvane Cloud", "connection refused (" + closed + ")",
         kCheckNetwork},
        {"upload to a certificate not trusted", false, untrusted.BaseUrl(), 200, 200,
         "Failed to connect to the Norvane Cloud", "certificate not trusted (" + tlsHere + ")",
         kUntrusted},
        {"upload when the service answers 500", false, "http://" + here, 500, 200,
         "Failed to connect to the Norvane Cloud", "the service answered HTTP 500 (" + here + ")",
         kTryLater},
        {"login to a refused port", true, "http://" + closed, 200, 200,
         "Failed to connect to the Norvane Cloud", "connection refused (" + closed + ")",
         kCheckNetwork},
        {"login answered with 500", true, "http://" + here, 200, 500, "Login failed\nbroken",
         "the service answered HTTP 500 (" + here + ")", kTryLater},
    };
    SeedNumber("Retries", 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.SetAnswer("/php/getRealAddress.php", Reply::Text(c.addressStatus, server.BaseUrl()));
        server.SetAnswer("/php/remoteLogin.php", Reply::Text(c.loginStatus, "broken"));
        SeedString("AccessURL", c.serviceUrl);
        CCirroliftDlg& dlg = Open();
        m_boxes.clear();
        if (c.login) {
            Click("radioAccount");
            m_ui->dialogScripts.push_back(LoginWith("alice", "secret"));
            Click("btnLogin");
        } else {
            Type("editFile", m_work.path() + "/a.dcm");
            Click("btnUpload");
            ASSERT_TRUE(WaitUntil([&] { return !dlg.IsUploadRunning() && !m_boxes.empty(); }));
        }
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_EQ(m_boxes[0].text, c.text);
        const std::string& detail = m_boxes[0].detail;
        EXPECT_EQ(detail.rfind(c.cause, 0), 0u) << detail;
        const std::string ending = "\n" + c.advice;
        ASSERT_GE(detail.size(), ending.size()) << detail;
        EXPECT_EQ(detail.substr(detail.size() - ending.size()), ending) << detail;
        m_dlg.reset();
        m_session.CloseIdleConnections();
    }
}

}  // namespace
