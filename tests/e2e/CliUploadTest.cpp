#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "e2e/ServiceListing.h"
#include "testkit/ChildProcess.h"
#include "testkit/DicomFiles.h"
#include "testkit/ProgramOutput.h"
#include "testkit/RawHttpClient.h"
#include "testkit/ServiceProcess.h"
#include "testkit/TempFolder.h"
#include "testkit/TestCertificates.h"

namespace {

using nlohmann::json;

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

// cirrolift-upload against a real service with the account alice, its settings and home in a
// temporary folder.
class CliUploadTest : public ::testing::Test {
protected:
    explicit CliUploadTest(const std::vector<std::string>& serviceArgs = {})
        : service(ServiceProcess::Accounts{{"alice", "s3cret pass"}}, serviceArgs) {
        tree.MakeDir("home");
    }

    void SetUp() override { ASSERT_TRUE(service.Running()) << service.Error(); }

    ProgramRun Upload(std::vector<std::string> args, std::vector<std::string> env = {},
                      const std::string& input = std::string()) {
        args.insert(args.begin(), {CIRROLIFT_UPLOAD_BINARY, "--service-url", service.BaseUrl()});
        env.insert(env.end(),
                   {"XDG_CONFIG_HOME=" + tree.Path("home/config"), "HOME=" + tree.Path("home")});
        return RunProgram(args, env, input);
    }

    std::string FilesPage(const std::string& code) {
        return HttpGet(service.BaseUrl() + "/files?code=" + code);
    }

    TempFolder tree;
    ServiceProcess service;
};

TEST_F(CliUploadTest, FileFolderAndDicomDirTogetherToAVcd) {
    MakeDicom(tree, "study/CT/CT0001.dcm");
    MakeDicom(tree, "study/CT/CT0002.dcm");
    MakeDicom(tree, "study/MR/MR0001.DCM");
    tree.WriteFile("study/notes.txt", "not sent");
    const std::string dicomDir = MakeDicomDir(tree, "cd", {"DOE^JOHN", "ROE^JANE"});
    const ProgramRun run =
        Upload({"--file", tree.Path("study/CT/CT0001.dcm"), "--folder", tree.Path("study"),
                "--recursive", "--dicomdir", dicomDir, "--yes"});

    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string code = AccessCodeIn(run.out);
    ASSERT_EQ(code.size(), 13u) << run.out;
    EXPECT_EQ(code[0], 'Q');
    EXPECT_EQ(run.out, "Access code: " + code +
                           "\nSending 1 of 6\nSending 2 of 6\nSending 3 of 6\nSending 4 of 6\n"
                           "Sending 5 of 6\nSending 6 of 6\nSent 6 of 6\n"
                           "Files are uploaded to Cloud Storage.\n\n"
                           "Do not forget to copy and save Access Code.\n");
    EXPECT_EQ(run.err, "");

    // The file given alone and found again in the folder went twice; each file arrived under
    // its path and was registered under its base name.
    const std::string page = FilesPage(code);
    EXPECT_EQ(Count(page, "<td>" + tree.Path("study/CT/CT0001.dcm") + "</td>"), 2u) << page;
    EXPECT_EQ(Count(page, "<td>CT0001</td>"), 2u);
    for (const char* path :
         {"study/CT/CT0002.dcm", "study/MR/MR0001.DCM", "cd/IMAGES/IM1", "cd/IMAGES/IM2"}) {
        EXPECT_EQ(Count(page, "<td>" + tree.Path(path) + "</td>"), 1u) << path;
    }
    for (const char* name : {"CT0002", "MR0001", "IM1", "IM2"}) {
        EXPECT_EQ(Count(page, std::string("<td>") + name + "</td>"), 1u) << name;
    }
    EXPECT_EQ(Count(page, "notes"), 0u);

    // Every vCD upload gets a code of its own.
    const ProgramRun again = Upload({"--file", tree.Path("study/CT/CT0002.dcm")});
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_NE(AccessCodeIn(again.out), code);
}

TEST_F(CliUploadTest, DicomDirAloneAfterTheAnswerYes) {
    const std::string dicomDir = MakeDicomDir(tree, "cd", {"DOE^JOHN", "ROE^JANE"});
    const ProgramRun run = Upload({"--dicomdir", dicomDir}, {}, "y\n");

    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("\nSent 2 of 2\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.err,
              "Following patient(s) found: 2\nDOE^JOHN\nROE^JANE\n\n do you want to proceed? "
              "[y/N] ");
    const std::string page = FilesPage(AccessCodeIn(run.out));
    EXPECT_EQ(Count(page, "<td>" + tree.Path("cd/IMAGES/IM1") + "</td>"), 1u) << page;
    EXPECT_EQ(Count(page, "<td>" + tree.Path("cd/IMAGES/IM2") + "</td>"), 1u);
}

TEST_F(CliUploadTest, ToTheAccount) {
    MakeDicom(tree, "study/IM1.dcm");
    const ProgramRun run = Upload({"--folder", tree.Path("study"), "--account", "alice"},
                                  {"CIRROLIFT_PASSWORD=s3cret pass"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "Sending 1 of 1\nSent 1 of 1\nFiles are uploaded to Cloud Storage.\n");

    const ProgramRun refused = Upload({"--folder", tree.Path("study"), "--account", "alice"},
                                      {"CIRROLIFT_PASSWORD=wrong"});
    EXPECT_EQ(refused.exitCode, 6);
    EXPECT_EQ(refused.err.rfind("Login failed\n", 0), 0u) << refused.err;
    EXPECT_EQ(refused.out, "");
}

TEST_F(CliUploadTest, FilesThatCannotBeReadAreNamedAndNotCounted) {
    MakeDicom(tree, "study/IM1.dcm");
    tree.MakeLink("study/IM2.dcm", "gone.dcm");  // listed, but there is nothing to read
    MakeDicom(tree, "study/IM3.dcm");
    tree.MakeLink("none.dcm", "gone.dcm");  // named on the command line, and as dead
    const ProgramRun run = Upload(
        {"--folder", tree.Path("study"), "--file", tree.Path("none.dcm"), "--parallel", "1"});

    EXPECT_EQ(run.exitCode, 1);
    const std::string code = AccessCodeIn(run.out);
    EXPECT_NE(run.out.find("\nSent 2 of 4\nFailed to submit some files.\n\n"
                           "Do not forget to copy and save Access Code.\n"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(Count(run.err, ": upload request failed: "), 2u) << run.err;
    EXPECT_EQ(run.err.rfind(tree.Path("none.dcm") + ": ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(tree.Path("study/IM2.dcm") + ": "), std::string::npos);

    const std::string page = FilesPage(code);
    EXPECT_EQ(Count(page, "<td>IM2</td>"), 0u) << "a file that never arrived is not registered";
    EXPECT_EQ(Count(page, "<td>none</td>"), 0u);
    EXPECT_EQ(Count(page, "<td>IM3</td>"), 1u) << page;
}

// A chain of more links than the system follows: unreadable even for root.
std::string MakeLinkChain(const TempFolder& tree, const std::string& target) {
    std::string next = target;
    for (int i = 0; i < 45; ++i) {
        next = tree.MakeLink("chain/" + std::to_string(i), next);
    }
    return next;
}

TEST_F(CliUploadTest, EveryPathIsAccountedFor) {
    MakeDicom(tree, "study/IM1.dcm");
    ASSERT_EQ(::mkfifo(tree.Path("study/pipe.dcm").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(tree.Path("given.fifo").c_str(), 0600), 0);
    tree.MakeLink("study/far", MakeLinkChain(tree, tree.MakeDir("elsewhere")));
    const std::string skippedLine =
        tree.Path("study/far") + ": skipped: " + std::strerror(ELOOP) + "\n";

    // Pipes are failed files at once, never a worker waiting for a writer; the folder behind
    // the chain is named, and failed files decide the status before skipped paths do.
    const ProgramRun run =
        Upload({"--file", tree.Path("given.fifo"), "--folder", tree.Path("study"), "--recursive",
                "--quiet", "--parallel", "1"});
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_EQ(run.err, skippedLine + tree.Path("given.fifo") +
                           ": upload request failed: Not a regular file (a named pipe) \"" +
                           tree.Path("given.fifo") + "\"\n" + tree.Path("study/pipe.dcm") +
                           ": upload request failed: Not a regular file (a named pipe) \"" +
                           tree.Path("study/pipe.dcm") + "\"\n");
    EXPECT_EQ(Count(FilesPage(AccessCodeIn(run.out)), "<td>IM1</td>"), 1u);

    // Everything found went, but a folder was never looked into: not a clean 0.
    const ProgramRun partial =
        Upload({"--folder", tree.Path("study"), "--recursive", "--dicom-only"});
    EXPECT_EQ(partial.exitCode, 10) << partial.err;
    EXPECT_NE(partial.out.find("\nSent 1 of 1\n"), std::string::npos) << partial.out;
    EXPECT_EQ(partial.err, skippedLine);

    const ProgramRun preview = Upload({"--folder", tree.Path("study"), "--recursive", "--dry-run"});
    EXPECT_EQ(preview.exitCode, 10);
    EXPECT_EQ(preview.out, tree.Path("study/IM1.dcm") + "\n" + tree.Path("study/pipe.dcm") +
                               "\t(would fail: Not a regular file (a named pipe) \"" +
                               tree.Path("study/pipe.dcm") + "\")\n");
    EXPECT_EQ(preview.err, skippedLine);
}

// No service that can answer at the address: the run says why in one line and exits with 3.
TEST_F(CliUploadTest, NoServiceAtTheAddress) {
    MakeDicom(tree, "study/IM1.dcm");
    const std::string service = this->service.BaseUrl().substr(std::string("http://").size());
    const std::pair<std::string, std::string> cases[] = {
        {"http://127.0.0.1:1", "connection refused (127.0.0.1:1)\n"},
        // TLS to a plain HTTP port: the service answers the handshake with an HTTP error.
        {"https://" + service, "TLS handshake failed (" + service + "): "},
    };
    for (const auto& [url, cause] : cases) {
        const ProgramRun run = RunProgram(
            {CIRROLIFT_UPLOAD_BINARY, "--service-url", url, "--folder", tree.Path("study")},
            {"XDG_CONFIG_HOME=" + tree.Path("home/config"), "HOME=" + tree.Path("home")});
        EXPECT_EQ(run.exitCode, 3) << url;
        EXPECT_EQ(run.err.rfind("Failed to connect to the Norvane Cloud: " + cause, 0), 0u)
            << run.err;
        EXPECT_EQ(Count(run.err, "\n"), 1u) << run.err;
    }
}

// The service answers the second upload of the run with 500.
class CliUploadFailingServiceTest : public CliUploadTest {
protected:
    CliUploadFailingServiceTest() : CliUploadTest({"--fail-upload-nth", "2"}) {}
};

TEST_F(CliUploadFailingServiceTest, SecondOfThreeFails) {
    MakeDicom(tree, "study/A.dcm");
    MakeDicom(tree, "study/B.dcm");
    MakeDicom(tree, "study/C.dcm");
    // One at a time and no second try, so that B is the second upload and stays failed.
    const ProgramRun run =
        Upload({"--folder", tree.Path("study"), "--quiet", "--parallel", "1", "--retries", "0"});

    EXPECT_EQ(run.exitCode, 1);
    const std::string code = AccessCodeIn(run.out);
    EXPECT_EQ(run.out, "Access code: " + code + "\n");  // quiet: no progress, no summary
    EXPECT_EQ(run.err, tree.Path("study/B.dcm") +
                           ": upload request failed: the service answered HTTP 500\n");
    const std::string page = FilesPage(code);
    EXPECT_EQ(Count(page, "<td>B</td>"), 0u) << page;
    EXPECT_EQ(Count(page, "<td>A</td>"), 1u);
    EXPECT_EQ(Count(page, "<td>C</td>"), 1u);
}

// A service that takes only so many connections from one address drops the others once their
// request has gone. The automatic number of files in flight settles at what it takes: every file
// is sent and registered once, none is lost or left uncertain.
class CliUploadLimitedConnectionsTest : public CliUploadTest,
                                        public ::testing::WithParamInterface<const char*> {
protected:
    CliUploadLimitedConnectionsTest()
        : CliUploadTest({"--max-connections-per-address", GetParam()}) {}
};

TEST_P(CliUploadLimitedConnectionsTest, AutomaticSettlesAtWhatTheServiceTakes) {
    const int files = 300;
    for (int i = 1; i <= files; ++i) {
        tree.WriteFile("study/IM" + std::to_string(i) + ".dcm", "image " + std::to_string(i));
    }
    const std::string report = tree.Path("run.json");
    const ProgramRun run =
        Upload({"--folder", tree.Path("study"), "--quiet", "--no-history", "--report", report});

    EXPECT_EQ(run.exitCode, 0) << run.err;
    const json written = json::parse(ReadFile(report));
    EXPECT_EQ(written.at("totals").at("sent"), files);
    EXPECT_EQ(RegistrationsUnder(service, written.at("accessCode")), files);
}

INSTANTIATE_TEST_SUITE_P(Connections, CliUploadLimitedConnectionsTest, ::testing::Values("1", "3"));

// A run that fails two files (one at the service, one missing here) leaves a report that a
// second run completes: the same code, each file once.
TEST_F(CliUploadFailingServiceTest, AReportedRunIsCompletedByItsResume) {
    const std::string a = MakeDicom(tree, "study/A.dcm");
    const std::string b = MakeDicom(tree, "study/B.dcm");
    const std::string c = MakeDicom(tree, "study/C.dcm");
    // Named, but a link to nothing yet: a named path that is not there at all stops the call.
    const std::string late = tree.MakeLink("late.dcm", tree.Path("later.dcm"));
    const std::string report = tree.Path("run.json");
    const std::string codeFile = tree.Path("code.txt");
    // One at a time and no second try, so that B is the second upload and stays failed.
    const ProgramRun run = Upload({"-j1", "--retries=0", "--json", "--report", report,
                                   "--access-code-file", codeFile, late, tree.Path("study")});
    ASSERT_EQ(run.exitCode, 1) << run.err;

    // --json: standard output is the document alone, the same as the file.
    const json printed = json::parse(run.out);
    const json written = json::parse(ReadFile(report));
    EXPECT_EQ(printed.at("files"), written.at("files"));
    const std::string code = written.at("accessCode");
    EXPECT_EQ(ReadFile(codeFile), code + "\n");
    EXPECT_EQ(written.at("destination").at("type"), "vcd");
    EXPECT_EQ(written.at("service").at("url"), service.BaseUrl());
    EXPECT_EQ(written.at("totals").at("sent"), 2);
    EXPECT_EQ(written.at("totals").at("failed"), 2);
    for (const std::string& path : {late, b}) {
        const json file = FileEntry(printed, path);
        EXPECT_EQ(file.value("outcome", ""), "failed") << path;
        EXPECT_FALSE(file.value("reason", "").empty()) << path;
    }
    EXPECT_EQ(FileEntry(written, b).at("tries"), 1);
    EXPECT_EQ(FileEntry(written, a).at("outcome"), "sent");
    EXPECT_EQ(FileEntry(written, a).at("size"), ReadFile(a).size());
    for (const std::string& path : {report, codeFile}) {
        EXPECT_EQ(ModeOf(path) & 07777, 0600u) << path;
    }

    // Refused: no report, and a report made against another service.
    const ProgramRun none = Upload({"--resume", tree.Path("none.json")});
    EXPECT_EQ(none.exitCode, 2);
    EXPECT_NE(none.err.find("cannot read the report " + tree.Path("none.json")), std::string::npos)
        << none.err;
    const ProgramRun elsewhere =
        RunProgram({CIRROLIFT_UPLOAD_BINARY, "--resume", report},
                   {"XDG_CONFIG_HOME=" + tree.Path("home/config"), "HOME=" + tree.Path("home")});
    EXPECT_EQ(elsewhere.exitCode, 2);
    EXPECT_NE(elsewhere.err.find("--service-url"), std::string::npos) << elsewhere.err;
    EXPECT_EQ(json::parse(ReadFile(report)), written) << "a refused resume leaves the report";

    // A file that changed size since, and one still missing: both named and left out, exit 1.
    // Then the missing one is there and goes, while the changed one is left out again.
    const std::string original = ReadFile(b);
    tree.WriteFile("study/B.dcm", original + "more");
    const ProgramRun nothingLeft = Upload({"--resume", report, "-q"});
    EXPECT_EQ(nothingLeft.exitCode, 1) << nothingLeft.err;
    EXPECT_EQ(nothingLeft.err, b + ": changed size since the report was made\n" + late +
                                   ": missing: moved or deleted since the report\n");
    MakeDicom(tree, "later.dcm");
    const ProgramRun partly = Upload({"--resume", report, "-q"});
    EXPECT_EQ(partly.exitCode, 1) << partly.err;
    EXPECT_EQ(partly.err, b + ": changed size since the report was made\n");
    // The code it completes is the person's key still: said as when the run began.
    EXPECT_EQ(partly.out, "Access code: " + code + "\n");
    const json third = json::parse(ReadFile(report));
    EXPECT_EQ(third.at("accessCode"), code);
    EXPECT_EQ(FileEntry(third, late).value("outcome", ""), "sent");
    EXPECT_EQ(FileEntry(third, b).value("outcome", ""), "skipped");
    EXPECT_EQ(FileEntry(third, b).value("reason", ""), "changed size since the report was made");
    EXPECT_EQ(FileEntry(third, b).at("size"), original.size()) << "the size the first run counted";

    tree.WriteFile("study/B.dcm", original);
    const ProgramRun resumed = Upload({"--resume", report, "-q"});
    ASSERT_EQ(resumed.exitCode, 0) << resumed.err;
    const json second = json::parse(ReadFile(report));  // replaced by the new one
    EXPECT_EQ(second.at("accessCode"), code);
    EXPECT_EQ(second.at("settings").at("resumedFrom"), report);
    EXPECT_EQ(second.at("totals").at("sent"), 4);
    for (const std::string& path : {late, a, b, c}) {
        EXPECT_EQ(FileEntry(second, path).value("outcome", ""), "sent") << path;
    }
    const std::string page = FilesPage(code);
    for (const char* name : {"A", "B", "C", "late"}) {
        EXPECT_EQ(Count(page, std::string("<td>") + name + "</td>"), 1u) << name << page;
    }
}

TEST_F(CliUploadTest, AReportThatCannotBeWrittenIsSaid) {
    MakeDicom(tree, "study/IM1.dcm");
    // Found before anything goes, as the log's place is.
    const ProgramRun lost = Upload({tree.Path("study"), "--report", tree.Path("no/such/run.json")});
    EXPECT_EQ(lost.exitCode, 2);
    EXPECT_NE(lost.err.find("the report cannot be written: "), std::string::npos) << lost.err;
    EXPECT_NE(lost.err.find(tree.Path("no/such/run.json")), std::string::npos) << lost.err;
    EXPECT_EQ(lost.out, "") << "no file went";

    // A link at the report's path is replaced, never written through.
    const std::string victim = tree.WriteFile("victim", "keep");
    tree.MakeLink("run.json", victim);
    const ProgramRun linked = Upload({tree.Path("study"), "-q", "--report", tree.Path("run.json")});
    EXPECT_EQ(linked.exitCode, 0) << linked.err;
    EXPECT_EQ(ReadFile(victim), "keep");
    EXPECT_TRUE(S_ISREG(ModeOf(tree.Path("run.json"))));
}

// `| head -1` takes the access code and goes away: the printing stops, the upload does not.
TEST_F(CliUploadTest, AReaderThatGoesAwayStopsThePrintingNotTheUpload) {
    for (int i = 0; i < 20; ++i) {
        tree.WriteFile("study/IM" + std::to_string(i) + ".dcm", "image " + std::to_string(i));
    }
    const ProgramRun run = RunProgram(
        {"bash", "-c", "\"$0\" \"$@\" | head -n 1; exit ${PIPESTATUS[0]}", CIRROLIFT_UPLOAD_BINARY,
         "--service-url", service.BaseUrl(), "-j1", tree.Path("study")},
        {"XDG_CONFIG_HOME=" + tree.Path("home/config"), "HOME=" + tree.Path("home")});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::string code = AccessCodeIn(run.out);
    EXPECT_EQ(run.out, "Access code: " + code + "\n");
    const std::string page = FilesPage(code);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(Count(page, "<td>IM" + std::to_string(i) + "</td>"), 1u) << i;
    }
}

}  // namespace

namespace {

// cirrolift-upload against the service over https, with the service's own throwaway authority
// named on the command line or in the usual environment, or not at all.
class CliUploadHttpsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(certs.Made()) << certs.Error();
        ASSERT_TRUE(service.Running()) << service.Error();
        tree.MakeDir("home");
    }

    TestCertificates certs;  // before the service, which reads them at its start
    TempFolder tree;
    ServiceProcess service{ServiceProcess::Accounts{{"alice", "s3cret pass"}},
                           {"--tls-cert", certs.CertFile(), "--tls-key", certs.KeyFile()}};
};

TEST_F(CliUploadHttpsTest, SendsToTheAccountWhenItTrustsTheAuthority) {
    MakeDicom(tree, "study/IM1.dcm");
    MakeDicom(tree, "study/IM2.dcm");
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::vector<std::string> env;
        int exitCode;
    };
    const Case cases[] = {
        {"--ca-file", {"--ca-file", certs.CaFile()}, {}, 0},
        {"CURL_CA_BUNDLE", {}, {"CURL_CA_BUNDLE=" + certs.CaFile()}, 0},
        {"SSL_CERT_FILE", {}, {"CURL_CA_BUNDLE", "SSL_CERT_FILE=" + certs.CaFile()}, 0},
        {"the system's store", {}, {"CURL_CA_BUNDLE", "SSL_CERT_FILE"}, 3},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv = {CIRROLIFT_UPLOAD_BINARY,
                                         "--service-url",
                                         service.BaseUrl(),
                                         "--account",
                                         "alice",
                                         "--folder",
                                         tree.Path("study")};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        std::vector<std::string> env = c.env;
        env.insert(env.end(),
                   {"CIRROLIFT_PASSWORD=s3cret pass", "XDG_CONFIG_HOME=" + tree.Path("home/config"),
                    "HOME=" + tree.Path("home")});
        const ProgramRun run = RunProgram(argv, env);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.what << ": " << run.err;
        if (c.exitCode == 0) {
            EXPECT_NE(run.out.find("Sent 2 of 2\n"), std::string::npos) << c.what << run.out;
        }
    }
}

}  // namespace
