/*
 * Sorts an upload's parts by name: BeginPart picks the target and Append sends the chunks that
 * follow to it. File bytes gather in a buffer and reach a temporary file in large writes, until
 * Commit flushes, closes and renames it. m_tempPath stays set while there is a file to remove, so
 * Discard, which the destructor also calls, clears away whatever Commit did not move.
 */
#include "UploadSink.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "Secrets.h"
#include "protocol/Endpoints.h"

namespace {

const size_t kMaxAccessCodeBytes = 256;
const size_t kWriteBufferBytes = 1 << 20;

bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        // Zero counts as failure too, or the loop could spin without progress.
        if (written <= 0) {
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

}  // namespace

UploadSink::UploadSink(std::string incomingDir, std::uint64_t maxFileBytes)
    : m_incomingDir(std::move(incomingDir)), m_maxFileBytes(maxFileBytes) {}

UploadSink::~UploadSink() {
    Discard();
}

void UploadSink::Discard() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
        // Keeps HasFile() true once the descriptor is gone.
        m_closed = true;
    }
    if (!m_tempPath.empty()) {
        ::unlink(m_tempPath.c_str());
        m_tempPath.clear();
    }
}

bool UploadSink::Fail(Problem problem) {
    m_problem = problem;
    return false;
}

bool UploadSink::BeginPart(const std::string& name, const std::string& filename,
                           const std::string& contentType) {
    if (name == field::kAccessCode) {
        m_target = Target::AccessCode;
        m_hasAccessCode = true;
        m_accessCode.clear();
        return true;
    }
    if (name != field::kFile) {
        m_target = Target::Ignore;
        return true;
    }
    if (HasFile()) {
        return Fail(Problem::SecondFile);
    }
    m_tempPath = m_incomingDir + "/" + RandomHex(16) + ".part";
    m_fd = ::open(m_tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (m_fd < 0) {
        // With O_EXCL the open fails if the path exists; clearing the name keeps Discard from
        // unlinking a file this sink did not create.
        m_tempPath.clear();
        return Fail(Problem::CannotWrite);
    }
    m_target = Target::File;
    m_filename = filename;
    m_contentType = contentType;
    m_buffer.reserve(kWriteBufferBytes);
    return true;
}

bool UploadSink::Append(const char* data, size_t size) {
    switch (m_target) {
        case Target::Ignore:
            return true;
        case Target::AccessCode:
            // The limit holds across chunks: with 250 bytes stored, 6 more fit and 7 are refused.
            if (m_accessCode.size() + size > kMaxAccessCodeBytes) {
                return Fail(Problem::FieldTooLong);
            }
            m_accessCode.append(data, size);
            return true;
        case Target::File:
            break;
    }
    // Past the limit the transfer stops; the connection then ends gracefully, which lets the
    // refusal reach a client still sending without the rest being read as a request.
    if (m_problem == Problem::TooLarge) {
        return false;
    }
    // A file of exactly the limit still passes.
    if (m_fileBytes + size > m_maxFileBytes) {
        m_problem = Problem::TooLarge;
        ::close(m_fd);
        m_fd = -1;
        m_closed = true;
        ::unlink(m_tempPath.c_str());
        m_tempPath.clear();
        m_buffer = std::vector<char>();
        return false;
    }
    m_fileBytes += size;
    // Buffered bytes must go out before a large chunk is written directly below, or the file's
    // order would break. A chunk that fills the buffer exactly skips this only when the buffer is
    // empty.
    if (m_buffer.size() + size > kWriteBufferBytes && !Flush()) {
        return Fail(Problem::CannotWrite);
    }
    if (size >= kWriteBufferBytes) {
        return WriteAll(m_fd, data, size) || Fail(Problem::CannotWrite);
    }
    m_buffer.insert(m_buffer.end(), data, data + size);
    return true;
}

bool UploadSink::Flush() {
    bool ok = WriteAll(m_fd, m_buffer.data(), m_buffer.size());
    m_buffer.clear();
    return ok;
}

bool UploadSink::Commit(const std::string& filesDir, const std::string& storedName) {
    if (m_fd < 0) {
        return false;
    }
    bool flushed = Flush();
    // Closed even after a failed flush; close itself can report a late write error.
    bool closed = ::close(m_fd) == 0;
    m_fd = -1;
    m_closed = true;
    std::string finalPath = filesDir + "/" + storedName;
    // On failure m_tempPath stays set, so Discard still removes the file. rename works only within
    // one filesystem.
    if (!flushed || !closed || std::rename(m_tempPath.c_str(), finalPath.c_str()) != 0) {
        return false;
    }
    m_tempPath.clear();
    return true;
}

void UploadSink::Remove(const std::string& filesDir, const std::string& storedName) {
    ::unlink((filesDir + "/" + storedName).c_str());
}
