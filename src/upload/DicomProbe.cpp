#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "upload/FolderScan.h"

namespace {

constexpr off_t kSignatureOffset = 128;
constexpr char kSignature[4] = {'D', 'I', 'C', 'M'};

}  // namespace

bool IsDicomFile(const char* path) {
    return IsDicomFileAt(AT_FDCWD, path);
}

bool IsDicomFileAt(int folderFd, const char* name) {
    return ProbeDicomFileAt(folderFd, name) == 1;
}

int ProbeDicomFileAt(int folderFd, const char* name) {
    if (name == nullptr || *name == '\0') {
        return -ENOENT;
    }
    // Non-blocking so that a named pipe or a device among the files can never stall the scan;
    // its read then fails and it is simply not DICOM.
    const int fd = ::openat(folderFd, name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return -errno;
    }
    char bytes[sizeof kSignature];
    const ssize_t got = ::pread(fd, bytes, sizeof bytes, kSignatureOffset);
    ::close(fd);
    return got == static_cast<ssize_t>(sizeof bytes) &&
                   std::memcmp(bytes, kSignature, sizeof bytes) == 0
               ? 1
               : 0;
}
