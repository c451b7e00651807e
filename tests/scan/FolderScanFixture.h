#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scan/FolderScan.h"
#include "support/FileSystem.h"
#include "testkit/TempFolder.h"

// A tree with what a study folder holds in practice: upper and lower case names, hidden files,
// a folder named like a file, nested series and files of other types.
class FolderScanTest : public ::testing::Test {
protected:
    void SetUp() override {
        tree.WriteFile("study/a.dcm", "x");
        tree.WriteFile("study/B.Dcm", "x");
        tree.WriteFile("study/c.txt", "x");
        tree.WriteFile("study/noext", "x");
        tree.WriteFile("study/.hidden.dcm", "x");
        tree.WriteFile("study/series.dcm/x.dcm", "x");
        tree.WriteFile("study/sub/y.DCM", "x");
        tree.WriteFile("study/sub/deeper/z.dcm", "x");
        tree.MakeDir("study/empty");
    }

    std::vector<std::string> Scan(ScanOptions& options, const std::string& folder = "study") {
        std::vector<std::string> files;
        ScanFolder(files, tree.Path(folder), options);
        return files;
    }

    // The paths as the scan writes them: absolute, with the platform's separators.
    std::vector<std::string> Paths(const std::vector<std::string>& relative) const {
        std::vector<std::string> out;
        for (const std::string& r : relative) {
            out.push_back(AbsolutePath(tree.Path(r)));
        }
        return out;
    }

    TempFolder tree;
};
