// Every endpoint of the service through the program's own client, as the login, the access-code
// requests and the upload worker make them.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "cloud/AccessCode.h"
#include "cloud/CloudPost.h"
#include "cloud/LoginRequest.h"
#include "cloud/ServiceAddress.h"
#include "protocol/Endpoints.h"
#include "testkit/ServiceProcess.h"
#include "testkit/ServiceRequests.h"

namespace fs = std::filesystem;

namespace {

// Reads in binary so that the bytes compare exactly. A file that cannot be opened gives an empty
// string, just as an empty file does.
std::string ReadWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Gives each test a fresh service, a fresh client session and a folder for the files it uploads.
class ClientEndpointsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here keeps the test body from running against a service that did not
        // start.
        ASSERT_TRUE(service.Running()) << service.Error();
        // Lies beside the "files" folder that StoredFiles lists, so the client's own files are
        // never counted as stored ones.
        files = fs::path(service.DataDir()) / "client-files";
        fs::create_directories(files);
    }

    std::string Url(const char* endpoint) const {
        return BuildEndpointUrl(service.BaseUrl(), endpoint);
    }
    std::string WriteFile(const std::string& name, const std::string& bytes) const {
        fs::path path = files / name;
        // The temporary stream is closed at the end of this statement, so the bytes are on disk
        // before the path is returned. An existing file of that name is overwritten.
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }
    PostAnswer UploadFile(const std::string& code, const std::string& path) {
        return PostMultipartForm(
            Url(endpoint::kUploadC),
            {{field::kAccessCode, code, PARAM_TEXT}, {field::kFile, path, PARAM_FILE}}, session);
    }
    // The iterator throws if "files" does not exist, so the service must have made the folder even
    // when nothing was uploaded. The order of the entries is unspecified: take one by index only
    // when there is a single file.
    std::vector<fs::path> StoredFiles() const {
        std::vector<fs::path> stored;
        for (const auto& entry : fs::directory_iterator(fs::path(service.DataDir()) / "files")) {
            stored.push_back(entry.path());
        }
        return stored;
    }

    // 256K is 262144 bytes, the number the refusal text must name. The space in the password has
    // to survive the form encoding; the refusal test's wrong password differs only by that space.
    ServiceProcess service{ServiceProcess::Accounts{{"alice", "wonder land"}},
                           {"--max-upload", "256K"}};
    // Shared by all requests of a test, so a login made through it counts for the access code
    // requests that follow.
    CloudSession session;
    fs::path files;
};

TEST_F(ClientEndpointsTest, LoginAccessCodesUploadAndRegistration) {
    const std::string real = GetRealAddress(service.BaseUrl(), session);
    ASSERT_EQ(real, service.BaseUrl());
    EXPECT_EQ(GetRealAddress(service.BaseUrl() + "/", session), real);

    // Must come before the login: the same call returns a code once the session is logged in. An
    // empty string is how the client reports that it got none.
    EXPECT_EQ(RequestAccessCode(real, "alice", session), "") << "not logged in yet";
    LoginAnswer login = SendLoginRequest(real, "alice", "wonder land", session);
    ASSERT_EQ(login.reply, LoginReply::Accepted) << login.text;
    const std::string accountCode = RequestAccessCode(real, "alice", session);
    EXPECT_EQ(accountCode.size(), 13u) << accountCode;
    EXPECT_EQ(RequestAccessCode(real, "alice", session), accountCode);
    // An empty user name asks for a code that belongs to no account; the other tests get one this
    // way without any login.
    const std::string vcdCode = RequestAccessCode(real, "", session);
    EXPECT_EQ(vcdCode.size(), 13u) << vcdCode;
    EXPECT_NE(vcdCode, accountCode);

    // 128 + 4 + 200000 = 200132 bytes, which stays below the limit of 262144.
    const std::string bytes = std::string(128, '\0') + "DICM" + std::string(200000, '\x5a');
    const std::string path = WriteFile("IM0001.dcm", bytes);
    PostAnswer upload = UploadFile(vcdCode, path);
    EXPECT_EQ(upload.status, 200);
    EXPECT_EQ(upload.text, "OK");
    ASSERT_EQ(StoredFiles().size(), 1u);
    // Comparing inside EXPECT_TRUE keeps a failure from printing both 200 KB strings.
    EXPECT_TRUE(ReadWhole(StoredFiles()[0]) == bytes) << "stored bytes differ";

    PostAnswer registration = PostUrlEncodedForm(Url(endpoint::kAddFileSL),
                                                 {{field::kAccessCode, vcdCode},
                                                  {field::kExpire, "-1"},
                                                  {field::kStudyUid, ""},
                                                  {field::kSeriesUid, ""},
                                                  {field::kSeriesNo, ""},
                                                  {field::kPatientId, ""},
                                                  {field::kFile, "IM0001"}},
                                                 session);
    EXPECT_EQ(registration.status, 200);
    EXPECT_EQ(registration.text, "OK");

    RawAnswer page = GetPage(service.Port(), "/files?code=" + vcdCode);
    // The upload is listed under the full path the client sent, and the registration under the
    // name and expiry from its own form.
    EXPECT_NE(page.body.find("<td>" + path + "</td>"), std::string::npos) << page.body;
    EXPECT_NE(page.body.find("<td>IM0001</td><td>-1</td>"), std::string::npos) << page.body;
    // Files are listed per code: neither the upload nor the registration may show under the
    // account's code.
    EXPECT_EQ(GetPage(service.Port(), "/files?code=" + accountCode).body.find("IM0001"),
              std::string::npos);

    // The account's code takes uploads the same way.
    const std::string other = WriteFile("IM0002.dcm", "account bytes");
    EXPECT_EQ(UploadFile(accountCode, other).text, "OK");
    EXPECT_NE(GetPage(service.Port(), "/files?code=" + accountCode).body.find(other),
              std::string::npos);
}

TEST_F(ClientEndpointsTest, RefusalsReachTheClientAsStatusAndText) {
    const std::string real = service.BaseUrl();
    LoginAnswer wrong = SendLoginRequest(real, "alice", "wonderland", session);
    EXPECT_EQ(wrong.reply, LoginReply::Refused);
    EXPECT_EQ(wrong.status, 403);
    EXPECT_EQ(wrong.text, "Wrong user name or password");

    const std::string code = RequestAccessCode(real, "", session);
    ASSERT_FALSE(code.empty());
    const std::string small = WriteFile("small.dcm", "small");
    // This code has the right shape, Q and twelve digits, so the 404 is about a code never given
    // out and not about its form.
    PostAnswer unknown = UploadFile("Q123456789012", small);
    EXPECT_EQ(unknown.status, 404);
    EXPECT_EQ(unknown.text, "Unknown access code");

    // Just over the limit, and far beyond it (where the service skips the body unread): either
    // way the client gets the refusal, not a broken connection.
    for (size_t size : {256u * 1024 + 1, 3u * 1024 * 1024}) {
        // The sizes are 262145 bytes, one more than the limit, and 3145728 bytes, twelve times the
        // limit. Both rounds rewrite the same client file.
        PostAnswer big = UploadFile(code, WriteFile("big.dcm", std::string(size, 'b')));
        EXPECT_EQ(big.status, 413) << size;
        EXPECT_EQ(big.text, "File too large: the limit is 262144 bytes") << size;
    }
    // A refused upload must leave nothing behind among the stored files.
    EXPECT_TRUE(StoredFiles().empty());
    EXPECT_EQ(UploadFile(code, small).status, 200) << "the service still serves";
}

// The same file goes up three times under the same code, so only the position of the upload can
// explain a different status. The third must succeed again: the fault hits the second upload and
// does not last.
TEST(ClientFaultOptionTest, TheSecondOfThreeUploadsFails) {
    ServiceProcess service({}, {"--fail-upload-nth", "2"});
    ASSERT_TRUE(service.Running()) << service.Error();
    CloudSession session;
    const std::string code = RequestAccessCode(service.BaseUrl(), "", session);
    fs::path file = fs::path(service.DataDir()) / "one.dcm";
    std::ofstream(file, std::ios::binary) << "bytes";
    std::vector<long> statuses;
    for (int i = 0; i < 3; ++i) {
        statuses.push_back(
            PostMultipartForm(
                BuildEndpointUrl(service.BaseUrl(), endpoint::kUploadC),
                {{field::kAccessCode, code, PARAM_TEXT}, {field::kFile, file.string(), PARAM_FILE}},
                session)
                .status);
    }
    EXPECT_EQ(statuses, (std::vector<long>{200, 500, 200}));
}

}  // namespace
