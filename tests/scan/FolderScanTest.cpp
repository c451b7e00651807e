#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "FolderScanFixture.h"
#include "testkit/DicomFiles.h"

// The scan and the probe where POSIX has more to offer than plain files: links, named pipes,
// the current folder, the system's texts, and files made by DCMTK's tools.
namespace {

TEST_F(FolderScanTest, RelativeAndUntidyFolderTextsGiveAbsolutePaths) {
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(::chdir(tree.Root().c_str()), 0);
    std::vector<std::string> relative;
    std::vector<std::string> untidy;
    ScanOptions options;
    ScanFolder(relative, "study/sub", options);
    ScanFolder(untidy, "./study//empty/../sub/", options);
    ASSERT_EQ(::chdir(cwd), 0);

    // The current directory is the resolved one, should the temporary folder sit behind a link.
    const std::vector<std::string> expected = {std::filesystem::canonical(tree.Root()).string() +
                                               "/study/sub/y.DCM"};
    EXPECT_EQ(relative, expected);
    EXPECT_EQ(untidy, expected);
}

// A chain of more links than the system follows (40 on Linux) ending at target: opening it fails
// with ELOOP even for root, which reads any file whatever its mode.
std::string MakeLinkChain(const TempFolder& tree, const std::string& at,
                          const std::string& target) {
    std::string next = target;
    for (int i = 0; i < 45; ++i) {
        const std::string name = "chain/" + at + std::to_string(i);
        tree.MakeLink(name, next);
        next = tree.Path(name);
    }
    return next;
}

TEST_F(FolderScanTest, PathsThatCannotBeReadAreReportedAndAddNothing) {
    const std::string loop = std::strerror(ELOOP);
    const std::string missing = std::strerror(ENOENT);
    const std::string notDir = std::strerror(ENOTDIR);
    tree.MakeLink("study/sub/far", MakeLinkChain(tree, "dir", tree.Path("study/empty")));
    tree.MakeLink("study/far.dcm", MakeLinkChain(tree, "file", tree.Path("study/a.dcm")));
    tree.MakeLink("study/sub/loop", "..");  // a cycle stays a silent skip
    tree.MakeLink("mixed/dangling.dcm", "gone.dcm");
    MakeDicom(tree, "mixed/real.dcm");

    const struct {
        const char* name;
        const char* folder;
        bool recursive;
        bool probe;
        std::vector<std::string> files;
        std::vector<SkippedPath> skipped;
    } cases[] = {
        {"entries behind too many links",
         "study",
         true,
         false,
         {"study/.hidden.dcm", "study/a.dcm", "study/B.Dcm", "study/series.dcm/x.dcm",
          "study/sub/y.DCM", "study/sub/deeper/z.dcm"},
         {{tree.Path("study/far.dcm"), loop}, {tree.Path("study/sub/far"), loop}}},
        {"a missing folder",
         "no-such-folder",
         true,
         false,
         {},
         {{tree.Path("no-such-folder"), missing}}},
        {"a file given as the folder",
         "study/a.dcm",
         false,
         false,
         {},
         {{tree.Path("study/a.dcm"), notDir}}},
        {"the probe cannot open a link to nothing",
         "mixed",
         false,
         true,
         {"mixed/real.dcm"},
         {{tree.Path("mixed/dangling.dcm"), missing}}},
    };
    for (const auto& c : cases) {
        ScanOptions options;
        options.m_bRecursive = c.recursive;
        options.m_bIgnoreNonDicom = c.probe;
        std::vector<std::string> files;
        std::vector<SkippedPath> skipped;
        ScanFolder(files, tree.Path(c.folder), options, &skipped);
        EXPECT_EQ(files, Paths(c.files)) << c.name;
        ASSERT_EQ(skipped.size(), c.skipped.size()) << c.name;
        for (size_t i = 0; i < skipped.size(); ++i) {
            EXPECT_EQ(skipped[i].strPath, c.skipped[i].strPath) << c.name;
            EXPECT_EQ(skipped[i].strReason, c.skipped[i].strReason) << c.name;
        }
    }
}

// Names sort with ASCII letters folded, a shorter name before a longer one it begins, and names
// that fold alike by their bytes; names that differ only far into them or are very short are
// where a sort that looks at the first bytes first could go wrong. Only a file system that keeps
// "a" and "A" apart can hold them all.
TEST_F(FolderScanTest, NamesSortFoldedThenByTheirBytes) {
    const std::vector<std::string> sorted = {
        "A.dcm",
        "a.dcm",
        "a_.dcm",
        "ab.dcm",
        "IM10.dcm",
        "im9.dcm",
        "Series-0001-image-0002.dcm",
        "series-0001-image-0002.DCM",
        "series-0001-image-0002.dcm",
        "series-0001-image-0010.dcm",
        "series-0001-IMAGE-01.dcm",
        "series-0001-image-1.dcm",
        "Z.dcm",
        "\xC3\xA9.dcm",
    };
    for (auto it = sorted.rbegin(); it != sorted.rend(); ++it) {
        tree.WriteFile("names/" + *it, "x");
    }
    std::vector<std::string> expected;
    for (const std::string& name : sorted) {
        expected.push_back(AbsolutePath(tree.Path("names/" + name)));
    }
    ScanOptions options;
    EXPECT_EQ(Scan(options, "names"), expected);
}

TEST_F(FolderScanTest, LinkCycleEndsAndFilesReachedTwiceAreListedTwice) {
    tree.MakeLink("study/sub/loop", "..");          // back to the top
    tree.MakeLink("study/zz-again", "sub/deeper");  // a second way into one folder
    ScanOptions options;
    options.m_bRecursive = true;
    EXPECT_EQ(Scan(options),
              Paths({"study/.hidden.dcm", "study/a.dcm", "study/B.Dcm", "study/series.dcm/x.dcm",
                     "study/sub/y.DCM", "study/sub/deeper/z.dcm", "study/zz-again/z.dcm"}));
}

TEST_F(FolderScanTest, LinksAreClassifiedByTheirTargets) {
    tree.MakeLink("study/linked.dcm", "a.dcm");
    tree.MakeLink("study/dangling.dcm", "gone.dcm");
    tree.MakeLink("study/folder.dcm", "sub");  // a folder however it is named
    ScanOptions options;
    EXPECT_EQ(Scan(options), Paths({"study/.hidden.dcm", "study/a.dcm", "study/B.Dcm",
                                    "study/dangling.dcm", "study/linked.dcm"}));
}

TEST_F(FolderScanTest, ProbeKeepsOnlyDicomFiles) {
    MakeDicom(tree, "mixed/real.dcm");
    tree.WriteFile("mixed/fake.dcm", std::string(128, '\0') + "dicm and more");
    tree.MakeLink("mixed/dangling.dcm", "gone.dcm");
    tree.MakeLink("mixed/linked.dcm", "real.dcm");
    ScanOptions options;
    options.m_bIgnoreNonDicom = true;
    EXPECT_EQ(Scan(options, "mixed"), Paths({"mixed/linked.dcm", "mixed/real.dcm"}));
}

TEST(IsDicomFile, AcceptsAFileMadeByDcmtk) {
    TempFolder tree;
    EXPECT_TRUE(IsDicomFile(MakeDicom(tree, "made-by-dcmtk.dcm")));
}

TEST(IsDicomFile, AnswersFalseForWhatCannotBeRead) {
    TempFolder tree;
    MakeDicom(tree, "real.dcm");
    EXPECT_FALSE(IsDicomFile(""));
    EXPECT_FALSE(IsDicomFile(static_cast<const char*>(nullptr)));
    EXPECT_FALSE(IsDicomFile(tree.Path("missing.dcm")));
    EXPECT_FALSE(IsDicomFile(tree.MakeDir("folder.dcm")));
    EXPECT_FALSE(IsDicomFile(tree.MakeLink("dangling.dcm", "missing.dcm")));
    // A named pipe with no writer must not stall the probe.
    ASSERT_EQ(::mkfifo(tree.Path("pipe.dcm").c_str(), 0600), 0);
    EXPECT_FALSE(IsDicomFile(tree.Path("pipe.dcm")));
}

}  // namespace
