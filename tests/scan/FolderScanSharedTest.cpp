#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "FolderScanFixture.h"

// The scan and the probe through plain files and folders, which every platform has.
namespace {

struct MatchCase {
    const char* name;
    const char* extension;
    bool matches;
};

TEST(MatchesExtension, FollowsTheNameRules) {
    const MatchCase cases[] = {
        {"a.dcm", "dcm", true},      {"B.Dcm", "DCM", true},      {"a.dcmx", "dcm", false},
        {"adcm", "dcm", false},      {".dcm", "dcm", true},       {"a.b.dcm", "dcm", true},
        {"a.dcm.bak", "dcm", false}, {"noext", "*", true},        {"a.txt", "*", true},
        {"a..dcm", ".dcm", true},    {"a.dcm", ".dcm", false},    {"a.dc1", "dc?", true},
        {"a.dc", "dc?", false},      {"a.d\xC3\xA9", "d?", true},  // ? takes one whole character
        {"a.dicom", "d*m", true},    {"a.dim", "d*m", true},      {"a.dimx", "d*m", false},
        {"noext", "d*", false},      {"a.[x]", "[x]", true},  // brackets are plain characters
        {"a.x", "[x]", false},
    };
    for (const MatchCase& c : cases) {
        EXPECT_EQ(MatchesExtension(c.name, c.extension), c.matches)
            << c.name << " with " << c.extension;
    }
}

TEST_F(FolderScanTest, TakesOnlyTheFoldersOwnFilesWithoutRecursion) {
    ScanOptions options;
    EXPECT_EQ(Scan(options), Paths({"study/.hidden.dcm", "study/a.dcm", "study/B.Dcm"}));
}

TEST_F(FolderScanTest, WalksSubfoldersDepthFirstInNameOrder) {
    ScanOptions options;
    options.m_bRecursive = true;
    EXPECT_EQ(Scan(options),
              Paths({"study/.hidden.dcm", "study/a.dcm", "study/B.Dcm", "study/series.dcm/x.dcm",
                     "study/sub/y.DCM", "study/sub/deeper/z.dcm"}));
}

TEST_F(FolderScanTest, EmptyExtensionTakesEveryFileAndBecomesStar) {
    ScanOptions options;
    options.m_strExtension = "";
    EXPECT_EQ(Scan(options), Paths({"study/.hidden.dcm", "study/a.dcm", "study/B.Dcm",
                                    "study/c.txt", "study/noext"}));
    EXPECT_EQ(options.m_strExtension, "*");
}

TEST_F(FolderScanTest, AppendsToWhatTheListHolds) {
    std::vector<std::string> files = {"first"};
    ScanOptions options;
    ScanFolder(files, tree.Path("study/sub"), options);
    ScanFolder(files, tree.Path("study/sub"), options);
    std::vector<std::string> expected = {"first"};
    for (const std::string& path : Paths({"study/sub/y.DCM", "study/sub/y.DCM"})) {
        expected.push_back(path);
    }
    EXPECT_EQ(files, expected);
}

TEST_F(FolderScanTest, MissingFolderAddsNothing) {
    ScanOptions options;
    options.m_bRecursive = true;
    EXPECT_TRUE(Scan(options, "no-such-folder").empty());
    EXPECT_TRUE(Scan(options, "study/a.dcm").empty());  // a file is not a folder
}

TEST_F(FolderScanTest, ProbeKeepsNameOrderInALargeFolder) {
    // Enough files that the probe shares them among threads.
    const std::string dicom = std::string(128, '\0') + "DICM";
    std::vector<std::string> expected;
    for (int i = 0; i < 1500; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "large/IM%04d.dcm", i);
        tree.WriteFile(name, i % 3 == 0 ? dicom : std::string("not dicom"));
        if (i % 3 == 0) {
            expected.push_back(AbsolutePath(tree.Path(name)));
        }
    }
    ScanOptions options;
    options.m_bIgnoreNonDicom = true;
    EXPECT_EQ(Scan(options, "large"), expected);
}

// Answers by the probe's rule from the open file, and counts how often each path was handed to
// it; called from several threads at once.
class CountingExaminer : public FileExaminer {
public:
    explicit CountingExaminer(bool everyFile) : m_everyFile(everyFile) {}
    bool ExaminesEveryFile() const override { return m_everyFile; }
    bool Examine(const std::string& path, CReadFile& file) override {
        char bytes[4] = {};
        const bool dicom =
            file.ReadAt(bytes, sizeof bytes, 128) == 4 && std::string(bytes, 4) == "DICM";
        const std::lock_guard<std::mutex> hold(m_lock);
        ++m_calls[path];
        return dicom;
    }
    std::map<std::string, int> Calls() {
        const std::lock_guard<std::mutex> hold(m_lock);
        return m_calls;
    }

private:
    const bool m_everyFile;
    std::mutex m_lock;
    std::map<std::string, int> m_calls;
};

// Enough folders, nested, and enough files in each that the folders ahead are listed and their
// files opened while the walk is still appending earlier ones: the order stays the walk's, and
// each file is opened once at most, and only when something asks for it.
TEST_F(FolderScanTest, ManyFoldersKeepTheWalkOrderAndOpenEachFileOnceAtMost) {
    const std::string dicom = std::string(128, '\0') + "DICM";
    std::vector<std::string> all;
    std::vector<std::string> dicomOnes;
    for (int folder = 0; folder < 12; ++folder) {
        char top[32];
        std::snprintf(top, sizeof top, "many/S%02d", folder);
        for (const std::string& at : {std::string(top), std::string(top) + "/deep"}) {
            for (int i = 0; i < 150; ++i) {
                char name[32];
                std::snprintf(name, sizeof name, "/im%03d.dcm", i);
                tree.WriteFile(at + name, i % 4 == 0 ? dicom : std::string("plain"));
                all.push_back(AbsolutePath(tree.Path(at + name)));
                if (i % 4 == 0) {
                    dicomOnes.push_back(all.back());
                }
            }
        }
    }
    const struct {
        const char* label;
        bool filter;
        bool examinesEveryFile;
        bool opened;  // every file is handed to the examiner
    } cases[] = {
        {"names only", false, false, false},
        {"probed", true, false, true},
        {"examined", false, true, true},
        {"probed and examined", true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ScanOptions options;
        options.m_bRecursive = true;
        options.m_bIgnoreNonDicom = c.filter;
        CountingExaminer examiner(c.examinesEveryFile);
        ScanExtras extras;
        extras.examiner = &examiner;
        std::vector<std::string> files;
        ScanFolder(files, tree.Path("many"), options, extras);
        EXPECT_EQ(files, c.filter ? dicomOnes : all);

        std::map<std::string, int> expectedCalls;
        if (c.opened) {
            for (const std::string& path : all) {
                expectedCalls[path] = 1;
            }
        }
        EXPECT_EQ(examiner.Calls(), expectedCalls);
    }
}

// A scan watched from another thread counts each file it lists, whichever way it looks at
// them, and one asked to stop before it begins lists nothing.
TEST_F(FolderScanTest, ProgressCountsTheFilesFoundAndAStopEndsTheScan) {
    tree.WriteFile("signed/a.dcm", std::string(128, '\0') + "DICM");
    tree.WriteFile("signed/b.dcm", std::string(128, '\0') + "DICM");
    tree.WriteFile("signed/plain.dcm", "x");
    const struct {
        const char* label;
        const char* folder;
        bool recursive;
        bool filter;
    } cases[] = {
        {"names only", "study", false, false},
        {"into subfolders", "study", true, false},
        {"probed", "signed", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ScanOptions options;
        options.m_bRecursive = c.recursive;
        options.m_bIgnoreNonDicom = c.filter;
        ScanProgress progress;
        ScanExtras extras;
        extras.progress = &progress;
        std::vector<std::string> files;
        ScanFolder(files, tree.Path(c.folder), options, extras);
        EXPECT_FALSE(files.empty());
        EXPECT_EQ(progress.nFilesFound.load(), files.size());

        ScanProgress stopped;
        stopped.bStop = true;
        extras.progress = &stopped;
        files.clear();
        ScanFolder(files, tree.Path(c.folder), options, extras);
        EXPECT_EQ(files, std::vector<std::string>());
    }
}

// Stops the scan it examines for once it has seen `after` files, as Cancel would from the
// window's thread.
class StoppingExaminer : public FileExaminer {
public:
    StoppingExaminer(ScanProgress& progress, int after) : m_progress(progress), m_after(after) {}
    bool ExaminesEveryFile() const override { return true; }
    bool Examine(const std::string&, CReadFile&) override {
        if (++m_calls >= m_after) {
            m_progress.bStop = true;
        }
        return true;
    }
    int Calls() const { return m_calls.load(); }

private:
    ScanProgress& m_progress;
    const int m_after;
    std::atomic<int> m_calls{0};
};

// A stop in the middle of a scan of many folders ends it soon: the files not yet reached are
// neither opened nor listed, and what was found until then keeps the walk's order.
TEST_F(FolderScanTest, AStopInTheMiddleEndsTheScanWithWhatWasFound) {
    std::vector<std::string> all;
    for (int folder = 0; folder < 20; ++folder) {
        for (int i = 0; i < 100; ++i) {
            char name[48];
            std::snprintf(name, sizeof name, "stop/S%02d/im%03d.dcm", folder, i);
            tree.WriteFile(name, "x");
            all.push_back(AbsolutePath(tree.Path(name)));
        }
    }
    ScanOptions options;
    options.m_bRecursive = true;
    ScanProgress progress;
    StoppingExaminer examiner(progress, 150);
    ScanExtras extras;
    extras.progress = &progress;
    extras.examiner = &examiner;
    std::vector<std::string> files;
    ScanFolder(files, tree.Path("stop"), options, extras);

    EXPECT_GE(files.size(), 150u);
    EXPECT_LT(files.size(), all.size() / 2);
    EXPECT_LT(examiner.Calls(), static_cast<int>(all.size()) / 2);
    EXPECT_TRUE(std::is_sorted(files.begin(), files.end()));
    EXPECT_TRUE(std::includes(all.begin(), all.end(), files.begin(), files.end()));
    EXPECT_EQ(progress.nFilesFound.load(), files.size());
}

struct ProbeCase {
    const char* label;
    std::string content;
    bool dicom;
};

TEST(IsDicomFile, LooksForTheSignatureAtOffset128) {
    TempFolder tree;
    const std::string preamble(128, '\0');
    const ProbeCase cases[] = {
        {"exactly the signature", preamble + "DICM", true},
        {"signature and data", preamble + "DICM" + std::string(100, 'x'), true},
        {"preamble of any bytes", std::string(128, 'z') + "DICM", true},
        {"one byte short", preamble + "DIC", false},
        {"empty", "", false},
        {"lower case", preamble + "dicm", false},
        {"other letters", preamble + "DICN", false},
        {"signature one byte early", std::string(127, '\0') + "DICM", false},
    };
    for (const ProbeCase& c : cases) {
        const std::string path = tree.WriteFile(c.label, c.content);
        EXPECT_EQ(IsDicomFile(path), c.dicom) << c.label;
    }
}

}  // namespace
