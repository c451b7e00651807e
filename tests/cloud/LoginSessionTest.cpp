/*
 * Drives a login session against an in-process HTTP server and checks what it sends, what it
 * reports and what it keeps. Each test sets canned answers by path, calls the session, then
 * compares the returned result, the session's own state and the shared strings with the requests
 * the server recorded. A full login makes three requests in order: the real address, the login
 * itself, then the account's access code. The server's handler shares the answer table with the
 * test body, so both sides take the same mutex.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <mutex>
#include <optional>

#include "CloudTestSupport.h"
#include "cloud/CloudTexts.h"
#include "cloud/LoginSession.h"
#include "testkit/RawHttpServer.h"

namespace {

using Reply = RawHttpServer::Reply;

// Keeps the shared strings in plain members, so a test can preset them or read back what the
// session wrote.
class Strings : public CloudSharedStrings {
public:
    std::string GetRealAddress() const override { return realAddress; }
    void SetRealAddress(const std::string& address) override { realAddress = address; }
    void SetAccessCode(const std::string& code) override { accessCode = code; }

    std::string realAddress;
    // Starts non-empty so that a test can tell a code overwritten with an empty string from one
    // that was not written at all.
    std::string accessCode = "left over";
};

class LoginSessionTest : public ::testing::Test {
protected:
    // The handler asks the dynamic function first and falls back to the table when that is unset
    // or returns nullopt; a path in neither gets a 404. The default answers are set in the body
    // because the first needs the server's address, which exists only once the server is
    // constructed.
    LoginSessionTest()
        : server([this](const RawHttpServer::Request& r) {
              std::lock_guard<std::mutex> guard(lock);
              if (dynamic) {
                  if (auto reply = dynamic(r)) {
                      return *reply;
                  }
              }
              const auto it = answers.find(r.Path());
              return it != answers.end() ? it->second
                                         : Reply{RawHttpServer::Action::Respond, 404, "", {}};
          }) {
        // The server names itself as the real address, so the login and code requests arrive at
        // the same server and are counted there.
        Answer("/php/getRealAddress.php", server.BaseUrl());
        Answer("/php/remoteLogin.php", "OK");
        Answer("/php/getAccessCode.php", "Q000000000042");
    }

    // Replaces an earlier answer for the path. It locks, so it must not be called while the test
    // already holds the mutex, which is not recursive.
    void Answer(const std::string& path, const std::string& body, int status = 200) {
        std::lock_guard<std::mutex> guard(lock);
        answers[path] = Reply{RawHttpServer::Action::Respond, status, body, {}};
    }

    std::size_t CountRequests(const std::string& path) const {
        std::size_t n = 0;
        for (const auto& r : server.Requests()) {
            n += r.Path() == path;
        }
        return n;
    }

    // Drops the result of the log-off. The user name and the real address survive it, so a later
    // login in the same test does not start from a blank session.
    void LogOffAndForget() { login.LogOff(); }

    // The mutex, table and dynamic function are declared before the server because its handler
    // uses them: members are built in this order and destroyed in reverse, so they outlive the
    // server. The login session comes last because it is built from the strings and the cloud
    // session.
    std::mutex lock;
    std::map<std::string, Reply> answers;
    std::function<std::optional<Reply>(const RawHttpServer::Request&)> dynamic;
    RawHttpServer server;
    CloudSession cloud{ShortLimits()};
    Strings strings;
    LoginSession login{strings, cloud};
};

TEST_F(LoginSessionTest, AcceptedLoginTakesTheAccountCode) {
    ASSERT_EQ(login.ResolveRealAddress(server.BaseUrl()).outcome, LoginOutcome::AddressReady);
    const LoginResult result = login.LogIn("alice", "secret");

    EXPECT_EQ(result.outcome, LoginOutcome::Accepted);
    EXPECT_EQ(result.loginLabel, "Logged as alice");
    EXPECT_EQ(result.loginButton, "Logoff...");
    EXPECT_EQ(result.message, "");
    EXPECT_TRUE(result.updateControls);
    EXPECT_TRUE(login.IsLoggedIn());
    EXPECT_EQ(login.UserName(), "alice");
    EXPECT_EQ(login.AccountAccessCode(), "Q000000000042");
    EXPECT_EQ(strings.accessCode, "Q000000000042");

    const auto requests = server.Requests();
    // Request 0 is the address lookup made by the first call; the two-argument login then adds
    // only the login and the code request.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1].Path(), "/php/remoteLogin.php");
    EXPECT_EQ(requests[2].Path(), "/php/getAccessCode.php");
    EXPECT_NE(requests[2].body.find("&user=alice"), std::string::npos);
}

// A front end sends on another thread and takes the outcome in on its own: sending alone
// changes nothing of the session.
TEST_F(LoginSessionTest, SendingTakesNothingInUntilFinished) {
    ASSERT_EQ(login.ResolveRealAddress(server.BaseUrl()).outcome, LoginOutcome::AddressReady);
    // The send already covers the code request too, so the exchange carries everything and
    // finishing needs only that object.
    const LoginExchange exchange = login.SendLogIn("alice", "secret");
    EXPECT_TRUE(exchange.sent);
    EXPECT_EQ(exchange.accountAccessCode, "Q000000000042");
    EXPECT_FALSE(login.IsLoggedIn());
    EXPECT_EQ(login.UserName(), "");
    EXPECT_EQ(strings.accessCode, "left over");

    const LoginResult result = login.FinishLogIn(exchange);
    EXPECT_EQ(result.outcome, LoginOutcome::Accepted);
    EXPECT_TRUE(login.IsLoggedIn());
    EXPECT_EQ(login.UserName(), "alice");
    EXPECT_EQ(strings.accessCode, "Q000000000042");
}

// The account's code is kept as the service sent it, control characters and all: it is escaped
// where it is shown, and the uploads carry it unchanged.
TEST_F(LoginSessionTest, AnAccountCodeIsKeptAsReceived) {
    Answer("/php/getAccessCode.php", "Q00000\x1b[2J0042\n");
    EXPECT_EQ(login.LogIn(server.BaseUrl(), "alice", "secret").outcome, LoginOutcome::Accepted);
    EXPECT_EQ(login.AccountAccessCode(), "Q00000\x1b[2J0042\n");
    EXPECT_EQ(strings.accessCode, "Q00000\x1b[2J0042\n");
}

TEST_F(LoginSessionTest, AnEmptyAccountCodeIsStillCopied) {
    // A 403 gives no code, yet the login stands: the empty code must replace "left over", or the
    // shared strings would keep a code that is not this account's.
    Answer("/php/getAccessCode.php", "forbidden", 403);
    const LoginResult result = login.LogIn(server.BaseUrl(), "alice", "secret");
    EXPECT_EQ(result.outcome, LoginOutcome::Accepted);
    EXPECT_EQ(login.AccountAccessCode(), "");
    EXPECT_EQ(strings.accessCode, "");
}

TEST_F(LoginSessionTest, RealAddressIsResolvedOnceAndKept) {
    login.LogIn(server.BaseUrl(), "alice", "secret");
    login.LogOff();
    // A new service address no longer matters once a real address is held.
    login.LogIn("http://127.0.0.1:1", "alice", "secret");
    // Nothing is expected to answer at port 1, so this login can succeed only by going to the
    // address kept from the first one.
    EXPECT_TRUE(login.IsLoggedIn());
    EXPECT_EQ(CountRequests("/php/getRealAddress.php"), 1u);
    EXPECT_EQ(strings.realAddress, server.BaseUrl());
}

TEST_F(LoginSessionTest, RefusedLoginShowsTheAnswerAndForgetsTheName) {
    struct Refusal {
        std::string answer;
        int status;
        std::string shown;  // under "Login failed", control characters escaped
        bool unreached;     // filed as a failed connection by a front end that files causes
    };
    // Only the exact answer with a good status logs in: "OK" plus a newline fails on its text, and
    // "OK" with 403 fails on its status. Among these rows just 500 and 502 count as unreached,
    // while 401, 403 and 429 are the service's own refusal. Escape bytes must come out as visible
    // text, so byte 0x1b is shown as the four characters \x1b.
    for (const Refusal& r : std::vector<Refusal>{
             {"OK\n", 200, "OK\\n", false},
             {"Bad password", 200, "Bad password", false},
             {"OK", 403, "OK", false},
             {"Wrong user name or password", 401, "Wrong user name or password", false},
             {"Too many wrong passwords: try again in 60 seconds", 429,
              "Too many wrong passwords: try again in 60 seconds", false},
             {"\x1b]0;owned\x07\x1b[2JAll files uploaded", 200,
              "\\x1b]0;owned\\x07\\x1b[2JAll files uploaded", false},
             {"Internal error", 500, "Internal error", true},
             {"Bad gateway", 502, "Bad gateway", true}}) {
        Answer("/php/remoteLogin.php", r.answer, r.status);
        const LoginResult result = login.LogIn(server.BaseUrl(), "alice", "secret");
        EXPECT_EQ(result.outcome, LoginOutcome::Refused);
        EXPECT_EQ(result.message, "Login failed\n" + r.shown);
        EXPECT_EQ(result.unreached, r.unreached) << r.status;
        // A cause is given exactly when the failure counts as unreached.
        EXPECT_EQ(result.cause.empty(), !r.unreached) << r.status;
        EXPECT_EQ(result.loginLabel, "Login failed");
        EXPECT_TRUE(result.updateControls);
        EXPECT_FALSE(login.IsLoggedIn());
        EXPECT_EQ(login.UserName(), "");
    }
    // Checked after the loop, so it covers every refusal above: none of them may ask for a code or
    // touch the shared one.
    EXPECT_EQ(CountRequests("/php/getAccessCode.php"), 0u);
    EXPECT_EQ(strings.accessCode, "left over");
}

// A service too busy to check a password says so with 503 and checks nothing: the login is sent
// again a few times after the wait it asks for, and only then filed as a failed connection.
TEST_F(LoginSessionTest, ABusyServiceIsAskedAgainAFewTimes) {
    struct Case {
        const char* what;
        int busyAnswers;  // 503s before the login answer
        LoginOutcome outcome;
        std::size_t requests;
    };
    // One 503 and then "OK" makes 2 requests. With 100 busy answers in store the session gives up
    // after 4, the first send and three repeats, so the supply never runs out.
    const Case cases[] = {
        {"busy once", 1, LoginOutcome::Accepted, 2},
        {"busy throughout", 100, LoginOutcome::Refused, 4},
    };
    for (const Case& c : cases) {
        LogOffAndForget();
        // The server's record grows over both cases, so each case counts only the requests made
        // since this point.
        const std::size_t before = CountRequests("/php/remoteLogin.php");
        int busy = c.busyAnswers;
        {
            std::lock_guard<std::mutex> guard(lock);
            // The function holds a reference to the loop's local counter, so it is cleared under
            // the lock before that counter goes out of scope.
            dynamic = [&busy](const RawHttpServer::Request& r) -> std::optional<Reply> {
                if (r.Path() != "/php/remoteLogin.php" || busy == 0) {
                    return std::nullopt;
                }
                --busy;
                return Reply{RawHttpServer::Action::Respond, 503, "busy", {"Retry-After: 1"}};
            };
        }
        const LoginResult result = login.LogIn(server.BaseUrl(), "alice", "secret");
        {
            std::lock_guard<std::mutex> guard(lock);
            dynamic = nullptr;
        }
        EXPECT_EQ(result.outcome, c.outcome) << c.what;
        EXPECT_EQ(CountRequests("/php/remoteLogin.php") - before, c.requests) << c.what;
    }
}

TEST_F(LoginSessionTest, NoRealAddressMeansNoDialogAndNoRequest) {
    // The status is 200, so it is the HTML in the body that disqualifies this answer as an
    // address.
    Answer("/php/getRealAddress.php", "<html>maintenance</html>");
    const LoginResult result = login.ResolveRealAddress(server.BaseUrl());
    EXPECT_EQ(result.outcome, LoginOutcome::NoConnection);
    EXPECT_EQ(result.message, cloudtext::kFailedToConnect);
    EXPECT_EQ(result.statusText, "Error");
    EXPECT_TRUE(result.unreached);
    EXPECT_EQ(result.cause, "the service answered an error page, not an address (" +
                                server.BaseUrl().substr(7) + ")");
    // With no address held, the login looks it up again, fails the same way and stops before any
    // password is sent.
    EXPECT_EQ(login.LogIn(server.BaseUrl(), "alice", "secret").outcome, LoginOutcome::NoConnection);
    EXPECT_EQ(CountRequests("/php/remoteLogin.php"), 0u);
    EXPECT_EQ(strings.realAddress, "");
}

TEST_F(LoginSessionTest, ClientFailureKeepsTheTypedNameAndShowsNothing) {
    const std::string port = std::to_string(RawHttpServer::ClosedPort());
    // Presetting the real address skips the lookup, so the refused connection hits the login
    // request itself.
    strings.realAddress = "http://127.0.0.1:" + port;
    const LoginResult result = login.LogIn("alice", "secret");
    EXPECT_EQ(result.outcome, LoginOutcome::ClientFailure);
    EXPECT_TRUE(result.unreached);
    EXPECT_EQ(result.cause, "connection refused (127.0.0.1:" + port + ")");
    EXPECT_EQ(result.message, "");
    EXPECT_EQ(result.loginLabel, "");
    EXPECT_FALSE(result.updateControls);
    EXPECT_FALSE(login.IsLoggedIn());
    // A refused login clears the name, but here no service judged it, so it stays.
    EXPECT_EQ(login.UserName(), "alice");
}

TEST_F(LoginSessionTest, EmptyNameOrPasswordNeverReachesTheService) {
    EXPECT_EQ(login.LogIn(server.BaseUrl(), "", "secret").message, "Enter user name first");
    EXPECT_EQ(login.LogIn(server.BaseUrl(), "alice", "").message, "Enter password first");
    // No real address is held at this point, yet the missing name is what gets reported, so that
    // check comes first.
    EXPECT_EQ(login.LogIn("", "secret").outcome, LoginOutcome::MissingUserName);
    // The count includes address lookups: the empty fields are caught before even that request.
    EXPECT_EQ(server.Requests().size(), 0u);
}

TEST_F(LoginSessionTest, LogOffSendsNothingAndClearsTheCodes) {
    login.LogIn(server.BaseUrl(), "alice", "secret");
    const std::size_t before = server.Requests().size();
    const LoginResult result = login.LogOff();
    EXPECT_EQ(result.outcome, LoginOutcome::LoggedOff);
    EXPECT_EQ(result.loginLabel, "Click Login... first");
    EXPECT_EQ(result.loginButton, "Login...");
    EXPECT_FALSE(login.IsLoggedIn());
    EXPECT_EQ(login.AccountAccessCode(), "");
    EXPECT_EQ(strings.accessCode, "");
    // Only the login state and the two copies of the code are cleared; the name and the real
    // address stay for the next login.
    EXPECT_EQ(login.UserName(), "alice");
    EXPECT_EQ(strings.realAddress, server.BaseUrl());
    EXPECT_EQ(server.Requests().size(), before);
}

}  // namespace
