#include "upload/FolderScan.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>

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

bool IsDirectoryFollowingLinks(const std::string& path) {
    struct stat st;
    // A link to nothing, or an entry gone since the listing, counts as a file.
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The folder's entries without "." and "..", each classified through links, sorted by name with
// ASCII letters folded (byte order breaks ties), so every machine lists in the same order.
std::vector<DirEntry> ListFolder(const std::string& folder) {
    std::vector<DirEntry> entries;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), &::closedir);
    if (!dir) {
        return entries;
    }
    while (const dirent* ent = ::readdir(dir.get())) {
        if (std::strcmp(ent->d_name, ".") == 0 || std::strcmp(ent->d_name, "..") == 0) {
            continue;
        }
        DirEntry entry;
        entry.name = ent->d_name;
        if (ent->d_type == DT_DIR) {
            entry.isDir = true;
        } else if (ent->d_type != DT_REG) {
            // Links, and file systems that do not tell the type, need a look at the target.
            entry.isDir = IsDirectoryFollowingLinks(folder + entry.name);
        }
        entries.push_back(std::move(entry));
    }
    std::sort(entries.begin(), entries.end(), [](const DirEntry& a, const DirEntry& b) {
        const int order = CompareNoCase(a.name, b.name);
        return order != 0 ? order < 0 : a.name < b.name;
    });
    return entries;
}

void ScanAbsoluteFolder(std::vector<std::string>& files, const std::string& folder,
                        const ScanOptions& options, std::vector<FolderId>& path) {
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0) {
        return;
    }
    const FolderId id{st.st_dev, st.st_ino};
    if (std::find(path.begin(), path.end(), id) != path.end()) {
        return;
    }
    const std::vector<DirEntry> entries = ListFolder(folder);

    for (const DirEntry& entry : entries) {
        if (entry.isDir || !MatchesExtension(entry.name, options.m_strExtension)) {
            continue;
        }
        std::string full = folder + entry.name;
        if (!options.m_bIgnoreNonDicom || IsDicomFile(full)) {
            files.push_back(std::move(full));
        }
    }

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
