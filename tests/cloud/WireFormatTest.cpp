/*
 * Pins down byte for byte what SendForm puts on the wire. Each test posts one or more forms
 * through the fixture's session to a raw server that records the requests, then compares request
 * line, headers and body with text written out by hand. Expected lengths come from the expected
 * body where it is built in full, so a wrong body and a wrong length both show. Most file tests
 * write their content to the temporary folder first, since a file field carries a path and not the
 * bytes.
 */
#include <gtest/gtest.h>

#include <regex>

#include "CloudTestSupport.h"
#include "protocol/Multipart.h"
#include "testkit/RawHttpServer.h"

namespace {

using Names = std::vector<std::string>;

class WireFormat : public ::testing::Test {
protected:
    CloudSession session{ShortLimits()};
    // GoogleTest builds a new fixture for each test, so the recorded requests start empty and
    // OnlyRequest can insist on one.
    RawHttpServer server;
    TempFolder dir;

    // The count is checked with EXPECT because ASSERT cannot be used in a function that returns a
    // value. With no request it returns a default one, so the caller's comparisons fail instead of
    // front() reading an empty vector.
    RawHttpServer::Request OnlyRequest() {
        const auto requests = server.Requests();
        EXPECT_EQ(requests.size(), 1u);
        return requests.empty() ? RawHttpServer::Request{} : requests.front();
    }

    // Gives an empty string when the content type does not start with the multipart prefix. Two
    // such requests would compare equal and so fail the test that wants different boundaries.
    static std::string BoundaryOf(const RawHttpServer::Request& r) {
        const std::string prefix = "multipart/form-data; boundary=";
        const std::string type = r.Header("Content-Type");
        return type.rfind(prefix, 0) == 0 ? type.substr(prefix.size()) : std::string();
    }
};

TEST_F(WireFormat, UrlEncodedPostIsExact) {
    // The fields go in as UN, PS and are expected as PS, UN: the body does not keep the order of
    // the call. The values hold the characters that form encoding must change: a space becomes +,
    // and & = % + become %26 %3D %25 %2B.
    const auto sent =
        SendForm(session, server.BaseUrl() + "/php/remoteLogin.php",
                 {{"UN", "dr who", PARAM_TEXT}, {"PS", "p&ss=w%rd+", PARAM_TEXT}}, false);
    EXPECT_EQ(sent.text, "OK");
    EXPECT_EQ(sent.status, 200);

    const auto r = OnlyRequest();
    EXPECT_EQ(r.requestLine, "POST /php/remoteLogin.php HTTP/1.1");
    // Comparing the whole list also catches a header that was added, not just one that is absent.
    EXPECT_EQ(r.HeaderNames(), (Names{"accept", "cache-control", "content-length", "content-type",
                                      "host", "user-agent"}));
    EXPECT_EQ(r.Header("Accept"), "*/*");
    EXPECT_EQ(r.Header("Cache-Control"), "no-cache");
    EXPECT_EQ(r.Header("User-Agent"), "Cirrolift");
    EXPECT_EQ(r.Header("Host"), "127.0.0.1:" + std::to_string(server.Port()));
    EXPECT_EQ(r.Header("Content-Type"), "application/x-www-form-urlencoded");
    const std::string body = "PS=p%26ss%3Dw%25rd%2B&UN=dr+who";
    EXPECT_EQ(r.body, body);
    EXPECT_EQ(r.Header("Content-Length"), std::to_string(body.size()));
}

TEST_F(WireFormat, NoFieldsSendAnEmptyBody) {
    SendForm(session, server.BaseUrl() + "/php/getRealAddress.php", {}, false);
    const auto r = OnlyRequest();
    EXPECT_EQ(r.requestLine, "POST /php/getRealAddress.php HTTP/1.1");
    // A form without fields must still state its length.
    EXPECT_EQ(r.Header("Content-Length"), "0");
    EXPECT_TRUE(r.complete);
    EXPECT_EQ(r.body, "");
}

TEST_F(WireFormat, MultipartTextAndFileAreExact) {
    const std::string dicom = DicomLikeBytes();
    const std::string path = dir.WriteFile("image 1.dcm", dicom);
    SendForm(session, server.BaseUrl() + "/php/uploadC.php",
             {{"file", path, PARAM_FILE}, {"access_code", "Q123456789012", PARAM_TEXT}}, true);

    const auto r = OnlyRequest();
    EXPECT_EQ(r.requestLine, "POST /php/uploadC.php HTTP/1.1");
    EXPECT_EQ(r.HeaderNames(), (Names{"accept", "cache-control", "content-length", "content-type",
                                      "host", "user-agent"}));
    const std::string b = BoundaryOf(r);
    // The boundary itself starts with four dashes, so a delimiter line in the body starts with
    // six.
    EXPECT_TRUE(std::regex_match(b, std::regex("----DORVE-[0-9a-f]{32}-"))) << b;
    // The line break before each delimiter belongs to the delimiter, not to the content, so the
    // file's bytes must be followed by exactly one. The file name is the full path, its space
    // unchanged.
    const std::string expected = "--" + b +
                                 "\r\n"
                                 "Content-Disposition: form-data; name=\"access_code\"\r\n"
                                 "\r\n"
                                 "Q123456789012\r\n"
                                 "--" +
                                 b +
                                 "\r\n"
                                 "Content-Disposition: form-data; name=\"file\"; filename=\"" +
                                 path +
                                 "\"\r\n"
                                 "Content-Type: application/dicom\r\n"
                                 "\r\n" +
                                 dicom + "\r\n--" + b + "--\r\n";
    EXPECT_EQ(r.body, expected);
    EXPECT_EQ(r.Header("Content-Length"), std::to_string(expected.size()));
}

TEST_F(WireFormat, EveryClientMakesItsOwnBoundary) {
    const std::string path = dir.WriteFile("a.bin", "x");
    // Session, address and file stay the same, so a difference can only come from the boundary
    // being made anew per request.
    for (int i = 0; i < 2; ++i) {
        SendForm(session, server.BaseUrl() + "/u", {{"file", path, PARAM_FILE}}, true);
    }
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_NE(BoundaryOf(requests[0]), BoundaryOf(requests[1]));
}

TEST_F(WireFormat, LargeFileGoesWithLengthAndWithoutExpectOrChunks) {
    // 3145745 bytes: the odd 17 keep the size from being a multiple of any usual buffer, so the
    // last piece read is a short one.
    std::string big(3 * 1024 * 1024 + 17, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) {
        // The first bytes are 0, 16, 32, 49. All 256 values occur, NUL, CR and LF among them, so
        // content treated as text would not match.
        big[i] = static_cast<char>((i * 131) >> 3);
    }
    const std::string path = dir.WriteFile("big.bin", big);
    SendForm(session, server.BaseUrl() + "/u", {{"file", path, PARAM_FILE}}, true);

    const auto r = OnlyRequest();
    // With Expect the client would hold the body back for an interim answer; with chunks there
    // would be no Content-Length to compare below.
    EXPECT_FALSE(r.HasHeader("Expect"));
    EXPECT_FALSE(r.HasHeader("Transfer-Encoding"));
    EXPECT_TRUE(r.complete);
    EXPECT_EQ(std::to_string(r.bodyBytes), r.Header("Content-Length"));
    EXPECT_NE(r.body.find("\r\n\r\n" + big + "\r\n--"), std::string::npos);
}

TEST_F(WireFormat, QuotesAndLineBreaksInNamesAreEscaped) {
    const std::string path = dir.WriteFile("x\".dcm", "abc");
    // Left as they are, the quote would end the name early and the line break would start a new
    // header line in the part.
    SendForm(session, server.BaseUrl() + "/u", {{"fi\"le\r\nX-Injected: 1", path, PARAM_FILE}},
             true);
    const auto r = OnlyRequest();
    EXPECT_NE(r.body.find("name=\"fi%22le%0D%0AX-Injected: 1\"; filename=\"" + dir.Root() +
                          "/x%22.dcm\"\r\n"),
              std::string::npos)
        << r.body;
}

TEST_F(WireFormat, FilePartTypeComesFromItsContent) {
    // Several names contradict their content on purpose: image.bin holds DICOM and notes.dcm plain
    // text, so a type taken from the extension fails. Strings built with an explicit length keep
    // their NUL bytes, at which a plain literal would be cut.
    const struct {
        const char* name;
        std::string bytes;
        const char* type;
    } cases[] = {
        {"empty.dcm", "", "application/octet-stream"},
        {"image.bin", DicomLikeBytes(), "application/dicom"},
        {"notes.dcm", "plain words in a line\n", "text/plain"},
        {"noise.dat", std::string("\x01\xfe\x00\x93\x17\x88\x00\x05\xaa", 9),
         "application/octet-stream"},
        // The common image and document types keep the names libmagic's database gives them.
        {"scan.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "image/png"},
        {"photo.jpg", std::string("\xFF\xD8\xFF\xE0\0\x10JFIF\0", 11), "image/jpeg"},
        {"anim.gif", "GIF89a\x04\x00\x04\x00", "image/gif"},
        {"page.tif", std::string("II*\0\x08\0\0\0", 8), "image/tiff"},
        {"page2.tif", std::string("MM\0*\0\0\0\x08", 8), "image/tiff"},
        {"report.pdf", "%PDF-1.4\n1 0 obj\n", "application/pdf"},
        {"print.ps", "%!PS-Adobe-3.0\n", "application/postscript"},
        {"bundle.zip", std::string("PK\x03\x04\x14\0\0\0", 8), "application/zip"},
        {"notes.gz", std::string("\x1F\x8B\x08\0\0\0\0\0", 8), "application/gzip"},
        {"icon.bmp", std::string("BM\x46\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0", 18), "image/bmp"},
        {"letter.txt", "BM is how the memo starts\n", "text/plain"},
        {"data.json", "{\"a\": 1}\n", "application/json"},
        {"table.csv", "a,b,c\n1,2,3\n4,5,6\n", "text/csv"},
    };
    for (const auto& c : cases) {
        const std::string path = dir.WriteFile(c.name, c.bytes);
        SendForm(session, server.BaseUrl() + "/u", {{"file", path, PARAM_FILE}}, true);
    }
    const auto requests = server.Requests();
    // The uploads go one after another, so request i belongs to case i; the fatal check keeps both
    // indexes in range.
    ASSERT_EQ(requests.size(), std::size(cases));
    for (std::size_t i = 0; i < requests.size(); ++i) {
        // The searched text runs from the type through the blank line to the end of the content,
        // so it also proves that the bytes arrived unchanged. For the empty file only the line
        // breaks remain.
        EXPECT_NE(requests[i].body.find(std::string("\r\nContent-Type: ") + cases[i].type +
                                        "\r\n\r\n" + cases[i].bytes + "\r\n"),
                  std::string::npos)
            << cases[i].name;
    }
}

}  // namespace
