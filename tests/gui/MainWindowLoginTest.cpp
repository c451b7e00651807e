// The Login button against the real local service: accepted, refused, cancelled, no service,
// and the logoff; and the settings dialog from the main window.
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <future>

#include "UploadFixture.h"
#include "testkit/RawHttpServer.h"

namespace {

class MainWindowLoginTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        ASSERT_TRUE(m_service.Running()) << m_service.Error();
        SeedString("AccessURL", m_service.BaseUrl());
    }
    ServiceProcess m_service{ServiceProcess::Accounts{{"alice", "secret"}}};
};

TEST_F(MainWindowLoginTest, AcceptedLoginThenLogoff) {
    CCirroliftDlg& dlg = Open();
    Click("radioAccount");
    Type("editFile", QStringLiteral("a.dcm"));
    m_ui->dialogScripts.push_back(LoginWith("alice", "secret"));
    Click("btnLogin");
    EXPECT_TRUE(m_ui->messages.empty());
    EXPECT_EQ(Text("lblLogin"), QStringLiteral("Logged as alice"));
    EXPECT_EQ(Text("btnLogin"), QStringLiteral("Logoff..."));
    EXPECT_TRUE(Enabled("btnUpload"));
    EXPECT_EQ(dlg.m_login.UserName(), "alice");
    EXPECT_EQ(StoredString("LastUserName"), "alice");
    const std::string code = dlg.m_login.AccountAccessCode();
    EXPECT_FALSE(code.empty());
    EXPECT_EQ(dlg.m_csUploadStrings.GetAccessCode(), code);
    EXPECT_EQ(Text("editAccessCode"), QString());

    // vCD forgets the code; back on the account it returns, unseen.
    Click("radioVcd");
    EXPECT_EQ(dlg.m_csUploadStrings.GetAccessCode(), "");
    Click("radioAccount");
    EXPECT_EQ(dlg.m_csUploadStrings.GetAccessCode(), code);
    EXPECT_EQ(Text("editAccessCode"), QString());

    Click("btnLogin");
    EXPECT_FALSE(dlg.m_login.IsLoggedIn());
    EXPECT_EQ(Text("lblLogin"), QStringLiteral("Click Login... first"));
    EXPECT_EQ(Text("btnLogin"), QStringLiteral("Login..."));
    EXPECT_FALSE(Enabled("btnUpload"));
    EXPECT_EQ(dlg.m_csUploadStrings.GetAccessCode(), "");
    EXPECT_EQ(dlg.m_login.UserName(), "alice");
    // Only the one dialog was run: the logoff asks nothing.
    EXPECT_EQ(m_ui->dialogs.size(), 1u);
}

TEST_F(MainWindowLoginTest, RefusedLoginShowsTheAnswer) {
    CCirroliftDlg& dlg = Open();
    Click("radioAccount");
    Type("editFile", QStringLiteral("a.dcm"));
    m_ui->dialogScripts.push_back(LoginWith("alice", "wrong"));
    Click("btnLogin");
    ASSERT_EQ(m_ui->messages.size(), 1u);
    EXPECT_EQ(m_ui->messages[0].rfind("Login failed\n", 0), 0u) << m_ui->messages[0];
    EXPECT_EQ(Text("lblLogin"), QStringLiteral("Login failed"));
    EXPECT_EQ(Text("btnLogin"), QStringLiteral("Login"));
    EXPECT_FALSE(dlg.m_login.IsLoggedIn());
    EXPECT_EQ(dlg.m_login.UserName(), "");
    EXPECT_FALSE(Enabled("btnUpload"));
    // The name is remembered even though the login was refused.
    EXPECT_EQ(StoredString("LastUserName"), "alice");
}

TEST_F(MainWindowLoginTest, CancelledLoginChangesNothingButKeepsTheRealAddress) {
    CCirroliftDlg& dlg = Open();
    Click("radioAccount");
    Click("btnLogin");  // the scripted dialog cancels
    EXPECT_EQ(m_ui->dialogs, std::vector<QString>{QStringLiteral("CVirtualCDLoginDlg")});
    EXPECT_TRUE(m_ui->messages.empty());
    EXPECT_EQ(Text("lblLogin"), QStringLiteral("Click Login... first"));
    EXPECT_FALSE(dlg.m_login.IsLoggedIn());
    EXPECT_EQ(dlg.m_csUploadStrings.GetRealAddress(), m_service.BaseUrl());
}

TEST_F(MainWindowLoginTest, NoServiceMeansNoDialog) {
    SeedString("AccessURL", "http://127.0.0.1:1");
    Open();
    Click("radioAccount");
    Click("btnLogin");
    EXPECT_TRUE(m_ui->dialogs.empty());
    EXPECT_EQ(m_ui->messages, std::vector<std::string>{"Failed to connect to the Norvane Cloud"});
    EXPECT_EQ(Text("lblStatus"), QStringLiteral("Error"));
    EXPECT_EQ(ShownToolTip("lblStatus"), "connection refused (127.0.0.1:1)");
}

// What a hostile service answers is shown with its control characters escaped, and the window
// keeps its own texts: a refusal with a status outside 2xx still reads as a refusal here.
TEST_F(MainWindowLoginTest, AServicesAnswerIsShownEscaped) {
    using Reply = RawHttpServer::Reply;
    RawHttpServer hostile;
    hostile.SetAnswer("/php/getRealAddress.php", Reply::Text(200, hostile.BaseUrl()));
    SeedString("AccessURL", hostile.BaseUrl());
    Open();
    Click("radioAccount");
    for (const auto& [status, answer, shown] :
         std::vector<std::tuple<int, std::string, std::string>>{
             {200, "\x1b]0;owned\x07\x1b[2JWelcome\r\n", "\\x1b]0;owned\\x07\\x1b[2JWelcome\\r\\n"},
             {500,
              "<b>\x9b"
              "31m</b>",
              "<b>\\x9b31m</b>"}}) {
        hostile.SetAnswer("/php/remoteLogin.php", Reply::Text(status, answer));
        m_ui->messages.clear();
        m_ui->dialogScripts.push_back(LoginWith("alice", "secret"));
        Click("btnLogin");
        EXPECT_EQ(m_ui->messages, std::vector<std::string>{"Login failed\n" + shown}) << status;
        EXPECT_EQ(Text("lblLogin"), QStringLiteral("Login failed"));
    }
    EXPECT_EQ(ShownToolTip("lblStatus"),
              "the service answered HTTP 500 (" + hostile.BaseUrl().substr(7) + ")");
}

TEST_F(MainWindowLoginTest, SettingsOkStoresAndShowsTheAddressCancelDoesNot) {
    CCirroliftDlg& dlg = Open();
    m_ui->dialogScripts.push_back([](QDialog& d) {
        return DriveDialog(d, [](QDialog& settings) {
            auto* edit = settings.findChild<QLineEdit*>(QStringLiteral("editCloudServer"));
            edit->setText(QStringLiteral("http://127.0.0.1:9/changed"));
            QTest::keyClick(&settings, Qt::Key_Escape);
        });
    });
    Click("btnSettings");
    EXPECT_EQ(Text("lnkStorage").toStdString(), m_service.BaseUrl());
    EXPECT_EQ(StoredString("AccessURL"), m_service.BaseUrl());

    // Logged in, a new address ends the session: it belonged to the old service, whose real
    // address is forgotten too, so the next upload asks the new one.
    Click("radioAccount");
    m_ui->dialogScripts.push_back(LoginWith("alice", "secret"));
    Click("btnLogin");
    ASSERT_TRUE(dlg.m_login.IsLoggedIn());
    for (const QString& address : {QStringLiteral("http://127.0.0.1:9/changed"), QString()}) {
        m_ui->dialogScripts.push_back(SettingsWithAddress(address));
        Click("btnSettings");
        EXPECT_EQ(Text("lnkStorage"), address);
        EXPECT_EQ(dlg.m_strAccessURL, address.toStdString());
        EXPECT_FALSE(dlg.m_login.IsLoggedIn());
        EXPECT_EQ(dlg.m_csUploadStrings.GetRealAddress(), "");
    }
    // Stored with empty data, so the next start falls back to the built-in address; Exit does
    // not write it.
    Click("btnExit");
    Open();
    EXPECT_EQ(Text("lnkStorage"), QStringLiteral(CIRROLIFT_DEFAULT_SERVICE_URL));
}

// The same service written another way keeps the login; any other address ends it.
TEST_F(MainWindowLoginTest, OnlyAnotherServiceEndsTheLogin) {
    const std::string base = m_service.BaseUrl();
    const struct {
        const char* label;
        std::string address;
        bool staysLoggedIn;
    } cases[] = {
        {"a trailing slash", base + "/", true},
        {"the scheme in capitals", "HTTP" + base.substr(4), true},
        {"another port", "http://127.0.0.1:9", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        SeedString(kValueAccessURL, base);
        CCirroliftDlg& dlg = Open();
        Click("radioAccount");
        m_ui->dialogScripts.push_back(LoginWith("alice", "secret"));
        Click("btnLogin");
        ASSERT_TRUE(dlg.m_login.IsLoggedIn());
        const QString address = QString::fromStdString(c.address);
        m_ui->dialogScripts.push_back(SettingsWithAddress(address));
        Click("btnSettings");
        EXPECT_EQ(dlg.m_strAccessURL, c.address);
        EXPECT_EQ(dlg.m_login.IsLoggedIn(), c.staysLoggedIn);
        EXPECT_EQ(dlg.m_csUploadStrings.GetRealAddress().empty(), !c.staysLoggedIn);
        m_dlg.reset();
    }
}

// How the window looked while one of the login's requests was out, seen from a timer: a timer
// that fires at all shows that the window's event loop kept running.
struct BusyLook {
    bool seen = false;
    bool loginEnabled = true;
    bool waitCursor = false;
};

class MainWindowStalledLoginTest : public MainWindowTest {
protected:
    // Polls until `out` says the request is out, then notes the look and runs `then` once.
    void WhileOut(const std::function<bool()>& out, const std::function<void()>& then) {
        m_poll.setInterval(10);
        QObject::connect(&m_poll, &QTimer::timeout, [this, out, then] {
            if (m_look.seen || !out()) {
                return;
            }
            m_look.seen = true;
            m_look.loginEnabled = Enabled("btnLogin");
            const QCursor* cursor = QApplication::overrideCursor();
            m_look.waitCursor = cursor && cursor->shape() == Qt::WaitCursor;
            then();
        });
        m_poll.start();
    }
    void ExpectBusyThenIdle() {
        EXPECT_TRUE(m_look.seen);
        EXPECT_FALSE(m_look.loginEnabled);
        EXPECT_TRUE(m_look.waitCursor);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }

    QTimer m_poll;
    BusyLook m_look;
};

// The real-address request on a service that takes the connection and never answers; it fails
// once the service goes away. The close box meanwhile closes the window only after the answer.
TEST_F(MainWindowStalledLoginTest, StalledRealAddressRequest) {
    for (const bool closeMeanwhile : {false, true}) {
        SCOPED_TRACE(closeMeanwhile);
        RawHttpServer silent([](const RawHttpServer::Request&) {
            return RawHttpServer::Reply::Fault(RawHttpServer::Action::Stall);
        });
        SeedString("AccessURL", silent.BaseUrl());
        m_look = BusyLook();
        CCirroliftDlg& dlg = Open();
        Click("radioAccount");
        bool openWhileOut = false;
        WhileOut([&] { return !Enabled("btnLogin"); },
                 [&] {
                     if (closeMeanwhile) {
                         dlg.close();
                         openWhileOut = dlg.isVisible();
                     }
                     silent.Stop();
                 });
        Click("btnLogin");
        m_poll.stop();
        ExpectBusyThenIdle();
        EXPECT_TRUE(m_ui->dialogs.empty());
        if (closeMeanwhile) {
            EXPECT_TRUE(openWhileOut);
            EXPECT_FALSE(dlg.isVisible());
            EXPECT_TRUE(m_ui->messages.empty());
        } else {
            EXPECT_TRUE(dlg.isVisible());
            EXPECT_EQ(m_ui->messages,
                      std::vector<std::string>{"Failed to connect to the Norvane Cloud"});
            EXPECT_EQ(Text("lblStatus"), QStringLiteral("Error"));
            EXPECT_TRUE(Enabled("btnLogin"));
        }
        m_ui->messages.clear();
        m_poll.disconnect();
    }
}

// The login request itself is held by the service until the window has shown that it is busy;
// the answer then logs in as it always did.
TEST_F(MainWindowStalledLoginTest, StalledLoginRequest) {
    using Reply = RawHttpServer::Reply;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::string base;
    RawHttpServer server([&](const RawHttpServer::Request& request) {
        if (request.Path() == "/php/getRealAddress.php") {
            return Reply::Text(200, base);
        }
        if (request.Path() == "/php/remoteLogin.php") {
            released.wait_for(std::chrono::seconds(30));
            return Reply::Text(200, "OK");
        }
        return Reply::Text(200, "Q000000000042");
    });
    base = server.BaseUrl();
    SeedString("AccessURL", base);
    CCirroliftDlg& dlg = Open();
    Click("radioAccount");
    m_ui->dialogScripts.push_back(LoginWith("alice", "secret"));
    WhileOut([&] { return !m_ui->dialogs.empty() && !Enabled("btnLogin"); },
             [&] { release.set_value(); });
    Click("btnLogin");
    m_poll.stop();
    ExpectBusyThenIdle();
    EXPECT_TRUE(m_ui->messages.empty());
    EXPECT_EQ(Text("lblLogin"), QStringLiteral("Logged as alice"));
    EXPECT_EQ(Text("btnLogin"), QStringLiteral("Logoff..."));
    EXPECT_TRUE(Enabled("btnLogin"));
    EXPECT_EQ(dlg.m_login.AccountAccessCode(), "Q000000000042");
}

}  // namespace
