/*
 * Checks what a cloud session carries from one request to the next: its cookies and its pool of
 * kept-alive connections. Each test sends several forms through one session, sometimes from other
 * threads or beside a second session, and then reads the server's record of requests and its
 * connection count. That count is what shows whether a connection was reused.
 */
#include <gtest/gtest.h>

#include <thread>

#include "CloudTestSupport.h"
#include "cloud/CloudPost.h"
#include "testkit/RawHttpServer.h"

namespace {

// Only the login path sets the cookie, so a cookie on any other request must have come from the
// session's own store.
RawHttpServer::Reply SetCookieOnLogin(const RawHttpServer::Request& r) {
    RawHttpServer::Reply reply;
    reply.body = "OK";
    if (r.Path() == "/php/remoteLogin.php") {
        reply.extraHeaders = {"Set-Cookie: sid=abc123; Path=/"};
    }
    return reply;
}

TEST(CloudSession, CookiesGoBackOnLaterClientsOfTheSameSessionOnly) {
    RawHttpServer server(SetCookieOnLogin);
    CloudSession session(ShortLimits());
    CloudSession other(ShortLimits());

    SendForm(session, server.BaseUrl() + "/php/remoteLogin.php", {}, false);
    SendForm(session, server.BaseUrl() + "/php/getAccessCode.php", {}, false);
    SendForm(other, server.BaseUrl() + "/php/getAccessCode.php", {}, false);

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_FALSE(requests[0].HasHeader("Cookie"));
    EXPECT_EQ(requests[1].Header("Cookie"), "sid=abc123");
    // The second session talks to the same server but never logged in, so it must have no cookie
    // to send.
    EXPECT_FALSE(requests[2].HasHeader("Cookie"));
}

TEST(CloudSession, CookiesAreSharedAcrossThreads) {
    RawHttpServer server(SetCookieOnLogin);
    CloudSession session(ShortLimits());
    SendForm(session, server.BaseUrl() + "/php/remoteLogin.php", {}, false);
    std::thread worker(
        [&] { SendForm(session, server.BaseUrl() + "/php/getAccessCode.php", {}, false); });
    // Joined before the record is read, so the worker's request is complete by then.
    worker.join();
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].Header("Cookie"), "sid=abc123");
}

TEST(CloudSession, ConsecutiveClientsReuseTheKeptAliveConnection) {
    RawHttpServer server;
    CloudSession session(ShortLimits());
    TempFolder dir;
    const std::string path = dir.WriteFile("a.dcm", DicomLikeBytes());
    // Three rounds of an upload and a text form make 6 requests, and the two kinds must share one
    // connection.
    for (int i = 0; i < 3; ++i) {
        SendForm(session, server.BaseUrl() + "/php/uploadC.php", {{"file", path, PARAM_FILE}},
                 true);
        SendForm(session, server.BaseUrl() + "/php/addFileSL.php", {{"file", "a", PARAM_TEXT}},
                 false);
    }
    EXPECT_EQ(server.Requests().size(), 6u);
    EXPECT_EQ(server.ConnectionCount(), 1);

    CloudSession fresh(ShortLimits());
    SendForm(fresh, server.BaseUrl() + "/x", {}, false);
    // Connections belong to a session: a new one cannot borrow the idle connection and opens the
    // second.
    EXPECT_EQ(server.ConnectionCount(), 2);
}

TEST(CloudSession, ClosedIdleConnectionsHangUpAndTheNextClientConnectsAfresh) {
    RawHttpServer server;
    CloudSession session(ShortLimits());
    SendForm(session, server.BaseUrl() + "/x", {}, false);
    session.CloseIdleConnections();
    // The server hears of it at once, not when its own idle limit ends the connection.
    EXPECT_TRUE(server.WaitForHangUps(1));
    EXPECT_EQ(SendForm(session, server.BaseUrl() + "/y", {}, false).text, "OK");
    EXPECT_EQ(server.ConnectionCount(), 2);
}

TEST(CloudSession, ConcurrentThreadsEachGetAWorkingConnection) {
    RawHttpServer server;
    CloudSession session(ShortLimits());
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 10; ++i) {
                EXPECT_EQ(SendForm(session, server.BaseUrl() + "/x", {}, false).text, "OK");
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(server.Requests().size(), 40u);
    // How many connections are opened depends on how the threads overlap, so only the upper bound
    // of one per request is fixed.
    EXPECT_LE(server.ConnectionCount(), 40);
}

TEST(CloudSession, AServerThatClosedAKeptConnectionIsRetriedOnAFreshOne) {
    // The server drops each connection after its answer without saying so; the next request,
    // allowed another try, must not fail on the dead pooled connection.
    RawHttpServer server([](const RawHttpServer::Request&) {
        return RawHttpServer::Reply{RawHttpServer::Action::RespondAndClose, 200, "OK", {}};
    });
    CloudSession session(ShortLimits());
    SendForm(session, server.BaseUrl() + "/x", {}, false);
    RequestControl control;
    // Allows one further send, which the post needs if it first picks the dead connection from the
    // pool.
    control.resendsAllowed = 1;
    EXPECT_EQ(
        PostUrlEncodedForm(server.BaseUrl() + "/y", {{"a", "1", PARAM_TEXT}}, session, control)
            .text,
        "OK");
    const auto requests = server.Requests();
    // Only two requests arrived, one per post, so the try on the dead connection left no extra
    // copy at the server.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].body, "a=1");
    EXPECT_EQ(server.ConnectionCount(), 2);
}

}  // namespace
