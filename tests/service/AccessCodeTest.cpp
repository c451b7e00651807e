/*
 * Posts raw forms to the two endpoints of a running service that hand out access codes, and checks
 * who gets one. A request carries the time stamp "a" with its check number "b", and the account
 * endpoint also wants the session cookie of the account it names. Each test starts a service of
 * its own and checks that it runs before asking for its port, so no account, token or code carries
 * over between tests.
 */
#include <gtest/gtest.h>

#include <set>

#include "testkit/ServiceProcess.h"
#include "testkit/ServiceRequests.h"

namespace {

struct StampCase {
    const char* label;
    // Holds only the "a" and "b" fields; the test adds the rest, so one table serves both
    // endpoints.
    std::vector<FormField> stamp;
    int status;
};

// Both endpoints that hand out codes check "b" against "a" before anything else.
class StampCheckTest : public ::testing::TestWithParam<const char*> {};

TEST_P(StampCheckTest, RefusesAMissingOrWrongCheckNumber) {
    ServiceProcess service(ServiceProcess::Accounts{{"alice", "pw"}});
    ASSERT_TRUE(service.Running()) << service.Error();
    std::string cookie = SessionCookie(Login(service.Port(), "alice", "pw"));
    const std::string a = "2026121504300512";
    const std::string b = ComputeCheckNumber(a);
    // A missing or malformed "a" or a missing "b" gives 400, while a well-formed pair that does
    // not match gives 403. The last two cases carry the number computed from their own "a", so it
    // is "a" itself that is refused. "0" + b has the same value as b and is still refused, so
    // equal numbers are not enough: the text must match.
    const std::vector<StampCase> cases = {
        {"no a", {{field::kCheckNumber, b}}, 400},
        {"no b", {{field::kTimeStamp, a}}, 400},
        {"b off by one",
         {{field::kTimeStamp, a}, {field::kCheckNumber, std::to_string(std::stoll(b) + 1)}},
         403},
        {"b with a leading zero", {{field::kTimeStamp, a}, {field::kCheckNumber, "0" + b}}, 403},
        {"b of another a",
         {{field::kTimeStamp, a}, {field::kCheckNumber, ComputeCheckNumber("2026121504300513")}},
         403},
        {"a not digits",
         {{field::kTimeStamp, "2026-12-15"},
          {field::kCheckNumber, ComputeCheckNumber("2026-12-15")}},
         400},
        {"empty a", {{field::kTimeStamp, ""}, {field::kCheckNumber, ComputeCheckNumber("")}}, 400},
    };
    for (const auto& c : cases) {
        auto fields = c.stamp;
        // These fields and the cookie are the same in every case, which leaves the stamp as the
        // only difference.
        fields.push_back({field::kUser, "alice"});
        fields.push_back({field::kNumbersOnly, kNumbersOnlyValue});
        fields.push_back({field::kPrefix, kVirtualCdPrefix});
        RawAnswer answer = PostForm(service.Port(), GetParam(), fields, cookie);
        EXPECT_EQ(answer.status, c.status) << c.label << ": " << answer.body;
        EXPECT_FALSE(answer.body.empty()) << c.label;
        // Created codes start with Q, so a body without one holds no such code. A refusal text
        // with a capital Q would fail here too.
        EXPECT_EQ(answer.body.find('Q'), std::string::npos) << c.label << " gave a code";
    }
    // The same cookie with a right stamp gets 200, which shows that the refusals above did not
    // come from the login.
    auto good = StampFields();
    good.push_back({field::kUser, "alice"});
    EXPECT_EQ(PostForm(service.Port(), GetParam(), good, cookie).status, 200);
}

INSTANTIATE_TEST_SUITE_P(BothCodeEndpoints, StampCheckTest,
                         ::testing::Values(endpoint::kGetAccessCode, endpoint::kCreateAccessCode));

TEST(CreateAccessCodeTest, GivesDistinctCodesOfQAndTwelveDigits) {
    ServiceProcess service;
    ASSERT_TRUE(service.Running()) << service.Error();
    std::set<std::string> seen;
    for (int i = 0; i < 20; ++i) {
        std::string code = NewVcdCode(service.Port());
        // Q and twelve digits make 13 characters. A wrong length ends the test before single
        // characters are looked at.
        ASSERT_EQ(code.size(), 13u) << code;
        EXPECT_EQ(code[0], 'Q');
        EXPECT_EQ(code.find_first_not_of("0123456789", 1), std::string::npos) << code;
        EXPECT_TRUE(seen.insert(code).second) << "repeated " << code;
    }
}

TEST(GetAccessCodeTest, AnswersOnlyTheAccountLoggedInWithTheSameCookie) {
    ServiceProcess service(ServiceProcess::Accounts{{"alice", "pw-a"}, {"bob", "pw-b"}});
    ASSERT_TRUE(service.Running()) << service.Error();
    const int port = service.Port();
    auto ask = [&](const std::string& user, const std::string& cookie) {
        auto fields = StampFields();
        fields.push_back({field::kUser, user});
        return PostForm(port, endpoint::kGetAccessCode, fields, cookie);
    };
    std::string alice = SessionCookie(Login(port, "alice", "pw-a"));
    std::string bob = SessionCookie(Login(port, "bob", "pw-b"));
    // With equal cookies the case of another account's cookie below would prove nothing.
    ASSERT_NE(alice, bob);

    RawAnswer aliceCode = ask("alice", alice);
    ASSERT_EQ(aliceCode.status, 200) << aliceCode.body;
    EXPECT_EQ(aliceCode.body.size(), 13u);
    EXPECT_EQ(ask("alice", alice).body, aliceCode.body) << "an account keeps its code";
    RawAnswer bobCode = ask("bob", bob);
    EXPECT_EQ(bobCode.status, 200);
    EXPECT_NE(bobCode.body, aliceCode.body);

    struct Refusal {
        const char* label;
        std::string user;
        std::string cookie;
    };
    // Each case breaks one thing: the cookie is absent, belongs to bob, or was never issued, or
    // alice's valid cookie comes with a name that has no account.
    const std::vector<Refusal> refusals = {
        {"no cookie", "alice", ""},
        {"another account's cookie", "alice", bob},
        {"a made-up token", "alice", std::string(kSessionCookieName) + "=" + std::string(64, 'a')},
        {"an unknown user", "carol", alice},
    };
    for (const auto& r : refusals) {
        RawAnswer answer = ask(r.user, r.cookie);
        EXPECT_EQ(answer.status, 403) << r.label;
        EXPECT_NE(answer.body, aliceCode.body) << r.label;
        EXPECT_FALSE(answer.body.empty()) << r.label;
    }
}

TEST(GetAccessCodeTest, ALaterLoginReplacesTheTokenItWasSentWith) {
    ServiceProcess service(ServiceProcess::Accounts{{"alice", "pw"}});
    ASSERT_TRUE(service.Running()) << service.Error();
    std::string first = SessionCookie(Login(service.Port(), "alice", "pw"));
    // The login form is posted directly so that the first cookie goes along with it; that token is
    // the one the new login replaces.
    std::string second =
        SessionCookie(PostForm(service.Port(), endpoint::kRemoteLogin,
                               {{field::kPassword, "pw"}, {field::kUserName, "alice"}}, first));
    ASSERT_NE(first, second);
    auto fields = StampFields();
    fields.push_back({field::kUser, "alice"});
    // Both requests send the same fields, so only the token decides between 403 and 200.
    EXPECT_EQ(PostForm(service.Port(), endpoint::kGetAccessCode, fields, first).status, 403);
    EXPECT_EQ(PostForm(service.Port(), endpoint::kGetAccessCode, fields, second).status, 200);
}

}  // namespace
