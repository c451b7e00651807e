#include "scan/FolderListing.h"

#include <algorithm>
#include <cstdint>

#include "support/TextRules.h"

namespace {

// A name's place in the listing order. A folder's names are compared many times over while
// they are sorted, so the first bytes of each, folded, are held as one number (a name has no
// NUL, so the padding sorts a shorter name first): most comparisons end there, and the sort
// moves small keys rather than names.
struct SortKey {
    std::uint64_t head = 0;
    std::uint32_t index = 0;
};

constexpr std::size_t kHeadBytes = sizeof(std::uint64_t);

SortKey MakeSortKey(const std::string& name, std::uint32_t index) {
    SortKey key{0, index};
    for (std::size_t i = 0; i < kHeadBytes; ++i) {
        const auto byte = static_cast<unsigned char>(i < name.size() ? ToLowerAscii(name[i]) : 0);
        key.head = (key.head << 8) | byte;
    }
    return key;
}

// For names whose first bytes fold alike: the rest folded, then the shorter first, then the
// bytes as they are.
bool FoldedTailLess(const std::string& a, const std::string& b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = std::min(common, kHeadBytes); i < common; ++i) {
        const auto ca = static_cast<unsigned char>(ToLowerAscii(a[i]));
        const auto cb = static_cast<unsigned char>(ToLowerAscii(b[i]));
        if (ca != cb) {
            return ca < cb;
        }
    }
    return a.size() != b.size() ? a.size() < b.size() : a < b;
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
    for (std::size_t i = 0; i < listed.size(); ++i) {
        if (listed[i].error.empty()) {
            keys.push_back(MakeSortKey(listed[i].name, static_cast<std::uint32_t>(i)));
        } else {
            skipped.push_back(SkippedPath{folder + listed[i].name, listed[i].error});
        }
    }
    std::sort(keys.begin(), keys.end(), [&listed](const SortKey& a, const SortKey& b) {
        if (a.head != b.head) {
            return a.head < b.head;
        }
        return FoldedTailLess(listed[a.index].name, listed[b.index].name);
    });
    std::vector<FolderEntry> entries;
    entries.reserve(keys.size());
    for (const SortKey& key : keys) {
        entries.push_back(std::move(listed[key.index]));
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
