// What only the POSIX backend of CPrivateFile has: the mode, and links left alone.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "SupportSandbox.h"
#include "support/Interrupt.h"
#include "support/PrivateFile.h"
#include "testkit/SelfChild.h"

namespace fs = std::filesystem;

namespace {

using PrivateFilePosixTest = SupportSandbox;

// Whatever the umask allows, the file is its user's alone; and a link planted where it goes is
// replaced, never followed to overwrite the file it leads to.
TEST_F(PrivateFilePosixTest, OnlyItsUserMayReadItAndAPlantedLinkIsReplaced) {
    const fs::path victim = root / "victim";
    std::ofstream(victim) << "keep";
    const fs::path target = root / "run.log";
    fs::create_symlink(victim, target);
    const mode_t before = ::umask(0);
    CPrivateFile file;
    const bool created = file.Create(target.string());
    ::umask(before);
    ASSERT_TRUE(created) << file.GetErrorText();
    ASSERT_TRUE(file.Commit());
    ASSERT_TRUE(file.Write("secret"));

    struct stat st {};
    ASSERT_EQ(::lstat(target.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    std::string kept;
    std::ifstream(victim) >> kept;
    EXPECT_EQ(kept, "keep");
}

// Writes a report that never reaches its place: the signal that ends the program (no run flag
// is left for it to set) comes while the file is still under its temporary name.
const bool kCutWriter = RegisterChildRole("cut-writer", [](const std::string& path) {
    CInterruptCatcher catcher(8);
    CPrivateFile file;
    if (!file.Create(path) || !file.Write("half a report")) {
        return 1;
    }
    ::raise(SIGINT);
    return 0;  // not reached: the signal ends the program
});

TEST_F(PrivateFilePosixTest, AProgramEndedBySignalLeavesNoHalfWrittenFile) {
    const fs::path report = root / "out" / "run.json";
    fs::create_directories(report.parent_path());
    SelfChild writer("cut-writer", report.string());
    ASSERT_TRUE(writer.Started());
    EXPECT_EQ(writer.Wait(), 8);
    EXPECT_TRUE(fs::is_empty(report.parent_path()));
}

}  // namespace
