// How the service treats connections: clients that hold sockets open without sending, and the
// end of a connection after an answer that refuses a request mid-body.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "testkit/RawHttpClient.h"
#include "testkit/ServiceProcess.h"
#include "testkit/ServiceRequests.h"

namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

bool AllPrintable(const std::string& line) {
    for (unsigned char c : line) {
        if (c < 0x20 || c > 0x7e) {
            return false;
        }
    }
    return true;
}

int CountOf(const std::string& text, const std::string& what) {
    int count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++count;
    }
    return count;
}

TEST(ConnectionTest, SixtyFourSilentClientsLeaveOthersAnswered) {
    struct Case {
        const char* what;
        std::string sent;  // what each of the crowd sends before it falls silent
    };
    const Case cases[] = {
        {"idle", ""},
        {"half a head", "POST /php/getRealAddress.php HTTP/1.1\r\nHost: 127.0.0.1\r\n"},
    };
    for (const Case& c : cases) {
        // A service of its own for each crowd: connections the last crowd closed count against
        // the address until the service has noticed.
        ServiceProcess service;
        ASSERT_TRUE(service.Running()) << service.Error();
        std::vector<std::unique_ptr<RawConnection>> crowd;
        for (int i = 0; i < 64; ++i) {
            crowd.push_back(std::make_unique<RawConnection>(service.Port()));
            ASSERT_TRUE(crowd.back()->Connected()) << c.what;
            ASSERT_TRUE(crowd.back()->Send(c.sent)) << c.what;
        }
        // The crowd's own time-outs are 5 seconds and more; an answer within this bound comes
        // past them, not after them. The bound only keeps a regression from hanging the test.
        const RawAnswer answer = RawExchange(
            service.Port(), PostHead(endpoint::kGetRealAddress, kUrlEncodedContentType, 0), false,
            std::chrono::seconds(4));
        EXPECT_EQ(answer.status, 200) << c.what;
        EXPECT_EQ(answer.body, service.BaseUrl()) << c.what;
    }
}

// A client that declares a huge body hears the refusal at once; whatever it sends after is
// neither read as a request nor written to the log, and the connection ends in order (a reset
// could destroy the answer before the client reads it).
TEST(ConnectionTest, AnEarlyRefusalEndsTheConnectionWithoutParsingTheRest) {
    ServiceProcess service;
    ASSERT_TRUE(service.Running()) << service.Error();
    struct Case {
        const char* what;
        std::string head;
        int status;
    };
    const std::string kept = "Host: 127.0.0.1\r\nConnection: keep-alive\r\n";
    const Case cases[] = {
        {"upload declared at 10 GB",
         "POST /" + std::string(endpoint::kUploadC) + " HTTP/1.1\r\n" + kept + "Content-Type: " +
             MultipartContentType(kTestBoundary) + "\r\nContent-Length: 10737418240\r\n\r\n",
         413},
        {"form declared at 1 MB",
         "POST /" + std::string(endpoint::kGetRealAddress) + " HTTP/1.1\r\n" + kept +
             "Content-Type: " + kUrlEncodedContentType + "\r\nContent-Length: 1048576\r\n\r\n",
         413},
    };
    std::string junk = std::string("\x00\xff\x1b[2J\x07", 7) + "GET /junk HTTP/1.1\r\n\r\n";
    while (junk.size() < 256 * 1024) {
        junk += junk;
    }
    for (const Case& c : cases) {
        RawConnection conn(service.Port());
        ASSERT_TRUE(conn.Connected()) << c.what;
        conn.Send(c.head + junk);
        bool cleanEnd = false;
        const std::string answers = conn.ReadToEnd(std::chrono::seconds(15), cleanEnd);
        EXPECT_EQ(answers.compare(0, 13, "HTTP/1.1 " + std::to_string(c.status) + " "), 0)
            << c.what << ": " << answers.substr(0, 200);
        EXPECT_EQ(CountOf(answers, "HTTP/1.1 "), 1) << c.what << ": " << answers;
        EXPECT_TRUE(cleanEnd) << c.what;
    }
    RawExchange(service.Port(), "G\x1b]0;owned\x07T /\x7f\xc3\xa9 HTTP/1.1\r\n\r\n");
    EXPECT_EQ(Login(service.Port(), "nobody", "x").status, 403) << "the service still serves";

    // A line is written once its answer is sent: stopping the service waits for the last one.
    ASSERT_EQ(service.Stop(), 0);
    const std::vector<std::string> log = Lines(service.Log());
    ASSERT_EQ(log.size(), 4u) << service.Log();
    for (const std::string& line : log) {
        EXPECT_TRUE(AllPrintable(line)) << line;
        EXPECT_EQ(line.find("junk"), std::string::npos) << line;
        EXPECT_NE(line.find(" 127.0.0.1:"), std::string::npos) << line;
    }
    EXPECT_NE(log[0].find("\"POST /php/uploadC.php\" 413 in="), std::string::npos) << log[0];
    EXPECT_NE(log[2].find("\\x1b]0;owned\\x07"), std::string::npos) << log[2];
}

// One client address may hold only its share of the connections: the rest stay for others.
TEST(ConnectionTest, OneAddressHoldsNoMoreThanItsShare) {
    ServiceProcess service({}, {"--max-connections-per-address", "8"});
    ASSERT_TRUE(service.Running()) << service.Error();
    std::vector<std::unique_ptr<RawConnection>> held;
    for (int i = 0; i < 8; ++i) {
        held.push_back(std::make_unique<RawConnection>(service.Port(), "127.0.0.2"));
        ASSERT_TRUE(held.back()->Connected());
    }
    // Connections are taken in the order they arrive: once a later one is answered, the eight
    // before it are in.
    EXPECT_EQ(PostForm(service.Port(), endpoint::kGetRealAddress, {}).status, 200);
    RawConnection extra(service.Port(), "127.0.0.2");
    ASSERT_TRUE(extra.Connected());
    extra.Send(PostHead(endpoint::kGetRealAddress, kUrlEncodedContentType, 0));
    bool cleanEnd = false;
    EXPECT_EQ(extra.ReadToEnd(std::chrono::seconds(15), cleanEnd), "")
        << "the ninth is turned away";
    EXPECT_EQ(PostForm(service.Port(), endpoint::kGetRealAddress, {}).status, 200)
        << "other addresses are still served";
}

TEST(ConnectionTest, HeadsBeyondTheLimitsAreRefusedWith431) {
    ServiceProcess service;
    ASSERT_TRUE(service.Running()) << service.Error();
    std::string manyLines;
    for (int i = 0; i < 200; ++i) {
        manyLines += "X-Line-" + std::to_string(i) + ": v\r\n";
    }
    struct Case {
        const char* what;
        std::string extraHeaders;
    };
    const Case cases[] = {
        {"200 header lines", manyLines},
        {"one header of 100 KB", "X-Big: " + std::string(100 * 1024, 'b') + "\r\n"},
        {"a thousand empty-valued headers",
         [] {
             std::string lines;
             for (int i = 0; i < 1000; ++i) {
                 lines += "A:\r\n";
             }
             return lines;
         }()},
    };
    const std::string head = PostHead(endpoint::kGetRealAddress, kUrlEncodedContentType, 0);
    for (const Case& c : cases) {
        const std::string request = head.substr(0, head.size() - 2) + c.extraHeaders + "\r\n";
        const RawAnswer answer = RawExchange(service.Port(), request);
        EXPECT_EQ(answer.status, 431) << c.what << ": " << answer.head;
    }
    EXPECT_EQ(PostForm(service.Port(), endpoint::kGetRealAddress, {}).status, 200);
}

// Requests the HTTP library refuses by itself, before the service sees their heads, are logged
// once each like the others: the client, the target as sent (escaped), the status.
TEST(ConnectionTest, HeadsTheLibraryRefusesAreLoggedOnceEach) {
    ServiceProcess service;
    ASSERT_TRUE(service.Running()) << service.Error();
    struct Case {
        const char* what;
        std::string target;
        std::string extraHeaders;
        int status;
        const char* logged;
    };
    const Case cases[] = {
        {"one header of 100 KB", "/php/getRealAddress.php?big",
         "X-Big: " + std::string(100 * 1024, 'b') + "\r\n", 431,
         "\"- /php/getRealAddress.php?big\" 431 "},
        {"a header line without a colon", "/php/remoteLogin.php?\x1b[2J", "No colon here\r\n", 400,
         "\"- /php/remoteLogin.php?\\x1b[2J\" 400 "},
    };
    for (const Case& c : cases) {
        const std::string request = "POST " + c.target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
                                    c.extraHeaders + "Content-Length: 0\r\n\r\n";
        EXPECT_EQ(RawExchange(service.Port(), request).status, c.status) << c.what;
    }
    ASSERT_EQ(service.Stop(), 0);
    const std::string log = service.Log();
    for (const Case& c : cases) {
        EXPECT_EQ(CountOf(log, c.logged), 1) << c.what << ": " << log;
    }
    for (const std::string& line : Lines(log)) {
        EXPECT_TRUE(AllPrintable(line)) << line;
        EXPECT_NE(line.find(" 127.0.0.1:"), std::string::npos) << line;
    }
}

// A stop does not wait for clients that hold connections idle or send a body slowly: they
// cannot keep the service from ending.
TEST(ConnectionTest, StopsWhileClientsHoldConnectionsAndSendSlowly) {
    ServiceProcess service;
    ASSERT_TRUE(service.Running()) << service.Error();
    const std::string code = NewVcdCode(service.Port());
    ASSERT_FALSE(code.empty());
    const std::string body = UploadBody(code, "slow.dcm", std::string(100000, 's'));
    std::vector<std::unique_ptr<RawConnection>> crowd;
    for (int i = 0; i < 40; ++i) {
        crowd.push_back(std::make_unique<RawConnection>(service.Port()));
        ASSERT_TRUE(crowd.back()->Connected());
        if (i % 4 == 0) {
            crowd.back()->Send(UploadHead(body.size()) + body.substr(0, 1000));
        }
    }
    EXPECT_EQ(PostForm(service.Port(), endpoint::kGetRealAddress, {}).status, 200);
    EXPECT_EQ(service.Stop(), 0);
}

}  // namespace
