/*
 * Drives a real service process over HTTP and checks what uploads and file registrations leave
 * behind. Each test has its own ServiceProcess and data folder, so stored files can be counted
 * from zero. A test takes an access code from the service, sends requests with it, then compares
 * the answers with the state on disk: "files" holds finished uploads, "incoming" the ones still
 * being received. The /files page shows what the service lists for that code.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "testkit/ServiceProcess.h"
#include "testkit/ServiceRequests.h"

namespace fs = std::filesystem;

namespace {

// Looks at one level only, in no particular order, so callers compare counts or check every file.
// A missing folder throws and fails the test.
std::vector<fs::path> FilesIn(const fs::path& dir) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(dir)) {
        files.push_back(entry.path());
    }
    return files;
}

std::string ReadWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Bytes that nearly make the body's own delimiter, a NUL and every byte value.
std::string AwkwardContent(size_t size) {
    // Changing the last character gives a delimiter that matches up to its final byte, so a parser
    // that stops comparing early would end the file here.
    std::string nearBoundary = kTestBoundary;
    nearBoundary.back() = 'x';
    std::string content = "\r\n--" + nearBoundary + "--\r\n" + '\0';
    // 7 and 256 share no factor, so 256 steps in a row give each byte value once: 0, 7, 14, ...
    // 252, then 3 for i = 37.
    for (size_t i = 0; content.size() < size; ++i) {
        content += static_cast<char>(i * 7 % 256);
    }
    // The cut matters only for a size below the length of the lead-in, where the loop adds
    // nothing.
    return content.substr(0, size);
}

// The service takes no accounts and an upload limit of 64K, which is 65536 bytes in the answers
// below. An ASSERT that fails in SetUp skips the test body, so tests can rely on a running service
// and a non-empty code.
class UploadTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(service.Running()) << service.Error();
        code = NewVcdCode(service.Port());
        ASSERT_FALSE(code.empty());
    }
    fs::path Stored() const { return fs::path(service.DataDir()) / "files"; }
    fs::path Incoming() const { return fs::path(service.DataDir()) / "incoming"; }

    ServiceProcess service{{}, {"--max-upload", "64K"}};
    std::string code;
};

TEST_F(UploadTest, StoresTheBytesUnderANameOfItsOwn) {
    const std::string content = AwkwardContent(40000);
    RawAnswer answer = Upload(service.Port(), code, "..\\../../escape.dcm", content);
    ASSERT_EQ(answer.status, 200) << answer.body;
    auto files = FilesIn(Stored());
    ASSERT_EQ(files.size(), 1u);
    // The stored name may hold lower-case hex digits only, so no separator, dot or other piece of
    // the sent name can reach the file system.
    EXPECT_EQ(files[0].filename().string().find_first_not_of("0123456789abcdef"), std::string::npos)
        << files[0];
    // Compared as a bool, so that a mismatch does not print 40000 binary bytes.
    EXPECT_TRUE(ReadWhole(files[0]) == content) << "stored bytes differ from the sent ones";
    EXPECT_FALSE(fs::exists(fs::path(service.DataDir()).parent_path() / "escape.dcm"));
    EXPECT_TRUE(FilesIn(Incoming()).empty());
}

TEST_F(UploadTest, TakesAFileOfExactlyTheLimitAndRefusesOneByteMore) {
    // The limit counts the file's bytes, not the whole request: 65536 bytes pass although the
    // multipart framing makes the body longer.
    EXPECT_EQ(Upload(service.Port(), code, "fits.dcm", std::string(65536, 'f')).status, 200);
    RawAnswer over = Upload(service.Port(), code, "over.dcm", std::string(65537, 'o'));
    EXPECT_EQ(over.status, 413);
    EXPECT_EQ(over.body, "File too large: the limit is 65536 bytes");
    ASSERT_EQ(FilesIn(Stored()).size(), 1u);
    // The size tells which of the two uploads is the one stored.
    EXPECT_EQ(fs::file_size(FilesIn(Stored())[0]), 65536u);
    EXPECT_TRUE(FilesIn(Incoming()).empty());
}

TEST_F(UploadTest, RefusesABodyDeclaredFarBeyondTheLimitWithoutStoringIt) {
    std::string body = UploadBody(code, "huge.dcm", std::string(300000, 'h'));
    RawAnswer answer = RawExchange(service.Port(), UploadHead(body.size()) + body);
    EXPECT_EQ(answer.status, 413);
    EXPECT_EQ(answer.body, "File too large: the limit is 65536 bytes");
    EXPECT_TRUE(FilesIn(Stored()).empty());
}

TEST_F(UploadTest, RefusesMalformedUploadsAndStoresNothing) {
    const std::string part =
        FilePartHead(kTestBoundary, field::kFile, "a.dcm", "x/y") + "abc" + kPartEnd;
    // The parts are put together by hand so that a case can leave one out, repeat one or drop the
    // closing delimiter.
    const std::string codePart = TextPartHead(kTestBoundary, field::kAccessCode) + code + kPartEnd;
    const std::string closing = MultipartClosing(kTestBoundary);
    struct Case {
        const char* label;
        std::string body;
        int status;
        const char* answer;
    };
    // A code that is missing gives 400, one that is present but not known gives 404. The last case
    // starts with a valid code, so a lookup by prefix or one that runs the text as a query would
    // wrongly accept it.
    const std::vector<Case> cases = {
        {"unknown code", UploadBody("Q000000000000", "a.dcm", "abc"), 404, "Unknown access code"},
        {"code of other case", UploadBody("q" + code.substr(1), "a.dcm", "abc"), 404,
         "Unknown access code"},
        {"no code", part + closing, 400, "Field access_code is required"},
        {"no file", codePart + closing, 400, "Field file is required"},
        {"two files", codePart + part + part + closing, 400, "Only one file part per request"},
        {"no closing delimiter", codePart + part, 400, "Incomplete or malformed request body"},
        {"sql in the code", UploadBody(code + "' OR '1'='1", "a.dcm", "abc"), 404,
         "Unknown access code"},
    };
    for (const auto& c : cases) {
        // The declared length is the real length of each body. The case without a closing
        // delimiter therefore arrives complete and is refused for its form, not for missing bytes.
        RawAnswer answer = RawExchange(service.Port(), UploadHead(c.body.size()) + c.body);
        EXPECT_EQ(answer.status, c.status) << c.label;
        EXPECT_EQ(answer.body, c.answer) << c.label;
    }
    RawAnswer form = PostForm(service.Port(), endpoint::kUploadC, {{field::kAccessCode, code}});
    EXPECT_EQ(form.status, 415);
    // Checked once after all requests: a file left by any of them shows up here.
    EXPECT_TRUE(FilesIn(Stored()).empty());
    EXPECT_TRUE(FilesIn(Incoming()).empty());
}

// A network may split a body anywhere, also inside its first delimiter; the service stores the
// same file whatever the split.
TEST_F(UploadTest, TakesABodySplitAnywhere) {
    const std::string content = AwkwardContent(3000);
    const std::string body = UploadBody(code, "split.dcm", content);
    const std::string head = UploadHead(body.size());
    std::vector<size_t> cuts;
    // Cuts at 1, 4, 7, ... 199 fall in the first delimiter and the headers after it. With the cut
    // added below that makes 68 uploads.
    for (size_t cut = 1; cut < 200; cut += 3) {
        cuts.push_back(cut);
    }
    // Leaves a single byte for the second piece, so the end of the closing delimiter is split too.
    cuts.push_back(body.size() - 1);
    for (const size_t cut : cuts) {
        const RawAnswer answer =
            RawExchangeInPieces(service.Port(), {head + body.substr(0, cut), body.substr(cut)});
        EXPECT_EQ(answer.status, 200) << "cut at " << cut << ": " << answer.body;
    }
    const auto files = FilesIn(Stored());
    // Equal names and equal content are not merged: each accepted upload gives a file of its own.
    EXPECT_EQ(files.size(), cuts.size());
    for (const fs::path& file : files) {
        EXPECT_EQ(ReadWhole(file), content) << file;
    }
}

TEST_F(UploadTest, DropsABodyShorterThanItsContentLength) {
    std::string body = UploadBody(code, "cut.dcm", std::string(30000, 'c'));
    // The head promises the full body but only half is sent; closing the sending side then tells
    // the service that no more will come.
    std::string request = UploadHead(body.size()) + body.substr(0, body.size() / 2);
    RawExchange(service.Port(), request, /*halfClose=*/true);
    // The service notices the end of the stream at once; give it a bounded moment to tidy up.
    for (int i = 0; i < 200 && !FilesIn(Incoming()).empty(); ++i) {
        // At most 200 rounds of 10 ms, about two seconds; the loop ends as soon as the folder is
        // empty.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(FilesIn(Incoming()).empty());
    EXPECT_TRUE(FilesIn(Stored()).empty());
    RawAnswer page = GetPage(service.Port(), "/files?code=" + code);
    EXPECT_EQ(page.body.find("cut.dcm"), std::string::npos);
    EXPECT_EQ(Upload(service.Port(), code, "whole.dcm", "w").status, 200) << "still serving";
}

TEST_F(UploadTest, UploadsAndRegistrationsSurviveARestart) {
    // An upload and a registration without file content are separate requests, and both must come
    // back from the data folder.
    ASSERT_EQ(Upload(service.Port(), code, "kept.dcm", "k").status, 200);
    ASSERT_EQ(PostForm(service.Port(), endpoint::kAddFileSL,
                       {{field::kAccessCode, code}, {field::kFile, "kept"}})
                  .status,
              200);
    ASSERT_TRUE(service.Restart()) << service.Error();
    // Restart() listens on a new port, so Port() has to be asked again here; a port saved earlier
    // would be stale.
    RawAnswer page = GetPage(service.Port(), "/files?code=" + code);
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.body.find("<td>kept.dcm</td>"), std::string::npos);
    // The cell tags are needed: a bare "kept" would also match "kept.dcm".
    EXPECT_NE(page.body.find("<td>kept</td>"), std::string::npos);
}

TEST(RegistrationTest, RecordsTheFieldsAndRefusesUnknownCodes) {
    ServiceProcess service;
    ASSERT_TRUE(service.Running()) << service.Error();
    std::string code = NewVcdCode(service.Port());
    std::vector<FormField> fields = {{field::kAccessCode, code},  {field::kExpire, "-1"},
                                     {field::kStudyUid, "1.2.3"}, {field::kSeriesUid, "1.2.3.4"},
                                     {field::kSeriesNo, "7"},     {field::kPatientId, "P-1"},
                                     {field::kFile, "IM0001"}};
    RawAnswer ok = PostForm(service.Port(), endpoint::kAddFileSL, fields);
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(ok.body, "OK");
    RawAnswer page = GetPage(service.Port(), "/files?code=" + code);
    // Searching for the cells as one string proves that the values stand in one row and in this
    // column order, which differs from the order of the form fields.
    EXPECT_NE(page.body.find("<td>IM0001</td><td>-1</td><td>1.2.3</td><td>1.2.3.4</td><td>7</td>"
                             "<td>P-1</td>"),
              std::string::npos)
        << page.body;

    // Entry 0 is the access code. The other fields stay valid, so the 404 can come only from the
    // code.
    fields[0].value = "Q999999999999";
    EXPECT_EQ(PostForm(service.Port(), endpoint::kAddFileSL, fields).status, 404);
    RawAnswer noFile = PostForm(service.Port(), endpoint::kAddFileSL, {{field::kAccessCode, code}});
    EXPECT_EQ(noFile.status, 400);
    EXPECT_EQ(noFile.body, "Fields access_code and file are required");
}

TEST(FaultOptionTest, FailsOnlyTheChosenUploadRequest) {
    ServiceProcess service({}, {"--fail-upload-nth", "2"});
    ASSERT_TRUE(service.Running()) << service.Error();
    std::string code = NewVcdCode(service.Port());
    std::vector<int> statuses;
    for (const char* name : {"one.dcm", "two.dcm", "three.dcm"}) {
        statuses.push_back(Upload(service.Port(), code, name, std::string(5000, 'z')).status);
    }
    // The third upload succeeds, so the fault hits one request and does not stay switched on.
    EXPECT_EQ(statuses, (std::vector<int>{200, 500, 200}));
    EXPECT_EQ(FilesIn(fs::path(service.DataDir()) / "files").size(), 2u);
    RawAnswer page = GetPage(service.Port(), "/files?code=" + code);
    EXPECT_EQ(page.body.find("two.dcm"), std::string::npos);
}

}  // namespace
