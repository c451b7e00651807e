// Requests that end early (cancel, total limit) and requests tried again, against the raw test
// server on 127.0.0.1.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "CloudTestSupport.h"
#include "cloud/CloudPost.h"
#include "cloud/LoginRequest.h"
#include "cloud/RequestRetry.h"
#include "testkit/RawHttpServer.h"

namespace {

using Action = RawHttpServer::Action;
using Reply = RawHttpServer::Reply;

TEST(TryVerdict, OneTableDecidesEveryRequest) {
    const struct {
        long status;
        TryVerdict verdict;
    } statuses[] = {
        {200, TryVerdict::Sent},  {204, TryVerdict::Sent},  {408, TryVerdict::Retry},
        {429, TryVerdict::Retry}, {500, TryVerdict::Retry}, {502, TryVerdict::Retry},
        {503, TryVerdict::Retry}, {504, TryVerdict::Retry}, {302, TryVerdict::Final},
        {400, TryVerdict::Final}, {401, TryVerdict::Final}, {403, TryVerdict::Final},
        {404, TryVerdict::Final}, {413, TryVerdict::Final}, {501, TryVerdict::Final},
        {505, TryVerdict::Final},
    };
    for (const auto& c : statuses) {
        EXPECT_EQ(JudgeStatus(c.status), c.verdict) << c.status;
    }
    EXPECT_EQ(JudgeFailure(RequestFailure::Transport), TryVerdict::Retry);
    EXPECT_EQ(JudgeFailure(RequestFailure::Local), TryVerdict::Final);
    EXPECT_EQ(JudgeFailure(RequestFailure::Cancelled), TryVerdict::Final);
}

class RequestLimits : public ::testing::Test {
protected:
    CloudSession session{ShortLimits()};
};

TEST_F(RequestLimits, CancelEndsARequestThatWaitsForItsAnswer) {
    CloudSessionOptions patient = ShortLimits();
    patient.idleTimeout = std::chrono::seconds(120);
    patient.formTimeout = std::chrono::seconds(120);
    session.SetOptions(patient);
    RawHttpServer server([](const RawHttpServer::Request&) {
        return Reply{Action::Stall, 0, "", {}};
    });
    std::atomic<bool> cancel{false};
    std::thread canceller([&] {
        server.WaitForRequests(1);
        cancel.store(true);
    });
    RequestControl control;
    control.cancel = &cancel;
    try {
        PostUrlEncodedForm(server.BaseUrl() + "/x", {}, session, control);
        ADD_FAILURE() << "a stalled request came back with an answer";
    } catch (const FormPostError& error) {
        EXPECT_EQ(error.Kind(), RequestFailure::Cancelled) << error.what();
    }
    canceller.join();
}

TEST_F(RequestLimits, AFormPostEndsAtItsTotalLimitBeforeTheIdleLimit) {
    // An answer that announces more than it ever sends: only a limit ends the wait.
    CloudSessionOptions options = ShortLimits();
    options.idleTimeout = std::chrono::seconds(120);
    options.formTimeout = std::chrono::milliseconds(300);
    session.SetOptions(options);
    Reply trickle{Action::Respond, 200, "", {}};
    trickle.declaredLength = 1000;
    RawHttpServer server([&](const RawHttpServer::Request&) { return trickle; });
    try {
        PostUrlEncodedForm(server.BaseUrl() + "/x", {}, session);
        ADD_FAILURE() << "the form post outlived its limit";
    } catch (const FormPostError& error) {
        EXPECT_EQ(error.Kind(), RequestFailure::Transport) << error.what();
        // The total limit ended it, not the idle limit ("too slow").
        EXPECT_EQ(std::string(error.what()).find("too slow"), std::string::npos) << error.what();
    }
}

TEST_F(RequestLimits, PassingFaultsAreTriedAgainAndFinalAnswersAreNot) {
    const struct {
        const char* label;
        std::vector<Reply> replies;  // in turn; the last one repeats
        int tries;                   // allowed
        bool sent;
        int made;  // requests that reached the server
    } cases[] = {
        {"500 then success", {Reply{Action::Respond, 500, "busy", {}}, Reply{}}, 3, true, 2},
        {"429 with Retry-After",
         {Reply{Action::Respond, 429, "later", {"Retry-After: 1"}}, Reply{}},
         3,
         true,
         2},
        {"reset then success", {Reply{Action::Reset, 0, "", {}}, Reply{}}, 3, true, 2},
        {"500 for ever", {Reply{Action::Respond, 500, "down", {}}}, 3, false, 3},
        {"403 is final", {Reply{Action::Respond, 403, "no", {}}}, 3, false, 1},
        {"retries off", {Reply{Action::Respond, 503, "busy", {}}}, 1, false, 1},
    };
    for (const auto& c : cases) {
        std::atomic<size_t> seen{0};
        RawHttpServer server([&](const RawHttpServer::Request&) {
            const size_t n = seen++;
            return c.replies[std::min(n, c.replies.size() - 1)];
        });
        RetryPolicy policy;
        policy.tries = c.tries;
        policy.firstBackOff = std::chrono::milliseconds(10);
        const RetriedPost result = PostWithRetries(
            [&](const RequestControl& control) {
                return PostUrlEncodedForm(server.BaseUrl() + "/x", {}, session, control);
            },
            policy);
        EXPECT_EQ(result.sent, c.sent) << c.label;
        EXPECT_EQ(result.tries, c.made) << c.label;
        EXPECT_EQ(server.Requests().size(), static_cast<size_t>(c.made)) << c.label;
    }
}

TEST_F(RequestLimits, TheLoginIsNeverTriedAgain) {
    RawHttpServer server([](const RawHttpServer::Request&) {
        return Reply{Action::Respond, 503, "busy", {}};
    });
    const LoginAnswer answer = SendLoginRequest(server.BaseUrl(), "alice", "pw", session);
    EXPECT_EQ(answer.reply, LoginReply::Refused);
    EXPECT_EQ(server.Requests().size(), 1u);
}

}  // namespace
