#pragma once

#include <memory>
#include <string>
#include <vector>

#include "scan/FolderScan.h"
#include "support/FileSystem.h"

// One folder as the scan lists it. The folder stays open while the listing lives, so that its
// candidates are opened within it.
struct FolderListing {
    std::string folder;                // absolute, ending in the separator
    std::unique_ptr<COpenFolder> dir;  // never null; not open when the folder could not be opened
    // Every entry, classified through links, sorted by name with ASCII letters folded (byte
    // order breaks ties), so every machine lists in the same order.
    std::vector<FolderEntry> entries;
    // The files whose names match the extension, in the entries' order.
    std::vector<const FolderEntry*> candidates;
    // What could not be read: the folder itself, or entries whose type could not be told (too
    // many links, gone since the listing), in the order met.
    std::vector<SkippedPath> skipped;
};

// Opens and lists one folder (an absolute path ending in the separator). Safe to call from
// several threads at once.
std::unique_ptr<FolderListing> ListFolder(const std::string& folder, const std::string& extension);
