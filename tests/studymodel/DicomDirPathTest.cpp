/*
 * Tests the steps that turn a DICOMDIR's path and a file ID into a path on disk: cutting the
 * folder off the path, splitting the ID at its backslashes, and matching the components against
 * the names found in the folders. The resolver tests build a real tree in a temporary folder but
 * write no DICOMDIR there, as the resolver needs just its path. An ID that does not lead to one
 * regular file inside the folder gives an empty string.
 */
#include "studymodel/DicomDirPath.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "studymodel/DicomDirTestSupport.h"

namespace {

// The slash stays on the folder, so a relative path can be appended as it is. A bare name gives
// "", which then stands for the current folder.
TEST(DicomDirFolderTest, KeepsEverythingUpToTheLastSlash) {
    const std::pair<const char*, const char*> cases[] = {
        {"/media/cd/DICOMDIR", "/media/cd/"},
        {"cd/DICOMDIR", "cd/"},
        {"/DICOMDIR", "/"},
        {"DICOMDIR", ""},
        {"", ""},
    };
    for (const auto& [path, folder] : cases) {
        EXPECT_EQ(DicomDirFolder(path), folder) << path;
    }
}

TEST(SplitFileIdTest, SplitsAtBackslashes) {
    std::vector<std::string> components;
    ASSERT_TRUE(SplitFileId("IMAGES\\SUB\\IM000001", components));
    EXPECT_EQ(components, (std::vector<std::string>{"IMAGES", "SUB", "IM000001"}));
    ASSERT_TRUE(SplitFileId("IM1", components));
    EXPECT_EQ(components, (std::vector<std::string>{"IM1"}));
    // A "." counts as an ordinary component and is kept, hence three; ".." is refused in the test
    // below.
    ASSERT_TRUE(SplitFileId("IMAGES\\.\\IM1", components));
    EXPECT_EQ(components.size(), 3u);
}

TEST(SplitFileIdTest, RefusesIdsThatCouldLeaveTheFolder) {
    const char* refused[] = {
        "",                // nothing at all
        "\\etc\\passwd",   // absolute
        "/etc/passwd",     // absolute, the other way
        "..",              // the parent itself
        "..\\OUTSIDE",     // up and out
        "IMAGES\\..\\..",  // out through a folder
        "IMAGES\\\\IM1",   // empty component
        "IMAGES\\",        // empty last component
        "IMAGES/../IM1",   // a slash hidden inside one component
        "IMAGES\\a/b",
    };
    for (const char* id : refused) {
        // The vector starts with an entry in it, so the check below also shows that a refusal
        // empties the output and leaves no half-split ID behind.
        std::vector<std::string> components{"stale"};
        EXPECT_FALSE(SplitFileId(id, components)) << id;
        EXPECT_TRUE(components.empty()) << id;
    }
}

class DicomDirFileResolverTest : public ::testing::Test {
protected:
    // Makes a new resolver for each call, so no folder listing is carried over from one call to
    // the next.
    std::string Resolve(const std::string& fileId) {
        CDicomDirFileResolver resolver(m_dir.Path("DICOMDIR"));
        return resolver.Resolve(fileId);
    }

    TempFolder m_dir;
};

TEST_F(DicomDirFileResolverTest, TakesTheExactNameBeforeAnyOtherLetterCase) {
    WriteFile(m_dir.Path("IMAGES/IM1"), "upper");
    WriteFile(m_dir.Path("IMAGES/im1"), "lower");
    // Both spellings exist side by side, which needs a file system that tells letter case apart.
    // The exact name settles it before the search without letter case could find two candidates.
    EXPECT_EQ(Resolve("IMAGES\\IM1"), m_dir.Path("IMAGES/IM1"));
    EXPECT_EQ(Resolve("IMAGES\\im1"), m_dir.Path("IMAGES/im1"));
}

TEST_F(DicomDirFileResolverTest, MatchesEachComponentWithoutRegardToLetterCase) {
    WriteFile(m_dir.Path("images/Sub/im1"), "x");
    EXPECT_EQ(Resolve("IMAGES\\SUB\\IM1"), m_dir.Path("images/Sub/im1"));
    EXPECT_EQ(Resolve("Images\\sub\\Im1"), m_dir.Path("images/Sub/im1"));
}

TEST_F(DicomDirFileResolverTest, TreatsSeveralCaseVariantsAsMissing) {
    WriteFile(m_dir.Path("IMAGES/im1"), "a");
    WriteFile(m_dir.Path("IMAGES/Im1"), "b");
    // Neither im1 nor Im1 is an exact match for IM1, and choosing one could give the wrong image,
    // so the answer is empty.
    EXPECT_EQ(Resolve("IMAGES\\IM1"), "");
}

TEST_F(DicomDirFileResolverTest, ReadsEachFolderOnlyOnce) {
    WriteFile(m_dir.Path("images/a"), "x");
    CDicomDirFileResolver resolver(m_dir.Path("DICOMDIR"));
    EXPECT_EQ(resolver.Resolve("IMAGES\\A"), m_dir.Path("images/a"));

    // A name that appears after the folder was read is not seen by the same resolver.
    WriteFile(m_dir.Path("images/b"), "x");
    EXPECT_EQ(resolver.Resolve("IMAGES\\B"), "");
    EXPECT_EQ(Resolve("IMAGES\\B"), m_dir.Path("images/b"));
}

TEST_F(DicomDirFileResolverTest, TakesOnlyRegularFilesInsideTheFolder) {
    TempFolder outside;
    WriteFile(outside.Path("SECRET"), "x");
    WriteFile(m_dir.Path("IMAGES/IM1"), "x");
    // LINKOUT leaves the folder in its last component and DIROUT in a component before the last,
    // while LINKIN is a link that stays inside.
    ASSERT_EQ(symlink((outside.Path("SECRET")).c_str(), (m_dir.Path("LINKOUT")).c_str()), 0);
    ASSERT_EQ(symlink(outside.Root().c_str(), (m_dir.Path("DIROUT")).c_str()), 0);
    ASSERT_EQ(symlink("IMAGES/IM1", (m_dir.Path("LINKIN")).c_str()), 0);
    // A FIFO is found by name but is no regular file, and opening one for reading can block until
    // a writer comes.
    ASSERT_EQ(mkfifo((m_dir.Path("FIFO")).c_str(), 0600), 0);

    // The link's own path comes back, not that of its target.
    EXPECT_EQ(Resolve("LINKIN"), m_dir.Path("LINKIN"));
    for (const char* id : {"LINKOUT", "DIROUT\\SECRET", "IMAGES", "FIFO", "IMAGES\\IM2"}) {
        EXPECT_EQ(Resolve(id), "") << id;
    }
}

TEST_F(DicomDirFileResolverTest, ResolvesAgainstTheCurrentFolderWhenThePathHasNone) {
    WriteFile(m_dir.Path("IMAGES/IM1"), "x");
    const std::string saved = std::filesystem::current_path();
    ASSERT_EQ(chdir(m_dir.Root().c_str()), 0);
    CDicomDirFileResolver resolver("DICOMDIR");
    // The working folder belongs to the whole process, so the results are kept in variables and
    // compared after the old folder is restored.
    const std::string found = resolver.Resolve("IMAGES\\IM1");
    const std::string refused = resolver.Resolve("..\\" + std::string("x"));
    ASSERT_EQ(chdir(saved.c_str()), 0);
    EXPECT_EQ(found, "IMAGES/IM1");
    EXPECT_EQ(refused, "");
}

}  // namespace
