/*
 * Answers questions about paths, lists folders and reads files through POSIX calls. The path
 * functions ask the system afresh by name, so an answer may be outdated by the time it is used.
 * CReadFile and COpenFolder hold a descriptor instead, and keep to the same file or folder even if
 * its name is moved. Failures of these two are kept as strerror text.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "support/FileSystem.h"

namespace {

std::string ErrorText(int error) {
    return std::strerror(error);
}

// Doubles the buffer from 4096 bytes while getcwd reports ERANGE; another failure, such as a
// removed working folder, yields "/".
std::string CurrentFolder() {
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

// Non-blocking, so that a named pipe or a device can never hold the caller at the open or at a
// read; it is told apart by Measure() or fails its read.
constexpr int kReadFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

// Must directly follow the open: for a negative fd it reads errno, which a call in between could
// overwrite.
CReadFile FileFromOpen(int fd) {
    return fd >= 0 ? CReadFile(fd, std::string()) : CReadFile(-1, ErrorText(errno));
}

}  // namespace

bool IsPathSeparator(char c) {
    return c == '/';
}

// Works on the text alone, so links are not followed and the path need not exist. Empty parts and
// "." vanish, and ".." drops the part before it: "/a//b/../c/" becomes "/a/c", while "/.." stays
// at "/".
std::string AbsolutePath(const std::string& path) {
    const std::string full =
        (!path.empty() && path[0] == '/') ? path : CurrentFolder() + "/" + path;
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
    std::string out;
    for (const std::string& part : parts) {
        out += '/';
        out += part;
    }
    return out.empty() ? "/" : out;
}

std::string ResolvedPath(const std::string& path) {
    // Given a null buffer, realpath allocates the result with malloc, hence free as the deleter.
    // It fails when the path does not exist.
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                         &std::free);
    return resolved ? std::string(resolved.get()) : std::string();
}

// lstat looks at the name itself, so a link whose target is gone still counts as existing; the
// checks below use stat, which follows links.
bool PathExists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

bool IsRegularFile(const std::string& path) {
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool RegularFileSize(const std::string& path, std::uint64_t& size) {
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    size = static_cast<std::uint64_t>(info.st_size);
    return true;
}

bool IsFolder(const std::string& path) {
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool PathSize(const std::string& path, std::uint64_t& size) {
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0) {
        return false;
    }
    size = static_cast<std::uint64_t>(info.st_size);
    return true;
}

// A folder that cannot be opened gives the same empty list as an empty one. Names keep the order
// of readdir, which is not sorted.
std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") {
                names.push_back(name);
            }
        }
        ::closedir(dir);
    }
    return names;
}

CReadFile::CReadFile(const std::string& path) {
    *this = FileFromOpen(::open(path.c_str(), kReadFlags));
}

void CReadFile::Close() {
    if (m_native >= 0) {
        ::close(static_cast<int>(m_native));
        m_native = -1;
    }
}

// Asks the open descriptor, not the path, so the answer fits the file that ReadAt reads. On
// failure both outputs keep their values.
bool CReadFile::Measure(FileKind& kind, std::uint64_t& size) {
    struct stat info {};
    if (::fstat(static_cast<int>(m_native), &info) != 0) {
        m_strErrorText = ErrorText(errno);
        return false;
    }
    const mode_t mode = info.st_mode;
    kind = S_ISREG(mode)                    ? FileKind::Regular
           : S_ISDIR(mode)                  ? FileKind::Folder
           : S_ISFIFO(mode)                 ? FileKind::Pipe
           : S_ISSOCK(mode)                 ? FileKind::Socket
           : S_ISCHR(mode) || S_ISBLK(mode) ? FileKind::Device
                                            : FileKind::Other;
    size = static_cast<std::uint64_t>(info.st_size);
    return true;
}

// pread takes its own offset and leaves the descriptor's position alone, so calls do not depend on
// each other. The result may be less than size, is 0 at the end of a file and -1 on failure.
long long CReadFile::ReadAt(char* buffer, std::size_t size, std::uint64_t offset) {
    ssize_t got;
    do {
        got = ::pread(static_cast<int>(m_native), buffer, size, static_cast<off_t>(offset));
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        m_strErrorText = ErrorText(errno);
    }
    return got;
}

struct COpenFolder::Handle {
    DIR* dir = nullptr;  // owns the folder's descriptor
    FolderIdentity id;
    int Fd() const { return ::dirfd(dir); }
    ~Handle() { ::closedir(dir); }
};

COpenFolder::COpenFolder(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        m_strErrorText = ErrorText(errno);
        return;
    }
    // On success the DIR owns fd and closedir closes it; only on failure must fd be closed by
    // hand, after errno has been turned into text.
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        m_strErrorText = ErrorText(errno);
        ::close(fd);
        return;
    }
    // From here the handle's destructor closes the folder, also on the early return below, which
    // leaves m_handle empty.
    auto handle = std::make_unique<Handle>();
    handle->dir = dir;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        m_strErrorText = ErrorText(errno);
        return;
    }
    handle->id = FolderIdentity{static_cast<std::uint64_t>(st.st_dev),
                                static_cast<std::uint64_t>(st.st_ino)};
    m_handle = std::move(handle);
}

COpenFolder::~COpenFolder() = default;

FolderIdentity COpenFolder::Identity() const {
    return m_handle ? m_handle->id : FolderIdentity{};
}

namespace {

// The kind of an entry the listing could not tell by itself: a link, or a file system that
// does not say.
void ClassifyThroughLinks(int fd, FolderEntry& entry) {
    struct stat st {};
    if (::fstatat(fd, entry.name.c_str(), &st, 0) == 0) {
        entry.isFolder = S_ISDIR(st.st_mode);
        entry.isRegular = S_ISREG(st.st_mode);
        return;
    }
    // Saved first, because the second fstatat may overwrite errno. A dangling link is not reported
    // as an error: both flags just stay false.
    const int error = errno;
    struct stat self {};
    const bool danglingLink = error == ENOENT &&
                              ::fstatat(fd, entry.name.c_str(), &self, AT_SYMLINK_NOFOLLOW) == 0 &&
                              S_ISLNK(self.st_mode);
    if (!danglingLink) {
        entry.error = ErrorText(error);
    }
}

}  // namespace

// Rewinds first, so a repeated call lists from the start again. d_type spares a stat for plain
// files and folders; the rest, links included, goes through ClassifyThroughLinks.
std::vector<FolderEntry> COpenFolder::ReadEntries() {
    std::vector<FolderEntry> entries;
    if (!m_handle) {
        return entries;
    }
    ::rewinddir(m_handle->dir);
    while (const dirent* ent = ::readdir(m_handle->dir)) {
        if (std::strcmp(ent->d_name, ".") == 0 || std::strcmp(ent->d_name, "..") == 0) {
            continue;
        }
        FolderEntry entry;
        entry.name = ent->d_name;
        if (ent->d_type == DT_DIR) {
            entry.isFolder = true;
        } else if (ent->d_type == DT_REG) {
            entry.isRegular = true;
        } else {
            ClassifyThroughLinks(m_handle->Fd(), entry);
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

CReadFile COpenFolder::OpenFile(const std::string& name) const {
    if (!m_handle) {
        return CReadFile(-1, ErrorText(EBADF));
    }
    // openat looks a relative name up in the open folder itself, so this still works after the
    // folder is renamed.
    return FileFromOpen(::openat(m_handle->Fd(), name.c_str(), kReadFlags));
}
