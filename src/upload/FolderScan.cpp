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

// The folder's entries without "." and "..", each classified through links (a link to nothing,
// or an entry gone since the listing, counts as a file), sorted by name with ASCII letters folded
// (byte order breaks ties), so every machine lists in the same order.
std::vector<DirEntry> ListFolder(DIR* dir) {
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
            entry.isDir = ::fstatat(fd, ent->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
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
std::vector<char> ProbeCandidates(int fd, const std::vector<const DirEntry*>& candidates) {
    std::vector<char> dicom(candidates.size(), 0);
    auto probe = [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) {
            dicom[i] = IsDicomFileAt(fd, candidates[i]->name.c_str()) ? 1 : 0;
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

void ScanAbsoluteFolder(std::vector<std::string>& files, const std::string& folder,
                        const ScanOptions& options, std::vector<FolderId>& path) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    FolderHandle dir(::fdopendir(fd), &::closedir);
    struct stat st;
    if (!dir) {
        ::close(fd);
        return;
    }
    if (::fstat(fd, &st) != 0) {
        return;
    }
    const FolderId id{st.st_dev, st.st_ino};
    if (std::find(path.begin(), path.end(), id) != path.end()) {
        return;
    }
    const std::vector<DirEntry> entries = ListFolder(dir.get());

    std::vector<const DirEntry*> candidates;
    for (const DirEntry& entry : entries) {
        if (!entry.isDir && MatchesExtension(entry.name, options.m_strExtension)) {
            candidates.push_back(&entry);
        }
    }
    // The probe opens each name within the open folder, which spares the walk down the path.
    const std::vector<char> dicom = options.m_bIgnoreNonDicom
                                        ? ProbeCandidates(fd, candidates)
                                        : std::vector<char>(candidates.size(), 1);
    for (size_t i = 0; i < candidates.size(); ++i) {
        if (dicom[i]) {
            files.push_back(folder + candidates[i]->name);
        }
    }
    // Closed before going down, so a deep tree never holds one descriptor per level.
    dir.reset();

    if (!options.m_bRecursive) {
        return;
    }
    path.push_back(id);
    for (const DirEntry& entry : entries) {
        if (entry.isDir) {
            ScanAbsoluteFolder(files, folder + entry.name + "/", options, path);
        }
    }
    path.pop_back();
}

}  // namespace

void ScanFolder(std::vector<std::string>& files, std::string folder, ScanOptions& options) {
    if (options.m_strExtension.empty()) {
        options.m_strExtension = "*";
    }
    std::vector<FolderId> path;
    ScanAbsoluteFolder(files, AbsoluteFolder(folder), options, path);
}
