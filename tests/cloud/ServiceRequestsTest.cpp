/*
 * Checks the single requests behind a login, namely the real address lookup, the access code and
 * the login itself, each called directly without a login session around them. A scripted server
 * supplies the answer, and the tests compare both the value returned and the exact request line
 * and body that arrived. Some tests replace the process's local time source to make the stamp in a
 * code request predictable, and the fixture puts it back after each test.
 */
#include <gtest/gtest.h>

#include <map>
#include <mutex>

#include "CloudTestSupport.h"
#include "cloud/AccessCode.h"
#include "cloud/LoginRequest.h"
#include "cloud/ServiceAddress.h"
#include "protocol/CheckNumber.h"
#include "protocol/UrlEncoding.h"
#include "support/TimeStamp.h"
#include "testkit/RawHttpServer.h"

namespace {

using Reply = RawHttpServer::Reply;

// A stand-in service whose answers each test sets per path; unknown paths get a 404 page.
class ScriptedService {
public:
    ScriptedService()
        : server([this](const RawHttpServer::Request& r) {
              std::lock_guard<std::mutex> guard(lock);
              const auto it = replies.find(r.Path());
              return it != replies.end()
                         ? it->second
                         : Reply{RawHttpServer::Action::Respond, 404, "<html>none</html>", {}};
          }) {}

    // Locks because the handler reads the table while serving a request; a second call for the
    // same path replaces the answer.
    void Answer(const std::string& path, const std::string& body, int status = 200) {
        std::lock_guard<std::mutex> guard(lock);
        replies[path] = Reply{RawHttpServer::Action::Respond, status, body, {}};
    }
    std::string Url() const { return server.BaseUrl(); }

    // The handler uses the mutex and the table, so both are declared before the server and outlive
    // it.
    std::mutex lock;
    std::map<std::string, Reply> replies;
    RawHttpServer server;
};

class ServiceRequests : public ::testing::Test {
protected:
    // An empty function takes the fixed clock away again; otherwise it would leak into later
    // tests, including the one that needs the real clock.
    void TearDown() override { SetLocalTimeSource({}); }

    CloudSession session{ShortLimits()};
    ScriptedService service;
};

TEST_F(ServiceRequests, RealAddressIsTheAnswerUnchanged) {
    // An answer containing "<html" anywhere yields no address, but the match is case-sensitive, so
    // "<HTML>" passes through. Nothing is trimmed: a trailing line break stays part of the
    // address.
    const struct {
        std::string answer;
        int status;
        std::string address;
    } cases[] = {
        {"http://real.example/base", 200, "http://real.example/base"},
        {"http://real.example\r\n", 200, "http://real.example\r\n"},
        {"<html><body>gone</body></html>", 200, ""},
        {"http://x<html>", 200, ""},
        {"<HTML>upper</HTML>", 200, "<HTML>upper</HTML>"},
        {"http://real.example", 500, ""},  // an error status is no answer
        {"http://real.example", 404, ""},
    };
    for (const auto& c : cases) {
        service.Answer("/php/getRealAddress.php", c.answer, c.status);
        EXPECT_EQ(GetRealAddress(service.Url(), session), c.address) << c.answer << c.status;
    }
}

TEST_F(ServiceRequests, RealAddressRequestWithOrWithoutTrailingSlash) {
    service.Answer("/php/getRealAddress.php", "http://r");
    EXPECT_EQ(GetRealAddress(service.Url(), session), "http://r");
    EXPECT_EQ(GetRealAddress(service.Url() + "/", session), "http://r");
    const auto requests = service.server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& r : requests) {
        // Both forms of the address must give the same path, with no doubled slash.
        EXPECT_EQ(r.requestLine, "POST /php/getRealAddress.php HTTP/1.1");
        EXPECT_EQ(r.body, "");
    }
}

TEST_F(ServiceRequests, NoRealAddressWithoutAServer) {
    EXPECT_EQ(GetRealAddress("", session), "");
    EXPECT_EQ(
        GetRealAddress("http://127.0.0.1:" + std::to_string(RawHttpServer::ClosedPort()), session),
        "");
}

TEST_F(ServiceRequests, VirtualCdCodeRequestSendsStampCheckAndVcdFields) {
    SetLocalTimeSource([] { return LocalTime{2026, 12, 15, 4, 36, 32, 123}; });
    service.Answer("/php/createAccessCode.php", "Q123456789012\n");
    // An empty user name selects createAccessCode.php with the prefix fields; a non-empty one
    // selects getAccessCode.php with the user instead. The answer's line break is kept.
    EXPECT_EQ(RequestAccessCode(service.Url(), "", session), "Q123456789012\n");

    const auto r = service.server.Requests().at(0);
    EXPECT_EQ(r.requestLine, "POST /php/createAccessCode.php HTTP/1.1");
    EXPECT_EQ(r.body, "a=20261215043632123&b=" + ComputeCheckNumber("20261215043632123") +
                          "&numbersOnly=1&prefix=Q");
}

TEST_F(ServiceRequests, AccountCodeRequestSendsTheUserAndNoPrefix) {
    SetLocalTimeSource([] { return LocalTime{2026, 1, 2, 3, 4, 5, 6}; });
    service.Answer("/php/getAccessCode.php", "Q7");  // short codes come back as they are
    EXPECT_EQ(RequestAccessCode(service.Url() + "/", "dr who", session), "Q7");
    EXPECT_EQ(RequestAccessCode(service.Url(), "dr who", session), "Q7");

    const auto requests = service.server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].requestLine, "POST /php/getAccessCode.php HTTP/1.1");
    // The milliseconds are padded to two digits only: 6 becomes "06" and gives 16 digits, while
    // 123 in the test above gives 17.
    const std::string stamp = "2026010203040506";
    EXPECT_EQ(requests[0].body, "a=" + stamp + "&b=" + ComputeCheckNumber(stamp) + "&user=dr+who");
    // The same millisecond gives the same stamp and check.
    EXPECT_EQ(requests[1].body, requests[0].body);
}

TEST_F(ServiceRequests, CheckNumberMatchesTheRealClock) {
    service.Answer("/php/createAccessCode.php", "Q1");
    RequestAccessCode(service.Url(), "", session);
    const auto pairs = DecodeFormBody(service.server.Requests().at(0).body);
    ASSERT_TRUE(pairs.has_value());
    ASSERT_GE(pairs->size(), 2u);
    const std::string a = (*pairs)[0].second;
    // The real clock can give either length: 16 digits below 100 milliseconds, 17 from there on.
    EXPECT_TRUE(a.size() == 16 || a.size() == 17) << a;
    EXPECT_TRUE(CheckNumberMatches(a, (*pairs)[1].second));
}

TEST_F(ServiceRequests, NoAccessCodeOnErrorStatusOrFailure) {
    service.Answer("/php/getAccessCode.php", "not logged in", 403);
    EXPECT_EQ(RequestAccessCode(service.Url(), "u", session), "");
    // An error status, an empty address and a refused connection all give the same empty string,
    // so the caller cannot tell them apart from the result.
    EXPECT_EQ(RequestAccessCode("", "u", session), "");
    EXPECT_EQ(RequestAccessCode("http://127.0.0.1:" + std::to_string(RawHttpServer::ClosedPort()),
                                "", session),
              "");
}

TEST_F(ServiceRequests, LoginSendsPasswordFirstAndAcceptsOnlyA2xxOk) {
    // Letter case does not matter, but a trailing space or line break does, and "OK" with an error
    // status is still a refusal.
    const struct {
        std::string answer;
        int status;
        LoginReply reply;
    } cases[] = {
        {"OK", 200, LoginReply::Accepted}, {"ok", 200, LoginReply::Accepted},
        {"Ok", 200, LoginReply::Accepted}, {"OK\n", 200, LoginReply::Refused},
        {"OK ", 200, LoginReply::Refused}, {"Wrong password", 200, LoginReply::Refused},
        {"OK", 401, LoginReply::Refused},  {"OK", 500, LoginReply::Refused},
    };
    for (const auto& c : cases) {
        service.Answer("/php/remoteLogin.php", c.answer, c.status);
        const LoginAnswer answer = SendLoginRequest(service.Url(), "dr who", "p@ss word", session);
        EXPECT_EQ(answer.reply, c.reply) << c.answer << c.status;
        // The text and status come back unchanged for refusals too, so the caller can show the
        // reason.
        EXPECT_EQ(answer.text, c.answer);
        EXPECT_EQ(answer.status, c.status);
    }
    const auto r = service.server.Requests().at(0);
    EXPECT_EQ(r.requestLine, "POST /php/remoteLogin.php HTTP/1.1");
    // Form encoding turns "@" into %40 and a space into a plus sign.
    EXPECT_EQ(r.body, "PS=p%40ss+word&UN=dr+who");
}

TEST_F(ServiceRequests, LoginFailureAtTheClientIsNotARefusal) {
    // With no address or no connection there is no answer to judge, so the result must differ from
    // a refusal.
    EXPECT_EQ(SendLoginRequest("", "u", "p", session).reply, LoginReply::ClientFailure);
    EXPECT_EQ(SendLoginRequest("http://127.0.0.1:" + std::to_string(RawHttpServer::ClosedPort()),
                               "u", "p", session)
                  .reply,
              LoginReply::ClientFailure);
}

}  // namespace
