// Requests that end early (cancel, total limit) and requests tried again, against the raw test
// server on 127.0.0.1.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "CloudTestSupport.h"
#include "cloud/CloudPost.h"
#include "cloud/LoginRequest.h"
#include "cloud/RequestRetry.h"
#include "testkit/RawHttpServer.h"

namespace {

using Action = RawHttpServer::Action;
using Reply = RawHttpServer::Reply;

// The one table: every status and failure kind, for a request that may arrive twice (an upload)
// and one that may not (a registration).
TEST(TryVerdict, OneTableDecidesEveryRequest) {
    using V = TryVerdict;
    using F = RequestFailure;
    const struct {
        long status;
        F failure;
        V repeatable;
        V once;  // the verdict for a request that must not arrive twice
    } cases[] = {
        {200, F::Local, V::Sent, V::Sent},           {204, F::Local, V::Sent, V::Sent},
        {408, F::Local, V::Retry, V::Retry},         {429, F::Local, V::Retry, V::Retry},
        {503, F::Local, V::Retry, V::Retry},         {500, F::Local, V::Retry, V::Uncertain},
        {502, F::Local, V::Retry, V::Uncertain},     {504, F::Local, V::Retry, V::Uncertain},
        {302, F::Local, V::Final, V::Final},         {400, F::Local, V::Final, V::Final},
        {403, F::Local, V::Final, V::Final},         {404, F::Local, V::Final, V::Final},
        {413, F::Local, V::Final, V::Final},         {501, F::Local, V::Final, V::Final},
        {505, F::Local, V::Final, V::Final},         {0, F::Unreached, V::Retry, V::Retry},
        {0, F::Interrupted, V::Retry, V::Uncertain}, {0, F::Cancelled, V::Final, V::Uncertain},
        {0, F::Local, V::Final, V::Final},
    };
    for (const auto& c : cases) {
        const TryEnd end{c.status, c.failure};
        EXPECT_EQ(JudgeTry(end, true), c.repeatable) << c.status << " " << int(c.failure);
        EXPECT_EQ(JudgeTry(end, false), c.once) << c.status << " " << int(c.failure);
    }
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
        EXPECT_EQ(error.Kind(), RequestFailure::Interrupted) << error.what();
        // The total limit ended it, not the idle limit ("too slow").
        EXPECT_EQ(std::string(error.what()).find("too slow"), std::string::npos) << error.what();
    }
}

TEST_F(RequestLimits, PassingFaultsAreTriedAgainAndFinalAnswersAreNot) {
    const Reply ok;
    const Reply reset = Reply::Fault(Action::Reset);
    const struct {
        const char* label;
        std::vector<Reply> replies;  // in turn; the last one repeats
        bool repeatable;
        int tries;  // allowed
        RequestEnd end;
        int made;  // requests that reached the server
    } cases[] = {
        {"500 then success", {Reply::Text(500, "busy"), ok}, true, 3, RequestEnd::Sent, 2},
        {"429 with Retry-After",
         {Reply{Action::Respond, 429, "later", {"Retry-After: 1"}}, ok},
         true,
         3,
         RequestEnd::Sent,
         2},
        {"reset then success", {reset, ok}, true, 3, RequestEnd::Sent, 2},
        {"500 for ever", {Reply::Text(500, "down")}, true, 3, RequestEnd::Answered, 3},
        {"403 is final", {Reply::Text(403, "no")}, true, 3, RequestEnd::Answered, 1},
        {"retries off", {Reply::Text(503, "busy")}, true, 1, RequestEnd::Answered, 1},
        // A request that must not arrive twice goes again only when the service said it did
        // not take it; otherwise it may hold it, and nobody can tell.
        {"once: 503 then success", {Reply::Text(503, "busy"), ok}, false, 3, RequestEnd::Sent, 2},
        {"once: 500 is uncertain",
         {Reply::Text(500, "oops"), ok},
         false,
         3,
         RequestEnd::Uncertain,
         1},
        {"once: reset is uncertain", {reset, ok}, false, 3, RequestEnd::Uncertain, 1},
        {"once: 404 is refused", {Reply::Text(404, "no"), ok}, false, 3, RequestEnd::Answered, 1},
    };
    for (const auto& c : cases) {
        std::atomic<size_t> seen{0};
        RawHttpServer server([&](const RawHttpServer::Request&) {
            const size_t n = seen++;
            return c.replies[std::min(n, c.replies.size() - 1)];
        });
        RetryPolicy policy;
        policy.tries = c.tries;
        policy.repeatable = c.repeatable;
        policy.firstBackOff = std::chrono::milliseconds(10);
        const RequestResult result =
            PostFormWithRetries(server.BaseUrl() + "/x", {}, session, policy);
        EXPECT_EQ(result.end, c.end) << c.label;
        EXPECT_EQ(result.tries, c.made) << c.label;
        EXPECT_EQ(server.Requests().size(), static_cast<size_t>(c.made)) << c.label;
        EXPECT_EQ(result.cause.empty(), result.IsSent()) << c.label;
    }
}

TEST_F(RequestLimits, ARefusedConnectionIsTriedAgainEvenWhenItMustNotArriveTwice) {
    RetryPolicy policy;
    policy.repeatable = false;
    policy.firstBackOff = std::chrono::milliseconds(10);
    const std::string url = "http://127.0.0.1:" + std::to_string(RawHttpServer::ClosedPort());
    const RequestResult result = PostFormWithRetries(url + "/x", {}, session, policy);
    EXPECT_EQ(result.end, RequestEnd::Unreached);
    EXPECT_EQ(result.tries, 3);
    EXPECT_TRUE(result.IsTransportFailure());
}

// A kept-alive connection that the service drops after reading the next request: the transport
// would send that request again on a fresh connection by itself. It never does: the try fails as
// interrupted, with the one copy that left, and only the caller's own retry (counted) goes again,
// when the request may arrive twice.
TEST_F(RequestLimits, TheTransportSendsNothingTwiceBehindTheCallersBack) {
    const struct {
        bool repeatable;
        int tries;  // allowed
        RequestEnd end;
        int made;  // tries of the second request
    } cases[] = {
        {true, 1, RequestEnd::Uncertain, 1},
        {false, 1, RequestEnd::Uncertain, 1},
        {true, 2, RequestEnd::Sent, 2},
        {false, 2, RequestEnd::Uncertain, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.repeatable ? "repeatable, " : "once, ") +
                     std::to_string(c.tries) + " tries");
        std::atomic<size_t> seen{0};
        RawHttpServer server([&](const RawHttpServer::Request&) {
            return seen++ == 1 ? Reply::Fault(Action::Close) : Reply();
        });
        RetryPolicy policy;
        policy.tries = c.tries;
        policy.repeatable = c.repeatable;
        policy.firstBackOff = std::chrono::milliseconds(10);
        ASSERT_TRUE(PostFormWithRetries(server.BaseUrl() + "/x", {}, session, policy).IsSent());
        const RequestResult second = PostFormWithRetries(
            server.BaseUrl() + "/x", {{"file", "IM1", PARAM_TEXT}}, session, policy);
        EXPECT_EQ(second.end, c.end) << second.cause;
        EXPECT_EQ(second.tries, c.made);
        EXPECT_EQ(server.Requests().size(), static_cast<size_t>(1 + c.made));
        session.CloseIdleConnections();
    }
}

// The transport's own attempt to go again on a fresh connection, when a kept-alive one died under
// a request, may itself fail (here: refused). The next request, with another body, must still go
// out whole, and not fail before it left because the failed one meant to rewind its body.
TEST_F(RequestLimits, ARequestAfterAFailedFreshConnectGoesOutWhole) {
    // The second request is read whole, then its connection dropped with the listener closed.
    RawHttpServer* self = nullptr;
    RawHttpServer server([&self](const RawHttpServer::Request& request) {
        if (request.Path() != "/drop") {
            return Reply::Text(200, "OK");
        }
        self->SetRefusing(true);
        return Reply::Fault(Action::Close);
    });
    self = &server;
    RetryPolicy policy;
    policy.tries = 1;
    policy.repeatable = false;
    ASSERT_TRUE(PostFormWithRetries(server.BaseUrl() + "/x", {}, session, policy).IsSent());
    const RequestResult dropped = PostFormWithRetries(
        server.BaseUrl() + "/drop", {{"file", "IM1", PARAM_TEXT}}, session, policy);
    EXPECT_FALSE(dropped.IsSent());
    server.SetRefusing(false);
    const RequestResult next = PostFormWithRetries(server.BaseUrl() + "/x",
                                                   {{"file", "IM2", PARAM_TEXT}}, session, policy);
    EXPECT_TRUE(next.IsSent()) << next.cause;
    EXPECT_EQ(server.Paths(), (std::vector<std::string>{"/x", "/drop", "/x"}));
}

// A 503 without "Retry-After" may come after the password reached a service: not repeated.
TEST_F(RequestLimits, TheLoginIsNeverTriedAgain) {
    RawHttpServer server([](const RawHttpServer::Request&) {
        return Reply{Action::Respond, 503, "busy", {}};
    });
    const LoginAnswer answer = SendLoginRequest(server.BaseUrl(), "alice", "pw", session);
    EXPECT_EQ(answer.reply, LoginReply::Refused);
    EXPECT_EQ(server.Requests().size(), 1u);
}

}  // namespace
