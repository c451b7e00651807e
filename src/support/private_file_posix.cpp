/*
 * Writes a temporary file beside the target and renames it over the target once flushed, so a
 * failure before the rename leaves the target as it was. Create must succeed first, and Commit
 * must come before Close because it flushes the open descriptor. Without a commit, the destructor
 * deletes the temporary file.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "support/PrivateFile.h"
#include "support/UnfinishedFiles.h"

namespace {

std::string Failed(const char* what, const std::string& path) {
    return std::string(what) + " \"" + path + "\": " + std::strerror(errno);
}

}  // namespace

CPrivateFile::~CPrivateFile() {
    Close();
    if (!m_bCommitted && !m_strTempPath.empty()) {
        ::unlink(m_strTempPath.c_str());
    }
    // Forgotten only after the unlink, so an uncommitted file stays noted until then.
    ForgetUnfinishedFile(m_nUnfinishedSlot);
}

void CPrivateFile::Close() {
    if (m_native != -1) {
        ::close(static_cast<int>(m_native));
        m_native = -1;
    }
}

bool CPrivateFile::Create(const std::string& path) {
    m_strPath = path;
    // mkstemp opens with O_CREAT | O_EXCL and mode 0600: a name that exists, a link included,
    // is never opened, only another one tried.
    std::vector<char> name(path.begin(), path.end());
    const char suffix[] = ".XXXXXX";
    // sizeof counts the closing zero, which mkostemp needs: "/a/key" becomes "/a/key.XXXXXX" plus
    // its terminator.
    name.insert(name.end(), suffix, suffix + sizeof suffix);
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd == -1) {
        m_strErrorText = Failed("Cannot create a file beside", path);
        return false;
    }
    m_native = fd;
    // Recorded before the mode is set, so the destructor can remove the file if fchmod fails.
    m_strTempPath = name.data();
    m_nUnfinishedSlot = NoteUnfinishedFile(m_strTempPath);
    // The mode is 0600 already unless the umask narrowed it further; make it exact.
    if (::fchmod(fd, 0600) != 0) {
        m_strErrorText = Failed("Cannot restrict", m_strTempPath);
        return false;
    }
    return true;
}

bool CPrivateFile::Write(const std::string& bytes) {
    const char* at = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(static_cast<int>(m_native), at, left);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            m_strErrorText = Failed("Cannot write", m_bCommitted ? m_strPath : m_strTempPath);
            return false;
        }
        // A write may be partial: if 4 of 10 bytes go out, the next round sends the remaining 6.
        at += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

bool CPrivateFile::Commit() {
    if (::fsync(static_cast<int>(m_native)) != 0 ||
        ::rename(m_strTempPath.c_str(), m_strPath.c_str()) != 0) {
        m_strErrorText = Failed("Cannot put the file in place at", m_strPath);
        return false;
    }
    m_bCommitted = true;
    ForgetUnfinishedFile(m_nUnfinishedSlot);
    // The destructor passes this slot on again, so the old number must not stay.
    m_nUnfinishedSlot = -1;
    return true;
}
