/*
 * Opens a lock file, creating it if needed, and takes an exclusive flock on it without waiting;
 * the lock lasts as long as the open descriptor.
 */
#include "FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

FolderLock::~FolderLock() {
    if (m_fd >= 0) {
        close(m_fd);
    }
}

FolderLock::Result FolderLock::Take(const std::string& path, std::string& error) {
    // The file itself holds nothing; O_NOFOLLOW keeps a planted link from pointing it elsewhere.
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = "cannot open the lock file " + path + ": " + std::strerror(errno);
        return Result::Failed;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved first, as close may overwrite errno.
        const int cause = errno;
        close(fd);
        if (cause == EWOULDBLOCK) {
            error = "the data folder is in use by another cirrolift-service (" + path + ")";
            return Result::Busy;
        }
        error = "cannot lock " + path + ": " + std::strerror(cause);
        return Result::Failed;
    }
    // Kept open on success, since closing it would release the lock.
    m_fd = fd;
    return Result::Locked;
}
