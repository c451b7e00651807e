#include "scan/FolderScan.h"

#include <algorithm>
#include <functional>
#include <system_error>
#include <thread>

#include "support/FileSystem.h"
#include "support/TextRules.h"

namespace {

// The folder as an absolute path ending in the separator: relative text is taken from the
// current directory, and "." and ".." are resolved by name, so the listed paths read cleanly.
std::string AbsoluteFolder(const std::string& folder) {
    std::string absolute = AbsolutePath(folder);
    if (absolute.empty() || !IsPathSeparator(absolute.back())) {
        absolute += kPathSeparator;
    }
    return absolute;
}

void Skip(std::vector<SkippedPath>* skipped, std::string path, const std::string& reason) {
    if (skipped != nullptr) {
        skipped->push_back(SkippedPath{std::move(path), reason});
    }
}

// The folder's entries, each classified through links, sorted by name with ASCII letters folded
// (byte order breaks ties), so every machine lists in the same order. A link to nothing counts
// as a file (its send then fails with its reason); an entry whose type cannot be told for
// another reason (too many links, gone since the listing) is skipped and reported under
// `folder`.
std::vector<FolderEntry> ListFolder(COpenFolder& dir, const std::string& folder,
                                    std::vector<SkippedPath>* skipped) {
    std::vector<FolderEntry> entries;
    for (FolderEntry& entry : dir.ReadEntries()) {
        if (entry.error.empty()) {
            entries.push_back(std::move(entry));
        } else {
            Skip(skipped, folder + entry.name, entry.error);
        }
    }
    std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) {
        const int order = CompareNoCase(a.name, b.name);
        return order != 0 ? order < 0 : a.name < b.name;
    });
    return entries;
}

// The answers for the candidates of one folder: 1 keep, 0 leave out (not DICOM under the
// filter), -1 cannot be opened (reason in whyNot). The time goes into opening files, not into
// computing, so a large folder's candidates are shared among a few threads, each opening names
// within the same open folder; the answers keep the candidates' order.
using CandidateLook = std::function<int(const std::string& name, std::string& whyNot)>;

std::vector<int> LookAtCandidates(const std::vector<const FolderEntry*>& candidates,
                                  std::vector<std::string>& whyNot, const CandidateLook& look) {
    std::vector<int> answers(candidates.size(), 0);
    whyNot.assign(candidates.size(), std::string());
    auto probe = [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) {
            answers[i] = look(candidates[i]->name, whyNot[i]);
        }
    };
    constexpr size_t kPerThread = 256;
    const size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const size_t parts = std::min({cores, size_t{4}, candidates.size() / kPerThread + 1});
    std::vector<std::thread> helpers;
    const size_t slice = (candidates.size() + parts - 1) / parts;
    for (size_t part = 1; part < parts; ++part) {
        const size_t begin = std::min(candidates.size(), part * slice);
        const size_t end = std::min(candidates.size(), begin + slice);
        try {
            helpers.emplace_back(probe, begin, end);
        } catch (const std::system_error&) {
            probe(begin, end);  // no thread to spare: this one does the slice itself
        }
    }
    probe(0, std::min(candidates.size(), slice));
    for (std::thread& helper : helpers) {
        helper.join();
    }
    return answers;
}

// How one candidate is looked at: probed under the filter, examined when an examiner wants it,
// otherwise taken unopened.
CandidateLook LookFor(const COpenFolder& dir, const std::string& folder, const ScanOptions& options,
                      FileExaminer* examiner) {
    const bool filter = options.m_bIgnoreNonDicom;
    if (examiner != nullptr && (filter || examiner->ExaminesEveryFile())) {
        return [&dir, &folder, examiner, filter](const std::string& name, std::string& whyNot) {
            CReadFile file = dir.OpenFile(name);
            if (!file.IsOpen()) {
                whyNot = file.GetErrorText();
                return filter ? -1 : 1;
            }
            const bool dicom = examiner->Examine(folder + name, file);
            return dicom || !filter ? 1 : 0;
        };
    }
    if (filter) {
        return [&dir](const std::string& name, std::string& whyNot) {
            return ProbeDicomFileIn(dir, name, whyNot);
        };
    }
    return {};
}

// The folder as it is reported: its path without the trailing separator (a root keeps it).
std::string FolderForReport(const std::string& folder) {
    // Without its separator a root would name something else ("" or the current folder of "C:").
    const std::string trimmed = folder.substr(0, folder.size() - 1);
    return AbsolutePath(trimmed) == trimmed ? trimmed : folder;
}

struct ScanWalk {
    std::vector<std::string>& files;
    const ScanOptions& options;
    std::vector<SkippedPath>* skipped;
    FileExaminer* examiner;
    std::vector<bool>* listedRegular;
    std::vector<FolderIdentity> path;  // the folders on the way down, to end link cycles
};

// The folder's matching files, in name order; false when the folder cannot be opened or is
// already on the way down. The folder is closed on return, so a deep tree never holds one open
// folder per level.
bool ListMatchingFiles(ScanWalk& walk, const std::string& folder, std::vector<FolderEntry>& entries,
                       FolderIdentity& id) {
    COpenFolder dir(folder);
    if (!dir.IsOpen()) {
        Skip(walk.skipped, FolderForReport(folder), dir.GetErrorText());
        return false;
    }
    id = dir.Identity();
    if (std::find(walk.path.begin(), walk.path.end(), id) != walk.path.end()) {
        return false;  // a link back to a folder on the way down: a cycle, not a fault
    }
    entries = ListFolder(dir, folder, walk.skipped);

    std::vector<const FolderEntry*> candidates;
    for (const FolderEntry& entry : entries) {
        if (!entry.isFolder && MatchesExtension(entry.name, walk.options.m_strExtension)) {
            candidates.push_back(&entry);
        }
    }
    // Each name is opened within the open folder, which spares the walk down the path.
    std::vector<std::string> whyNot(candidates.size());
    const CandidateLook look = LookFor(dir, folder, walk.options, walk.examiner);
    const std::vector<int> answers =
        look ? LookAtCandidates(candidates, whyNot, look) : std::vector<int>(candidates.size(), 1);
    for (size_t i = 0; i < candidates.size(); ++i) {
        if (answers[i] == 1) {
            walk.files.push_back(folder + candidates[i]->name);
            if (walk.listedRegular != nullptr) {
                walk.listedRegular->push_back(candidates[i]->isRegular);
            }
        } else if (answers[i] < 0) {
            Skip(walk.skipped, folder + candidates[i]->name, whyNot[i]);
        }
    }
    return true;
}

void ScanAbsoluteFolder(ScanWalk& walk, const std::string& folder) {
    std::vector<FolderEntry> entries;
    FolderIdentity id;
    if (!ListMatchingFiles(walk, folder, entries, id) || !walk.options.m_bRecursive) {
        return;
    }
    walk.path.push_back(id);
    for (const FolderEntry& entry : entries) {
        if (entry.isFolder) {
            ScanAbsoluteFolder(walk, folder + entry.name + kPathSeparator);
        }
    }
    walk.path.pop_back();
}

}  // namespace

void ScanFolder(std::vector<std::string>& files, std::string folder, ScanOptions& options,
                const ScanExtras& extras) {
    if (options.m_strExtension.empty()) {
        options.m_strExtension = "*";
    }
    ScanWalk walk{files, options, extras.skipped, extras.examiner, extras.listedRegular, {}};
    ScanAbsoluteFolder(walk, AbsoluteFolder(folder));
}
