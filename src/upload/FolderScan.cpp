#include "upload/FolderScan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>

#include "support/TextRules.h"

namespace {

struct DirEntry {
    std::string name;
    bool isDir = false;
};

// A folder's identity, to know when a link leads back to a folder we are already inside.
struct FolderId {
    dev_t dev;
    ino_t ino;
    bool operator==(const FolderId& other) const { return dev == other.dev && ino == other.ino; }
};

using FolderHandle = std::unique_ptr<DIR, int (*)(DIR*)>;

std::string CurrentDirectory() {
    std::string buffer(4096, '\0');
    while (::getcwd(&buffer[0], buffer.size()) == nullptr) {
        if (errno != ERANGE) {
            return "/";
        }
        buffer.resize(buffer.size() * 2);
    }
    buffer.resize(std::strlen(buffer.c_str()));
    return buffer;
}

// The folder as an absolute path ending in "/": relative text is taken from the current
// directory, and "." and ".." are resolved by name, so the listed paths read cleanly.
std::string AbsoluteFolder(const std::string& folder) {
    const std::string full =
        (!folder.empty() && folder[0] == '/') ? folder : CurrentDirectory() + "/" + folder;
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= full.size()) {
        size_t slash = full.find('/', start);
        if (slash == std::string::npos) {
            slash = full.size();
        }
        const std::string part = full.substr(start, slash - start);
        if (part == "..") {
            if (!parts.empty()) {
                parts.pop_back();
            }
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = slash + 1;
    }
    std::string out = "/";
    for (const std::string& part : parts) {
        out += part;
        out += '/';
    }
    return out;
}

// The system's text for an error number.
std::string ErrorText(int error) {
    return std::strerror(error);
}

void Skip(std::vector<SkippedPath>* skipped, std::string path, int error) {
    if (skipped != nullptr) {
        skipped->push_back(SkippedPath{std::move(path), ErrorText(error)});
    }
}

// The folder's entries without "." and "..", each classified through links, sorted by name with
// ASCII letters folded (byte order breaks ties), so every machine lists in the same order. A
// link to nothing counts as a file (its send then fails with its reason); an entry whose type
// cannot be told for another reason (too many links, gone since the listing) is skipped and
// reported under `folder`.
std::vector<DirEntry> ListFolder(DIR* dir, const std::string& folder,
                                 std::vector<SkippedPath>* skipped) {
    std::vector<DirEntry> entries;
    const int fd = ::dirfd(dir);
    while (const dirent* ent = ::readdir(dir)) {
        if (std::strcmp(ent->d_name, ".") == 0 || std::strcmp(ent->d_name, "..") == 0) {
            continue;
        }
        DirEntry entry;
        entry.name = ent->d_name;
        if (ent->d_type == DT_DIR) {
            entry.isDir = true;
        } else if (ent->d_type != DT_REG) {
            // Links, and file systems that do not tell the type, need a look at the target.
            struct stat st;
            if (::fstatat(fd, ent->d_name, &st, 0) == 0) {
                entry.isDir = S_ISDIR(st.st_mode);
            } else {
                const int error = errno;
                struct stat self;
                const bool danglingLink =
                    error == ENOENT &&
                    ::fstatat(fd, ent->d_name, &self, AT_SYMLINK_NOFOLLOW) == 0 &&
                    S_ISLNK(self.st_mode);
                if (!danglingLink) {
                    Skip(skipped, folder + entry.name, error);
                    continue;
                }
            }
        }
        entries.push_back(std::move(entry));
    }
    std::sort(entries.begin(), entries.end(), [](const DirEntry& a, const DirEntry& b) {
        const int order = CompareNoCase(a.name, b.name);
        return order != 0 ? order < 0 : a.name < b.name;
    });
    return entries;
}

// The probe's answers for the candidates of one folder. The probe's time goes into opening
// files, not into computing, so a large folder's candidates are shared among a few threads,
// each opening names within the same open folder; the answers keep the candidates' order.
std::vector<int> ProbeCandidates(int fd, const std::vector<const DirEntry*>& candidates) {
    std::vector<int> dicom(candidates.size(), 0);
    auto probe = [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) {
            dicom[i] = ProbeDicomFileAt(fd, candidates[i]->name.c_str());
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
    return dicom;
}

// The folder as it is reported: its path without the trailing "/" (the root stays "/").
std::string FolderForReport(const std::string& folder) {
    return folder.size() > 1 ? folder.substr(0, folder.size() - 1) : folder;
}

struct ScanWalk {
    std::vector<std::string>& files;
    const ScanOptions& options;
    std::vector<SkippedPath>* skipped;
    std::vector<FolderId> path;  // the folders on the way down, to end link cycles
};

void ScanAbsoluteFolder(ScanWalk& walk, const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        Skip(walk.skipped, FolderForReport(folder), errno);
        return;
    }
    FolderHandle dir(::fdopendir(fd), &::closedir);
    struct stat st;
    if (!dir) {
        Skip(walk.skipped, FolderForReport(folder), errno);
        ::close(fd);
        return;
    }
    if (::fstat(fd, &st) != 0) {
        Skip(walk.skipped, FolderForReport(folder), errno);
        return;
    }
    const FolderId id{st.st_dev, st.st_ino};
    if (std::find(walk.path.begin(), walk.path.end(), id) != walk.path.end()) {
        return;  // a link back to a folder on the way down: a cycle, not a fault
    }
    const std::vector<DirEntry> entries = ListFolder(dir.get(), folder, walk.skipped);

    std::vector<const DirEntry*> candidates;
    for (const DirEntry& entry : entries) {
        if (!entry.isDir && MatchesExtension(entry.name, walk.options.m_strExtension)) {
            candidates.push_back(&entry);
        }
    }
    // The probe opens each name within the open folder, which spares the walk down the path.
    const std::vector<int> dicom = walk.options.m_bIgnoreNonDicom
                                       ? ProbeCandidates(fd, candidates)
                                       : std::vector<int>(candidates.size(), 1);
    for (size_t i = 0; i < candidates.size(); ++i) {
        if (dicom[i] == 1) {
            walk.files.push_back(folder + candidates[i]->name);
        } else if (dicom[i] < 0) {
            Skip(walk.skipped, folder + candidates[i]->name, -dicom[i]);
        }
    }
    // Closed before going down, so a deep tree never holds one descriptor per level.
    dir.reset();

    if (!walk.options.m_bRecursive) {
        return;
    }
    walk.path.push_back(id);
    for (const DirEntry& entry : entries) {
        if (entry.isDir) {
            ScanAbsoluteFolder(walk, folder + entry.name + "/");
        }
    }
    walk.path.pop_back();
}

}  // namespace

void ScanFolder(std::vector<std::string>& files, std::string folder, ScanOptions& options,
                std::vector<SkippedPath>* skipped) {
    if (options.m_strExtension.empty()) {
        options.m_strExtension = "*";
    }
    ScanWalk walk{files, options, skipped, {}};
    ScanAbsoluteFolder(walk, AbsoluteFolder(folder));
}
