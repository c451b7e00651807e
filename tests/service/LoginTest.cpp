/*
 * Sends logins and form posts over HTTP to a running service and checks the status, body, cookie
 * and Retry-After header that come back. Each test starts its own ServiceProcess, so accounts and
 * counts of wrong passwords do not carry over from one test to the next. Accounts are handed to
 * the constructor or added while the service runs. The test of form bodies sends hand-made
 * requests through RawExchange, since it needs malformed ones.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "testkit/ServiceProcess.h"
#include "testkit/ServiceRequests.h"

namespace {

// Logs in, first waiting as long as the service asks when it answers that the try came too
// early (a bounded number of times, so that a fault cannot hang the test).
RawAnswer LoginAfterAnyWait(int port, const std::string& name, const std::string& password) {
    RawAnswer answer = Login(port, name, password);
    for (int tries = 0; answer.status == 429 && tries < 5; ++tries) {
        const int wait = std::atoi(answer.Header("Retry-After").c_str());
        // atoi gives 0 for a missing or unreadable header, so the sleep is raised to at least one
        // second. It is also cut to 70, which with five tries bounds the whole wait at 350
        // seconds. If the service still answers 429 after that, the caller gets that answer.
        std::this_thread::sleep_for(std::chrono::seconds(std::min(std::max(wait, 1), 70)));
        answer = Login(port, name, password);
    }
    return answer;
}

TEST(RealAddressTest, AnswersExactlyTheBaseUrl) {
    ServiceProcess service;
    ASSERT_TRUE(service.Running()) << service.Error();
    RawAnswer answer = PostForm(service.Port(), endpoint::kGetRealAddress, {});
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, service.BaseUrl());
    // Spells the address out, so that a mistake in BaseUrl itself would show as well.
    EXPECT_EQ(answer.body, "http://127.0.0.1:" + std::to_string(service.Port()));
}

TEST(LoginTest, AcceptsTheRightPasswordWithOkAndAnHttpOnlyCookie) {
    ServiceProcess service(ServiceProcess::Accounts{{"alice", "correct horse"}});
    ASSERT_TRUE(service.Running()) << service.Error();
    RawAnswer answer = Login(service.Port(), "alice", "correct horse");
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, "OK");
    std::string cookie = answer.Header("Set-Cookie");
    EXPECT_EQ(cookie.rfind(std::string(kSessionCookieName) + "=", 0), 0u) << cookie;
    EXPECT_NE(cookie.find("HttpOnly"), std::string::npos) << cookie;
}

TEST(LoginTest, RefusesWithoutOkAndWithoutACookie) {
    ServiceProcess service(ServiceProcess::Accounts{{"alice", "secret"}});
    ASSERT_TRUE(service.Running()) << service.Error();
    struct Attempt {
        const char* label;
        std::vector<FormField> fields;
    };
    // Password and name must match to the letter: a capital or a trailing blank is enough for a
    // refusal. Three of these tries give alice a wrong password, which is as many as go without a
    // wait. A fourth would start one, and a fifth right after it would get 429 instead of 403.
    const std::vector<Attempt> attempts = {
        {"wrong password", {{field::kPassword, "Secret"}, {field::kUserName, "alice"}}},
        {"password with a blank", {{field::kPassword, "secret "}, {field::kUserName, "alice"}}},
        {"unknown user", {{field::kPassword, "secret"}, {field::kUserName, "mallory"}}},
        {"name in other case", {{field::kPassword, "secret"}, {field::kUserName, "Alice"}}},
        {"empty password", {{field::kPassword, ""}, {field::kUserName, "alice"}}},
        {"no fields", {}},
        {"sql in the name", {{field::kPassword, "x"}, {field::kUserName, "alice' OR '1'='1"}}},
    };
    for (const auto& attempt : attempts) {
        RawAnswer answer = PostForm(service.Port(), endpoint::kRemoteLogin, attempt.fields);
        EXPECT_EQ(answer.status, 403) << attempt.label;
        // Status and text are the same in every case, so the answer does not tell whether the
        // account exists.
        EXPECT_EQ(answer.body, "Wrong user name or password") << attempt.label;
        EXPECT_TRUE(answer.Header("Set-Cookie").empty()) << attempt.label;
    }
}

TEST(LoginTest, AnAccountAddedWhileRunningCanLogIn) {
    ServiceProcess service;
    ASSERT_TRUE(service.Running()) << service.Error();
    // The refusal first shows that the account is not there yet, so the later OK must come from
    // AddUser, without a restart.
    EXPECT_EQ(Login(service.Port(), "dora", "pw").status, 403);
    ASSERT_TRUE(service.AddUser("dora", "pw"));
    EXPECT_EQ(Login(service.Port(), "dora", "pw").body, "OK");
}

TEST(FormBodyTest, RefusesBodiesThatAreNotAUrlEncodedFormOfBoundedSize) {
    ServiceProcess service;
    ASSERT_TRUE(service.Running()) << service.Error();
    const char* path = endpoint::kGetRealAddress;
    std::string big(70 * 1024, 'x');
    struct Case {
        const char* label;
        std::string request;
        int status;
    };
    // The announced length 5 is exactly that of a=%zz, so the body arrives whole and the escape
    // alone causes the 400. The oversized body is 70 * 1024 = 71680 bytes.
    const std::vector<Case> cases = {
        {"bad escape", PostHead(path, kUrlEncodedContentType, 5) + "a=%zz", 400},
        {"multipart", PostHead(path, MultipartContentType(kTestBoundary), 0), 415},
        {"no length",
         "POST /" + std::string(path) + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n",
         411},
        {"too long", PostHead(path, kUrlEncodedContentType, big.size()) + big, 413},
    };
    for (const auto& c : cases) {
        RawAnswer answer = RawExchange(service.Port(), c.request);
        EXPECT_EQ(answer.status, c.status) << c.label << ": " << answer.body;
        EXPECT_FALSE(answer.body.empty()) << c.label;
        // This path answers a well-formed form with the base URL, so finding the URL here would
        // mean that the request was served despite its body.
        EXPECT_NE(answer.body, service.BaseUrl()) << c.label;
    }
}

// Wrong passwords in a row make the next try wait, longer each time, and the right password,
// once the wait is over, starts the count afresh. The test waits as long as the service asks,
// so it checks the order of the answers, never a duration.
TEST(LoginTest, WrongPasswordsInARowSlowDownTheNextTryUntilTheRightOne) {
    ServiceProcess service(ServiceProcess::Accounts{{"hank", "right"}});
    ASSERT_TRUE(service.Running()) << service.Error();
    const int port = service.Port();
    std::vector<int> waits;  // what each wrong password's refusal asks the client to wait
    for (int i = 0; i < 5; ++i) {
        const RawAnswer wrong = LoginAfterAnyWait(port, "hank", "wrong");
        EXPECT_EQ(wrong.status, 403);
        waits.push_back(std::atoi(wrong.Header("Retry-After").c_str()));
        if (waits.back() > 0) {
            // Has to follow the refusal at once, while the wait still runs. Such an early try does
            // not add to the count: the fourth wrong password asks for 1 second and the fifth
            // still for 2, not 4.
            const RawAnswer early = Login(port, "hank", "right");
            EXPECT_EQ(early.status, 429) << "a try in the wait is refused, the right one too";
            EXPECT_TRUE(early.Header("Set-Cookie").empty());
        }
    }
    EXPECT_EQ(waits, (std::vector<int>{0, 0, 0, 1, 2}));
    EXPECT_EQ(LoginAfterAnyWait(port, "hank", "right").status, 200);
    // A count that had gone on would make this the sixth wrong password and ask for a wait; after
    // the right one it is the first again, which has none.
    const RawAnswer afresh = Login(port, "hank", "wrong");
    EXPECT_EQ(afresh.status, 403);
    EXPECT_TRUE(afresh.Header("Retry-After").empty()) << "the count starts afresh";
}

}  // namespace
