#pragma once

#include <string>

// An exclusive lock on a file in the data folder, held while the service serves from it, so
// that a second service on the same folder refuses to start instead of clearing the first one's
// uploads in flight. The lock goes with the process, however it ends.
class FolderLock {
public:
    enum class Result { Locked, Busy, Failed };

    FolderLock() = default;
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Takes the lock on `path` without waiting; on Busy or Failed, error says why.
    Result Take(const std::string& path, std::string& error);

private:
    int m_fd = -1;
};
