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
    const int flags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | (create ? O_CREAT : 0);
    const int fd = ::open(path.c_str(), flags, 0600);
    if (fd == -1) {
        if (errno == ENOENT && !create) {
            return true;
        }
        error = Failed("Cannot open", path);
        return false;
    }
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0;
    if (ok && !S_ISREG(info.st_mode)) {
        errno = EINVAL;
        ok = false;
    }
    ok = ok && ((info.st_mode & 07777) == 0600 || ::fchmod(fd, 0600) == 0);
    if (!ok) {
        error = Failed("Cannot keep to its owner", path);
    }
    ::close(fd);
    return ok;
}
