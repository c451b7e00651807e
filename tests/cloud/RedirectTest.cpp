/*
 * Checks how a form post follows redirects, using a server whose handler picks the redirect from
 * the requested path. The tests compare the recorded requests with the expected method and body,
 * and expect an exception when a chain is too long or leaves HTTP.
 */
#include <gtest/gtest.h>

#include "CloudTestSupport.h"
#include "testkit/RawHttpServer.h"

namespace {

using Reply = RawHttpServer::Reply;

// "/from/N" redirects with status N to "/to"; "/loop" redirects to itself; "/away" to ftp.
Reply Redirects(const RawHttpServer::Request& r) {
    const std::string path = r.Path();
    if (path.rfind("/from/", 0) == 0) {
        // The status is read from the path after the six characters of "/from/", so "/from/307"
        // answers 307.
        return Reply{
            RawHttpServer::Action::Respond, std::stoi(path.substr(6)), "moved", {"Location: /to"}};
    }
    if (path == "/loop") {
        return Reply{RawHttpServer::Action::Respond, 302, "", {"Location: /loop"}};
    }
    if (path == "/away") {
        return Reply{RawHttpServer::Action::Respond, 302, "", {"Location: ftp://127.0.0.1/x"}};
    }
    return Reply{RawHttpServer::Action::Respond, 200, "arrived", {}};
}

TEST(Redirect, SeeOtherFetchesAndTemporaryRepeatsThePost) {
    const struct {
        int status;
        const char* method;
    } cases[] = {{301, "GET"}, {302, "GET"}, {303, "GET"}, {307, "POST"}, {308, "POST"}};
    for (const auto& c : cases) {
        RawHttpServer server(Redirects);
        CloudSession session(ShortLimits());
        const auto sent = SendForm(session, server.BaseUrl() + "/from/" + std::to_string(c.status),
                                   {{"a", "1", PARAM_TEXT}}, false);
        EXPECT_EQ(sent.text, "arrived") << c.status;
        EXPECT_EQ(sent.status, 200);
        const auto requests = server.Requests();
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[1].requestLine, std::string(c.method) + " /to HTTP/1.1") << c.status;
        // A redirect that turns the post into a GET drops the form; 307 and 308 send "a=1" a
        // second time.
        EXPECT_EQ(requests[1].body, std::string(c.method) == "POST" ? "a=1" : "") << c.status;
    }
}

TEST(Redirect, AtMostFiveAreFollowed) {
    RawHttpServer server(Redirects);
    CloudSession session(ShortLimits());
    EXPECT_THROW(SendForm(session, server.BaseUrl() + "/loop", {}, false), FormPostError);
    // The first post and five followed redirects make 6 requests; the sixth answer redirects again
    // and ends in the exception.
    EXPECT_EQ(server.Requests().size(), 6u);
}

TEST(Redirect, OnlyToHttpOrHttps) {
    RawHttpServer server(Redirects);
    CloudSession session(ShortLimits());
    EXPECT_THROW(SendForm(session, server.BaseUrl() + "/away", {}, false), FormPostError);
}

}  // namespace
