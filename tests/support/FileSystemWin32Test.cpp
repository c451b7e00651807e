/*
 * Checks how paths are tidied and resolved on Windows, first with fixed texts and then with the
 * sandbox folder, which really exists.
 */
#include <gtest/gtest.h>

#include <string>

#include "SupportSandbox.h"
#include "support/FileSystem.h"

// Path shapes only Windows has: drive letters, both separators, and the long-path prefix that
// the system's own resolved names carry.
namespace {

TEST(FileSystemWin32, AbsolutePathTakesBothSeparatorsAndKeepsADrivesRoot) {
    const struct {
        const char* given;
        const char* expected;
    } cases[] = {
        {"C:\\a\\..\\b", "C:\\b"}, {"C:/a/b/", "C:\\a\\b"}, {"C:\\a\\\\b\\.", "C:\\a\\b"},
        {"C:\\", "C:\\"},          {"C:/", "C:\\"},         {"C:\\a\\..", "C:\\"},
    };
    // Trailing separators go, as "C:/a/b/" becomes "C:\a\b", but a drive's root keeps its own:
    // "C:\a\.." ends as "C:\", since "C:" alone would mean the current folder on that drive.
    for (const auto& c : cases) {
        EXPECT_EQ(AbsolutePath(c.given), c.expected) << c.given;
    }
    EXPECT_TRUE(IsPathSeparator('\\'));
    EXPECT_EQ(kPathSeparator, '\\');
}

class FileSystemWin32Test : public SupportSandbox {};

TEST_F(FileSystemWin32Test, ResolvedPathIsADrivePathWithoutTheLongPathPrefix) {
    const std::string resolved = ResolvedPath(root.u8string());
    ASSERT_GE(resolved.size(), 3u) << resolved;
    // Searching backwards from position 0 can only match at the very start, so this tests for the
    // prefix alone.
    EXPECT_EQ(resolved.rfind("\\\\?\\", 0), std::string::npos) << resolved;
    EXPECT_EQ(resolved.substr(1, 2), ":\\") << resolved;
    EXPECT_EQ(ResolvedPath(AbsolutePath(root.u8string() + "/.")), resolved);
}

}  // namespace
