#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "testkit/ChildProcess.h"
#include "testkit/DicomFiles.h"
#include "testkit/ProgramOutput.h"
#include "testkit/RawHttpClient.h"
#include "testkit/ServiceProcess.h"
#include "testkit/TempFolder.h"
#include "testkit/TestCertificates.h"
#include "testkit/WineProgram.h"

#ifndef CIRROLIFT_WINDOWS_UPLOADER
#error "the build names cirrolift-upload.exe"
#endif

// cirrolift-upload.exe run by wine against the Linux cirrolift-service on 127.0.0.1. The wine
// prefix is the one the environment names (scripts/test-windows makes a private one and keeps
// its wineserver running); the registry values a case writes there are removed again.

namespace {

using nlohmann::json;

constexpr char kSettingsKey[] = "HKCU\\Software\\Norvane\\Cirrolift\\Settings";

// Runs wine's reg.exe; true when it succeeded.
bool Reg(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"reg"};
    argv.insert(argv.end(), args.begin(), args.end());
    const ProgramRun run = RunUnderWine(argv);
    EXPECT_EQ(run.exitCode, 0) << "reg " << args.front() << ": " << run.err;
    return run.exitCode == 0;
}

void ForgetSettings() {
    RunUnderWine({"reg", "delete", "HKCU\\Software\\Norvane", "/f"});
}

class UploaderUnderWineTest : public ::testing::Test {
protected:
    explicit UploaderUnderWineTest(const std::vector<std::string>& serviceArgs = {})
        : service(ServiceProcess::Accounts{{"alice", "s3cret pass"}}, serviceArgs) {}

    void SetUp() override { ASSERT_TRUE(service.Running()) << service.Error(); }

    // The program with the service's address and the arguments given; no stored setting is
    // read unless a case asks for it by leaving out the address.
    ProgramRun Upload(std::vector<std::string> args, const std::vector<std::string>& env = {},
                      const std::string& input = std::string()) {
        args.insert(args.begin(), {CIRROLIFT_WINDOWS_UPLOADER, "--service-url", service.BaseUrl(),
                                   "--no-settings"});
        return RunUnderWine(args, env, input);
    }

    std::string FilesPage(const std::string& code) {
        return HttpGet(service.BaseUrl() + "/files?code=" + code);
    }

    TempFolder tree;
    ServiceProcess service;
};

TEST_F(UploaderUnderWineTest, AFolderWithTheDicomFilter) {
    MakeDicom(tree, "study/CT/IM1.dcm");
    MakeDicom(tree, "study/IM2.DCM");
    tree.WriteFile("study/fake.dcm", "not DICOM at all");
    tree.WriteFile("study/notes.txt", "not sent");
    const ProgramRun run =
        Upload({"--folder", WindowsPath(tree.Path("study")), "--recursive", "--dicom-only"});

    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string code = AccessCodeIn(run.out);
    ASSERT_EQ(code.size(), 13u) << run.out;
    EXPECT_NE(run.out.find("\nSent 2 of 2\n"), std::string::npos) << run.out;
    // Each file arrives under its Windows path and is registered under the name after the last
    // backslash.
    const std::string page = FilesPage(code);
    EXPECT_EQ(Count(page, "<td>" + WindowsPath(tree.Path("study/CT/IM1.dcm")) + "</td>"), 1u)
        << page;
    EXPECT_EQ(Count(page, "<td>IM1</td>"), 1u) << page;
    EXPECT_EQ(Count(page, "<td>IM2</td>"), 1u);
    EXPECT_EQ(Count(page, "fake"), 0u);
    EXPECT_EQ(Count(page, "notes"), 0u);
}

TEST_F(UploaderUnderWineTest, ADicomDirInAFolderWithANonAsciiName) {
    // "médias" and Chinese: no single ANSI code page spells both, so only the wide calls find
    // the folder; the DICOMDIR is named as a plain source, found by its name.
    const std::string folder =
        "m\xC3\xA9"
        "dias/\xE5\xBD\xB1\xE5\x83\x8F";
    const std::string dicomDir = MakeDicomDir(tree, folder, {"DOE^JOHN", "ROE^JANE"});
    const ProgramRun run = Upload({WindowsPath(dicomDir)}, {}, "y\n");

    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err,
              "Following patient(s) found: 2\nDOE^JOHN\nROE^JANE\n\n do you want to proceed? "
              "[y/N] ");
    EXPECT_NE(run.out.find("\nSent 2 of 2\n"), std::string::npos) << run.out;
    const std::string page = FilesPage(AccessCodeIn(run.out));
    for (const char* image : {"IMAGES/IM1", "IMAGES/IM2"}) {
        const std::string path = WindowsPath(tree.Path(folder + "/" + image));
        EXPECT_EQ(Count(page, "<td>" + path + "</td>"), 1u) << path << page;
    }
}

TEST_F(UploaderUnderWineTest, ToTheAccountAndARefusedLogin) {
    MakeDicom(tree, "study/IM1.dcm");
    const std::string folder = WindowsPath(tree.Path("study"));
    const ProgramRun run =
        Upload({"--folder", folder, "--account", "alice"}, {"CIRROLIFT_PASSWORD=s3cret pass"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "Sending 1 of 1\nSent 1 of 1\nFiles are uploaded to Cloud Storage.\n");

    const ProgramRun refused =
        Upload({"--folder", folder, "--account", "alice"}, {"CIRROLIFT_PASSWORD=wrong"});
    EXPECT_EQ(refused.exitCode, 6);
    EXPECT_EQ(refused.err.rfind("Login failed\n", 0), 0u) << refused.err;
    EXPECT_EQ(refused.out, "");
}

// The settings the window stored in the registry (strings, as it writes them) stand in for the
// options left out: the service address and the extension.
TEST_F(UploaderUnderWineTest, TheWindowsStoredSettingsFillWhatTheCommandLineLeavesOpen) {
    MakeDicom(tree, "study/IM1.img");
    MakeDicom(tree, "study/IM2.dcm");
    ForgetSettings();
    ASSERT_TRUE(Reg(
        {"add", kSettingsKey, "/v", "AccessURL", "/t", "REG_SZ", "/d", service.BaseUrl(), "/f"}));
    ASSERT_TRUE(Reg({"add", kSettingsKey, "/v", "Extension", "/t", "REG_SZ", "/d", "img", "/f"}));
    const ProgramRun run = RunUnderWine(
        {CIRROLIFT_WINDOWS_UPLOADER, "--verbose", "--folder", WindowsPath(tree.Path("study"))});
    ForgetSettings();

    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find(service.BaseUrl()), std::string::npos) << run.err;
    const std::string page = FilesPage(AccessCodeIn(run.out));
    EXPECT_EQ(Count(page, "<td>IM1</td>"), 1u) << page;
    EXPECT_EQ(Count(page, "<td>IM2</td>"), 0u) << "the stored extension chose the files";
}

// The service answers the second upload of a run with 500.
class UploaderUnderWineRefusingTest : public UploaderUnderWineTest {
protected:
    UploaderUnderWineRefusingTest() : UploaderUnderWineTest({"--fail-upload-nth", "2"}) {}
};

// A file the service refuses is named, and one named that is not there stops the call before
// anything is sent; the report of the run is completed by its resume under the same access code.
TEST_F(UploaderUnderWineRefusingTest, ARefusedFileAndAReportThatIsResumed) {
    const std::string a = WindowsPath(MakeDicom(tree, "study/A.dcm"));
    const std::string b = WindowsPath(MakeDicom(tree, "study/B.dcm"));
    const std::string missing = WindowsPath(tree.Path("late.dcm"));
    const std::string report = WindowsPath(tree.Path("run.json"));
    const ProgramRun notThere = Upload({"--report", report, "--file", missing});
    EXPECT_EQ(notThere.exitCode, 2) << notThere.err;
    EXPECT_NE(notThere.err.find(missing), std::string::npos) << notThere.err;

    const ProgramRun run = Upload(
        {"-j1", "--retries=0", "--report", report, "--folder", WindowsPath(tree.Path("study"))});
    ASSERT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find(b + ": upload request failed: the service answered HTTP 500\n"),
              std::string::npos)
        << run.err;
    const json first = json::parse(ReadFile(tree.Path("run.json")));
    const std::string code = first.at("accessCode");
    EXPECT_EQ(FileEntry(first, a).value("outcome", ""), "sent");
    EXPECT_EQ(FileEntry(first, a).at("size"), ReadFile(tree.Path("study/A.dcm")).size());
    EXPECT_EQ(FileEntry(first, b).value("outcome", ""), "failed");

    const ProgramRun resumed = Upload({"--resume", report, "-q"});
    ASSERT_EQ(resumed.exitCode, 0) << resumed.err;
    const json second = json::parse(ReadFile(tree.Path("run.json")));
    EXPECT_EQ(second.at("accessCode"), code);
    for (const std::string& path : {a, b}) {
        EXPECT_EQ(FileEntry(second, path).value("outcome", ""), "sent") << path;
    }
    const std::string page = FilesPage(code);
    for (const char* name : {"A", "B"}) {
        EXPECT_EQ(Count(page, std::string("<td>") + name + "</td>"), 1u) << name << page;
    }
}

// The authority's certificate as wine's crypt32 keeps it in the current user's Root store: a
// key named by its SHA-1 hash, holding the certificate as a serialized property (id 32).
class WineRootCertificate {
public:
    explicit WineRootCertificate(const std::string& pemFile) {
        const std::string der = m_folder.Path("ca.der");
        const ProgramRun convert =
            RunProgram({"openssl", "x509", "-in", pemFile, "-outform", "DER", "-out", der});
        const ProgramRun hash =
            RunProgram({"openssl", "x509", "-in", pemFile, "-noout", "-fingerprint", "-sha1"});
        if (convert.exitCode != 0 || hash.exitCode != 0) {
            return;
        }
        for (char c : hash.out.substr(hash.out.find('=') + 1)) {
            if (std::isxdigit(static_cast<unsigned char>(c))) {
                m_hash += c;
            }
        }
        const std::string bytes = ReadFile(der);
        std::string blob = "2000000001000000" + LittleEndian(bytes.size());
        for (unsigned char c : bytes) {
            blob += Hex(c);
        }
        m_key = "HKCU\\Software\\Microsoft\\SystemCertificates\\Root\\Certificates\\" + m_hash;
        m_imported = Reg({"add", m_key, "/v", "Blob", "/t", "REG_BINARY", "/d", blob, "/f"});
    }
    ~WineRootCertificate() {
        if (m_imported) {
            Reg({"delete", m_key, "/f"});
        }
    }
    bool Imported() const { return m_imported; }

private:
    static std::string Hex(unsigned char c) {
        const char* digits = "0123456789ABCDEF";
        return {digits[c >> 4], digits[c & 15]};
    }
    static std::string LittleEndian(size_t n) {
        std::string out;
        for (int i = 0; i < 4; ++i) {
            out += Hex(static_cast<unsigned char>(n >> (8 * i)));
        }
        return out;
    }

    TempFolder m_folder;
    std::string m_hash;
    std::string m_key;
    bool m_imported = false;
};

// A port on 127.0.0.1 that nothing listens on now: the system's choice for a socket closed again.
int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
                       ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0;
    if (fd >= 0) {
        ::close(fd);
    }
    return bound ? ntohs(address.sin_port) : 0;
}

// Over https with Schannel, to the name localhost: trusted through --ca-file, refused with another
// authority's file, and sent with the authority imported into the store. Without a file, wine's
// Schannel checks no chain at all, so the store's own decision shows only on Windows itself.
TEST(UploaderUnderWineHttpsTest, TrustsTheAuthorityOfTheFileOrTheStore) {
    TestCertificates certs;
    TestCertificates others;
    ASSERT_TRUE(certs.Made()) << certs.Error();
    ASSERT_TRUE(others.Made()) << others.Error();
    // Schannel under wine matches no address against a certificate, only names: the service
    // gives its address as localhost too, for the requests after the first.
    const int port = FreePort();
    ASSERT_NE(port, 0);
    const std::string url = "https://localhost:" + std::to_string(port);
    ServiceProcess service({}, {"--listen", "127.0.0.1:" + std::to_string(port), "--real-address",
                                url, "--tls-cert", certs.CertFile(), "--tls-key", certs.KeyFile()});
    ASSERT_TRUE(service.Running()) << service.Error();
    TempFolder tree;
    const std::string file = WindowsPath(MakeDicom(tree, "IM1.dcm"));

    struct Case {
        const char* what;
        std::vector<std::string> args;
        bool inStore;
        int exitCode;
    };
    const Case cases[] = {
        {"the authority's file", {"--ca-file", WindowsPath(certs.CaFile())}, false, 0},
        {"another authority's file", {"--ca-file", WindowsPath(others.CaFile())}, false, 3},
        {"the authority in the store", {}, true, 0},
    };
    for (const Case& c : cases) {
        std::optional<WineRootCertificate> root;
        if (c.inStore) {
            root.emplace(certs.CaFile());
            ASSERT_TRUE(root->Imported()) << c.what;
        }
        std::vector<std::string> argv = {CIRROLIFT_WINDOWS_UPLOADER,
                                         "--service-url",
                                         url,
                                         "--no-settings",
                                         "-q",
                                         "--file",
                                         file};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const ProgramRun run = RunUnderWine(argv, {"CURL_CA_BUNDLE", "SSL_CERT_FILE"});
        EXPECT_EQ(run.exitCode, c.exitCode) << c.what << ": " << run.out << run.err;
        if (c.exitCode == 0) {
            EXPECT_EQ(AccessCodeIn(run.out).size(), 13u) << c.what << ": " << run.out;
        } else {
            EXPECT_NE(run.err.find("certificate not trusted"), std::string::npos) << run.err;
        }
    }
}

}  // namespace
