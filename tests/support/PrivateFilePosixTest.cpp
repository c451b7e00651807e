// What only the POSIX backend of CPrivateFile has: the mode, and links left alone.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "SupportSandbox.h"
#include "support/PrivateFile.h"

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

}  // namespace
