#include <gtest/gtest.h>

#include <filesystem>

#include "CloudTestSupport.h"
#include "cloud/CloudPost.h"
#include "protocol/AnswerRules.h"
#include "testkit/PrivateHome.h"
#include "testkit/RawHttpServer.h"

namespace {

using Action = RawHttpServer::Action;
using Reply = RawHttpServer::Reply;

RawHttpServer::Handler Always(Reply reply) {
    return [reply](const RawHttpServer::Request&) { return reply; };
}

class ClientFailure : public ::testing::Test {
protected:
    CloudSession session{ShortLimits()};
    TempFolder dir;
};

TEST_F(ClientFailure, UrlsThatNameNoHttpHostFailBeforeAnyConnection) {
    const std::string refused[] = {
        "",
        "php/getRealAddress.php",
        "ftp://127.0.0.1/php/x.php",
        "file:///etc/passwd",
        "http://127.0.0.1:65536/php/x.php",
        "http://127.0.0.1:99999999/php/x.php",
        "http:///php/x.php",
    };
    for (const std::string& url : refused) {
        FormPostClient client(session);
        client.SetSessionOptions();
        EXPECT_THROW(client.BeginPostContext(url, CLOUD_REQUEST_FLAGS), FormPostError) << url;
    }
}

TEST_F(ClientFailure, AddressWithALineBreakFailsAtTheClient) {
    RawHttpServer server;
    EXPECT_THROW(SendForm(session, server.BaseUrl() + "\n/php/x.php", {}, false), FormPostError);
    EXPECT_THROW(SendForm(session, "http://localhost\r\n/php/x.php", {}, false), FormPostError);
    EXPECT_EQ(server.ConnectionCount(), 0);
}

TEST_F(ClientFailure, ALimitTheHttpLibraryRefusesFailsTheRequestBeforeItGoesOut) {
    // curl refuses a negative idle limit; a request that went out anyway would have none.
    RawHttpServer server;
    CloudSessionOptions options = ShortLimits();
    options.idleTimeout = std::chrono::seconds(-1);
    CloudSession odd(options);
    EXPECT_THROW(SendForm(odd, server.BaseUrl() + "/x", {}, false), FormPostError);
    EXPECT_EQ(server.ConnectionCount(), 0);
}

// With a proxy in the way that refuses, the cause names the proxy rather than the service.
TEST_F(ClientFailure, ARefusingProxyIsNamedInTheCause) {
    RawHttpServer server;
    const std::string proxy = "127.0.0.1:" + std::to_string(RawHttpServer::ClosedPort());
    const ScopedEnv via("http_proxy", "http://" + proxy);
    const ScopedEnv direct("no_proxy", "");
    const ScopedEnv directUpper("NO_PROXY", "");
    try {
        PostUrlEncodedForm(server.BaseUrl() + "/x", {}, session);
        ADD_FAILURE() << "the request went past a proxy that refuses";
    } catch (const FormPostError& error) {
        EXPECT_EQ(error.Cause(), "connection refused (proxy " + proxy + ")");
        EXPECT_EQ(error.Kind(), RequestFailure::Unreached);
    }
    EXPECT_EQ(server.ConnectionCount(), 0);
}

TEST_F(ClientFailure, RefusedResetAndStalledServersThrow) {
    const std::string refused = "http://127.0.0.1:" + std::to_string(RawHttpServer::ClosedPort());
    EXPECT_THROW(SendForm(session, refused + "/x", {}, false), FormPostError);

    for (Action action : {Action::Reset, Action::Close, Action::Stall}) {
        RawHttpServer server(Always(Reply{action, 200, "OK", {}}));
        EXPECT_THROW(SendForm(session, server.BaseUrl() + "/x", {{"a", "1", PARAM_TEXT}}, false),
                     FormPostError)
            << static_cast<int>(action);
        EXPECT_EQ(server.Requests().size(), 1u);
    }
}

TEST_F(ClientFailure, AStallInTheMiddleOfAnAnswerThrows) {
    // The head promises more body than ever comes; the idle limit ends the wait.
    Reply reply{Action::Respond, 200, "abc", {}};
    reply.declaredLength = 100;
    RawHttpServer server(Always(reply));
    EXPECT_THROW(SendForm(session, server.BaseUrl() + "/x", {}, false), FormPostError);
}

TEST_F(ClientFailure, AFileThatCannotBeOpenedSendsNothing) {
    RawHttpServer server;
    std::filesystem::create_directory(dir.Root() + "/folder.dcm");
    std::filesystem::create_symlink(dir.Root() + "/gone.dcm", dir.Root() + "/dangling.dcm");
    const std::string good = dir.WriteFile("good.dcm", "x");
    for (const char* name : {"missing.dcm", "folder.dcm", "dangling.dcm"}) {
        FormPostClient client(session);
        client.SetSessionOptions();
        client.AddParam("access_code", "Q1", PARAM_TEXT);
        client.AddParam("file", good, PARAM_FILE);
        client.AddParam("file", dir.Root() + "/" + name, PARAM_FILE);
        EXPECT_THROW(
            client.BeginUploadContext(server.BaseUrl() + "/php/uploadC.php", CLOUD_REQUEST_FLAGS),
            FormPostError)
            << name;
        EXPECT_THROW(client.ProceedContext(kUploadPieceSize), FormPostError) << name;
    }
    EXPECT_EQ(server.ConnectionCount(), 0);
}

TEST_F(ClientFailure, AFileThatShrinksWhileSentAbortsWithoutTheClosingBoundary) {
    RawHttpServer server;
    const std::string path = dir.WriteSparse("big.dcm", 64u * 1024 * 1024);
    server.SetBodyStartHook([&] { std::filesystem::resize_file(path, 1000); });
    EXPECT_THROW(SendForm(session, server.BaseUrl() + "/php/uploadC.php",
                          {{"file", path, PARAM_FILE}}, true),
                 FormPostError);
    ASSERT_TRUE(server.WaitForRequests(1));
    const auto r = server.Requests().front();
    EXPECT_FALSE(r.complete);
    EXPECT_LT(r.bodyBytes, std::stoull(r.Header("Content-Length")));
}

TEST_F(ClientFailure, StatusOutsideTwoHundredsComesBackWithItsAnswer) {
    for (int status : {201, 302, 403, 404, 500, 503}) {
        RawHttpServer server(Always(Reply{Action::Respond, status, "no such code", {}}));
        const auto sent = SendForm(session, server.BaseUrl() + "/x", {}, false);
        EXPECT_EQ(sent.status, status);
        EXPECT_EQ(sent.IsSuccess(), status == 201) << status;
        EXPECT_EQ(sent.text, "no such code");
    }
}

TEST_F(ClientFailure, ALongAnswerEndsTheRequestAtItsCap) {
    const std::string longAnswer(kMaxAnswerBytes * 3 + 5, 'z');
    RawHttpServer server(Always(Reply{Action::Respond, 200, longAnswer, {}}));
    const auto sent = SendForm(session, server.BaseUrl() + "/x", {}, false);
    EXPECT_EQ(sent.status, 200);
    EXPECT_EQ(sent.text, std::string(kMaxAnswerBytes, 'z'));
    // The rest was never read, so that connection cannot serve another request.
    SendForm(session, server.BaseUrl() + "/x", {}, false);
    EXPECT_EQ(server.ConnectionCount(), 2);

    // An answer that announces far more than it sends is not waited for past the cap: without
    // it this request would end in the idle limit's failure instead of an answer.
    Reply trickle{Action::Respond, 200, std::string(kMaxAnswerBytes + 1, 'y'), {}};
    trickle.declaredLength = 100LL * 1024 * 1024;
    RawHttpServer endless(Always(trickle));
    EXPECT_EQ(SendForm(session, endless.BaseUrl() + "/x", {}, false).text,
              std::string(kMaxAnswerBytes, 'y'));

    RawHttpServer nul(Always(Reply{Action::Respond, 200, std::string("code\0tail", 9), {}}));
    EXPECT_EQ(SendForm(session, nul.BaseUrl() + "/x", {}, false).text, "code");
}

TEST_F(ClientFailure, ReadContentHandsOutTheKeptBodyThenZero) {
    RawHttpServer server(Always(Reply{Action::Respond, 200, "abcdef", {}}));
    FormPostClient client(session);
    client.SetSessionOptions();
    client.BeginPostContext(server.BaseUrl() + "/x", CLOUD_REQUEST_FLAGS);
    const std::unique_ptr<FormPostResponse> response = client.ProceedContext(kFormPieceSize);
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(response->ReadAnswerText(), "abcdef");
    char buffer[8];
    EXPECT_EQ(response->ReadContent(buffer, sizeof buffer), 0u);  // already gathered
}

TEST_F(ClientFailure, HttpsInAnyCaseSpeaksTls) {
    RawHttpServer server;
    const std::string url = "HtTpS://127.0.0.1:" + std::to_string(server.Port()) + "/x";
    EXPECT_THROW(SendForm(session, url, {}, false), FormPostError);
    ASSERT_EQ(server.ConnectionCount(), 1);
    EXPECT_EQ(server.FirstBytes(0).substr(0, 1), "\x16");  // a TLS handshake record
}

TEST_F(ClientFailure, ClientIsUsedOnce) {
    RawHttpServer server;
    FormPostClient client(session);
    client.SetSessionOptions();
    EXPECT_THROW(client.ProceedContext(kFormPieceSize), FormPostError);
    client.BeginPostContext(server.BaseUrl() + "/x", CLOUD_REQUEST_FLAGS);
    EXPECT_THROW(client.BeginPostContext(server.BaseUrl() + "/x", CLOUD_REQUEST_FLAGS),
                 FormPostError);
    EXPECT_NE(client.ProceedContext(kFormPieceSize), nullptr);
    EXPECT_THROW(client.ProceedContext(kFormPieceSize), FormPostError);
}

TEST_F(ClientFailure, ProgressIsReportedAndWhatItThrowsComesOutUnchanged) {
    RawHttpServer server;
    const std::string path = dir.WriteSparse("f.dcm", 3u * 1024 * 1024);
    std::vector<std::uint64_t> seen;
    std::uint64_t total = 0;
    {
        FormPostClient client(session);
        client.SetSessionOptions();
        client.AddParam("file", path, PARAM_FILE);
        client.SetProgressHandler([&](std::uint64_t sent, std::uint64_t all) {
            seen.push_back(sent);
            total = all;
        });
        client.BeginUploadContext(server.BaseUrl() + "/x", CLOUD_REQUEST_FLAGS);
        while (!client.ProceedContext(kUploadPieceSize)) {
        }
    }
    ASSERT_GE(seen.size(), 3u);  // at most one piece of 1 MiB at a time
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.back(), total);
    EXPECT_EQ(std::to_string(total), server.Requests().front().Header("Content-Length"));

    struct Cancelled {};
    FormPostClient client(session);
    client.SetSessionOptions();
    client.AddParam("file", path, PARAM_FILE);
    client.SetProgressHandler([](std::uint64_t, std::uint64_t) { throw Cancelled{}; });
    client.BeginUploadContext(server.BaseUrl() + "/x", CLOUD_REQUEST_FLAGS);
    EXPECT_THROW(client.ProceedContext(kUploadPieceSize), Cancelled);
}

}  // namespace
