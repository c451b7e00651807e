#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "support/DataFolder.h"

namespace {

std::string Failed(const char* what, const std::string& path) {
    return std::string(what) + " \"" + path + "\": " + std::strerror(errno);
}

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') {
        const passwd* pw = getpwuid(getuid());
        home = pw != nullptr ? pw->pw_dir : nullptr;
    }
    return home != nullptr ? std::string(home) : std::string();
}

// One folder level; an existing one must be a folder (through links, as a home may be a link).
bool MakeOneFolder(const std::string& path, std::string& error) {
    if (::mkdir(path.c_str(), 0700) == 0) {
        // mkdir applies the umask, which can only narrow 0700; the mode is exact then.
        return true;
    }
    if (errno != EEXIST) {
        error = Failed("Cannot make the folder", path);
        return false;
    }
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        errno = ENOTDIR;
        error = Failed("Cannot use the folder", path);
        return false;
    }
    return true;
}

// Closing any descriptor of a file drops every POSIX lock this program holds on it, SQLite's own
// included when the file belongs to a store that is open here. So an existing file is reached
// through an O_PATH descriptor, which opens nothing and whose closing drops nothing. fchmod does
// not take one; the file's /proc name does, and names that very file, which no link can change.
bool NarrowExisting(const std::string& path, bool mayBeAbsent, std::string& error) {
    const int fd = ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd == -1) {
        if (errno == ENOENT && mayBeAbsent) {
            return true;
        }
        error = Failed("Cannot open", path);
        return false;
    }
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0;
    if (ok && !S_ISREG(info.st_mode)) {
        errno = EINVAL;  // a link, opened as itself, comes here too
        ok = false;
    }
    const std::string byDescriptor = "/proc/self/fd/" + std::to_string(fd);
    ok = ok && ((info.st_mode & 07777) == 0600 || ::chmod(byDescriptor.c_str(), 0600) == 0);
    if (!ok) {
        error = Failed("Cannot keep to its owner", path);
    }
    ::close(fd);
    return ok;
}

}  // namespace

std::string UserDataFolder() {
    // The XDG rules ignore a relative value.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg != nullptr && xdg[0] == '/') {
        return std::string(xdg) + "/cirrolift";
    }
    const std::string home = HomeFolder();
    return home.empty() ? std::string() : home + "/.local/share/cirrolift";
}

bool MakePrivateFolder(const std::string& path, std::string& error) {
    if (path.empty()) {
        error = "No folder named";
        return false;
    }
    for (size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        if (slash > 0 && path[slash - 1] != '/' && !MakeOneFolder(path.substr(0, slash), error)) {
            return false;
        }
    }
    return path.back() == '/' || MakeOneFolder(path, error);
}

bool MakeOwnerOnlyFile(const std::string& path, bool create, std::string& error) {
    if (create) {
        // A file made here is new, so no descriptor of it can hold a lock yet.
        const int fd =
            ::open(path.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd != -1) {
            // The umask may have taken the owner's own bits away.
            const bool ok = ::fchmod(fd, 0600) == 0;
            if (!ok) {
                error = Failed("Cannot keep to its owner", path);
            }
            ::close(fd);
            return ok;
        }
        if (errno != EEXIST) {
            error = Failed("Cannot make", path);
            return false;
        }
    }
    return NarrowExisting(path, !create, error);
}
