#include <pwd.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "testkit/ChildProcess.h"
#include "testkit/ServiceProcess.h"
#include "testkit/TempFolder.h"
#include "testkit/WineProgram.h"
#include "testkit/DicomFiles.h"

#ifndef CIRROLIFT_WINDOWS_INSTALLER
#error "the build names the Windows installer"
#endif

// The installer in the private wine prefix: a silent per-user install that appends its folder to
// a long PATH, the installed program found through that PATH and run against the service, and
// an uninstall that leaves the rest of PATH as it was.

namespace {

constexpr char kEnvironmentKey[] = "HKCU\\Environment";
constexpr char kInstallFolder[] = "\\AppData\\Local\\Programs\\Cirrolift\\";

// The user's PATH as reg.exe shows it; empty when there is none.
std::string UserPath() {
    const ProgramRun run = RunUnderWine({"reg", "query", kEnvironmentKey, "/v", "PATH"});
    const std::string type = "REG_EXPAND_SZ    ";
    const size_t at = run.out.find(type);
    if (run.exitCode != 0 || at == std::string::npos) {
        return std::string();
    }
    const size_t start = at + type.size();
    return run.out.substr(start, run.out.find('\n', start) - start);
}

// A PATH of 3,000 characters: longer than the strings of many installers' scripts.
std::string LongPath() {
    std::string path;
    for (int i = 0; path.size() < 3000; ++i) {
        path += "C:\\Tools\\tool" + std::to_string(i) + "\\bin;";
    }
    path.resize(3000);
    path.back() = 'x';
    return path;
}

// The folder wine gives the user's %LOCALAPPDATA%\Programs\Cirrolift, seen from here.
std::string InstalledFolder() {
    const char* prefix = std::getenv("WINEPREFIX");
    const passwd* user = ::getpwuid(::getuid());
    return std::string(prefix ? prefix : "") + "/drive_c/users/" + (user ? user->pw_name : "") +
           "/AppData/Local/Programs/Cirrolift";
}

class InstallerUnderWineTest : public ::testing::Test {
protected:
    void TearDown() override {
        RunUnderWine({"msiexec", "/x", CIRROLIFT_WINDOWS_INSTALLER, "/qn"});
        RunUnderWine({"reg", "delete", kEnvironmentKey, "/v", "PATH", "/f"});
    }
};

TEST_F(InstallerUnderWineTest, InstallsRunsAndUninstallsWithALongPath) {
    ServiceProcess service;
    ASSERT_TRUE(service.Running()) << service.Error();
    TempFolder tree;
    const std::string file = WindowsPath(MakeDicom(tree, "IM1.dcm"));
    const std::string longPath = LongPath();
    ASSERT_EQ(RunUnderWine({"reg", "add", kEnvironmentKey, "/v", "PATH", "/t", "REG_EXPAND_SZ",
                            "/d", longPath, "/f"})
                  .exitCode,
              0);

    const ProgramRun install = RunUnderWine({"msiexec", "/i", CIRROLIFT_WINDOWS_INSTALLER, "/qn"});
    ASSERT_EQ(install.exitCode, 0) << install.err;
    const std::string installed = UserPath();
    EXPECT_EQ(installed.rfind(longPath + ";", 0), 0u) << "the PATH before is kept whole";
    const size_t entry = installed.size() - std::string(kInstallFolder).size();
    EXPECT_EQ(installed.find(kInstallFolder), entry) << installed.substr(longPath.size());
    EXPECT_EQ(ReadFile(InstalledFolder() + "/cirrolift-upload.exe").substr(0, 2), "MZ");

    // The program in the folder the new PATH entry names. (wine builds a process's PATH from
    // only the first 1,024 or so characters of the user's, so a lookup by name would not reach
    // an entry after 3,000; Windows itself has no such limit.)
    const std::string folder = installed.substr(longPath.size() + 1);
    const ProgramRun run = RunUnderWine({folder + "cirrolift-upload.exe", "--service-url",
                                         service.BaseUrl(), "--no-settings", "--file", file});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("Sent 1 of 1\n"), std::string::npos) << run.out;

    const ProgramRun uninstall =
        RunUnderWine({"msiexec", "/x", CIRROLIFT_WINDOWS_INSTALLER, "/qn"});
    ASSERT_EQ(uninstall.exitCode, 0) << uninstall.err;
    std::string after = UserPath();
    // Windows Installer under wine leaves the separator it wrote before the entry.
    if (!after.empty() && after.back() == ';') {
        after.pop_back();
    }
    EXPECT_EQ(after, longPath) << "only the installer's own entry is taken out";
    EXPECT_TRUE(ReadFile(InstalledFolder() + "/cirrolift-upload.exe").empty());
}

}  // namespace
