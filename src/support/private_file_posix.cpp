#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "support/PrivateFile.h"

namespace {

std::string SystemReason(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

// A name beside the target that nobody else can have made: O_EXCL refuses one that exists.
std::string TemporaryName(const std::string& path) {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    return path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(random() % 1000000);
}

bool WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

int CreateExclusive(const std::string& path, std::string& temporary) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        temporary = TemporaryName(path);
        const int fd =
            ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

}  // namespace

bool WritePrivateFile(const std::string& path, const std::string& bytes, std::string& error) {
    std::string temporary;
    const int fd = CreateExclusive(path, temporary);
    if (fd < 0) {
        error = SystemReason("cannot create a file beside it");
        return false;
    }
    // The mode given to open is narrowed by the umask only, never widened; fchmod makes 0600
    // exact whatever the umask.
    bool written = ::fchmod(fd, 0600) == 0 && WriteAll(fd, bytes) && ::fsync(fd) == 0;
    if (!written) {
        error = SystemReason("cannot write");
    }
    if (::close(fd) != 0 && written) {
        written = false;
        error = SystemReason("cannot write");
    }
    if (written && ::rename(temporary.c_str(), path.c_str()) != 0) {
        written = false;
        error = SystemReason("cannot put it in place");
    }
    if (!written) {
        ::unlink(temporary.c_str());
    }
    return written;
}
