#include "scan/FolderListing.h"

#include <algorithm>
#include <cstdint>

#include "support/TextRules.h"

namespace {

// A name's place in the listing order. A folder's names are compared many times over while
// they are sorted, so each is folded once, and its first bytes are held as one number (a name has
// no NUL, so the padding sorts a shorter name first): most comparisons end there.
struct SortKey {
    std::uint64_t head = 0;
    std::string folded;
    FolderEntry* entry = nullptr;
};

SortKey MakeSortKey(FolderEntry& entry) {
    SortKey key{0, ToLowerAscii(entry.name), &entry};
    for (size_t i = 0; i < sizeof key.head; ++i) {
        const unsigned char byte = i < key.folded.size() ? key.folded[i] : 0;
        key.head = (key.head << 8) | byte;
    }
    return key;
}

// The folder as it is reported: its path without the trailing separator (a root keeps it).
std::string FolderForReport(const std::string& folder) {
    // Without its separator a root would name something else ("" or the current folder of "C:").
    const std::string trimmed = folder.substr(0, folder.size() - 1);
    return AbsolutePath(trimmed) == trimmed ? trimmed : folder;
}

// The entries whose type could be told, in listing order; the others go to skipped.
std::vector<FolderEntry> SortedEntries(COpenFolder& dir, const std::string& folder,
                                       std::vector<SkippedPath>& skipped) {
    std::vector<FolderEntry> listed = dir.ReadEntries();
    std::vector<SortKey> keys;
    keys.reserve(listed.size());
    for (FolderEntry& entry : listed) {
        if (entry.error.empty()) {
            keys.push_back(MakeSortKey(entry));
        } else {
            skipped.push_back(SkippedPath{folder + entry.name, entry.error});
        }
    }
    std::sort(keys.begin(), keys.end(), [](const SortKey& a, const SortKey& b) {
        if (a.head != b.head) {
            return a.head < b.head;
        }
        const int order = a.folded.compare(b.folded);
        return order != 0 ? order < 0 : a.entry->name < b.entry->name;
    });
    std::vector<FolderEntry> entries;
    entries.reserve(keys.size());
    for (SortKey& key : keys) {
        entries.push_back(std::move(*key.entry));
    }
    return entries;
}

}  // namespace

std::unique_ptr<FolderListing> ListFolder(const std::string& folder, const std::string& extension) {
    auto listing = std::make_unique<FolderListing>();
    listing->folder = folder;
    listing->dir = std::make_unique<COpenFolder>(folder);
    if (!listing->dir->IsOpen()) {
        listing->skipped.push_back(
            SkippedPath{FolderForReport(folder), listing->dir->GetErrorText()});
        return listing;
    }
    listing->entries = SortedEntries(*listing->dir, folder, listing->skipped);
    for (const FolderEntry& entry : listing->entries) {
        if (!entry.isFolder && MatchesExtension(entry.name, extension)) {
            listing->candidates.push_back(&entry);
        }
    }
    return listing;
}
