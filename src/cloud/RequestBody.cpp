#include "cloud/RequestBody.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "cloud/FormPostError.h"

namespace {

std::string SystemError(const std::string& what, const std::string& path, int error) {
    return what + " \"" + path + "\": " + std::strerror(error);
}

// pread that retries when a signal interrupts it.
ssize_t ReadAt(int fd, char* buffer, std::size_t size, std::uint64_t offset) {
    ssize_t got;
    do {
        got = pread(fd, buffer, size, static_cast<off_t>(offset));
    } while (got < 0 && errno == EINTR);
    return got;
}

// What a path that is not a regular file is, for the reason a person reads.
const char* FileKindName(mode_t mode) {
    if (S_ISDIR(mode)) {
        return "a folder";
    }
    if (S_ISFIFO(mode)) {
        return "a named pipe";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "a device";
    }
    return "not a file";
}

}  // namespace

RequestBody::~RequestBody() {
    for (const Segment& s : m_segments) {
        if (s.fd >= 0) {
            close(s.fd);
        }
    }
}

void RequestBody::AddBytes(std::string bytes) {
    Segment segment;
    segment.size = bytes.size();
    segment.bytes = std::move(bytes);
    m_length += segment.size;
    m_segments.push_back(std::move(segment));
}

OpenedFile OpenFileForSending(const std::string& path) {
    OpenedFile opened;
    // Opened without blocking and measured before any read: a named pipe or a device given as a
    // file would otherwise hold the worker at open or at its first read for ever.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        opened.error = SystemError("Cannot open file", path, errno);
        return opened;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        opened.error = SystemError("Cannot measure file", path, errno);
    } else if (!S_ISREG(info.st_mode)) {
        opened.error =
            "Not a regular file (" + std::string(FileKindName(info.st_mode)) + ") \"" + path + "\"";
    } else {
        opened.fd = fd;
        opened.size = static_cast<std::uint64_t>(info.st_size);
        return opened;
    }
    close(fd);
    return opened;
}

std::string WhyNotSendable(const std::string& path) {
    OpenedFile opened = OpenFileForSending(path);
    if (opened.fd >= 0) {
        close(opened.fd);
    }
    return opened.error;
}

void RequestBody::AddFilePart(const std::string& path, std::size_t sniffSize,
                              const PartHeadMaker& headFor) {
    const OpenedFile opened = OpenFileForSending(path);
    if (opened.fd < 0) {
        throw FormPostError(opened.error);
    }
    Segment file;
    file.path = path;
    file.fd = opened.fd;
    file.size = opened.size;
    m_segments.push_back(file);  // the destructor closes it from here on

    std::string head = headFor(ReadFirstBytes(file, sniffSize));
    m_segments.insert(m_segments.end() - 1, Segment{});
    Segment& headSegment = m_segments[m_segments.size() - 2];
    headSegment.size = head.size();
    headSegment.bytes = std::move(head);
    m_length += headSegment.size + file.size;
}

std::string RequestBody::ReadFirstBytes(const Segment& segment, std::size_t count) {
    std::string bytes(static_cast<std::size_t>(std::min<std::uint64_t>(count, segment.size)), '\0');
    std::size_t have = 0;
    while (have < bytes.size()) {
        const ssize_t got = ReadAt(segment.fd, &bytes[have], bytes.size() - have, have);
        if (got < 0) {
            throw FormPostError(SystemError("Cannot read file", segment.path, errno));
        }
        if (got == 0) {
            break;
        }
        have += static_cast<std::size_t>(got);
    }
    bytes.resize(have);
    return bytes;
}

std::size_t RequestBody::ReadFile(const Segment& segment, char* buffer, std::size_t size) {
    const ssize_t got = ReadAt(segment.fd, buffer, size, m_offset);
    if (got < 0) {
        throw FormPostError(SystemError("Cannot read file", segment.path, errno));
    }
    if (got == 0) {
        // The length was announced already; sending less would leave a body the server cannot
        // tell from a complete one unless it counts, so the request is abandoned instead.
        throw FormPostError("File \"" + segment.path + "\" became shorter while it was sent");
    }
    return static_cast<std::size_t>(got);
}

std::size_t RequestBody::Read(char* buffer, std::size_t size) {
    while (m_current < m_segments.size() && m_offset == m_segments[m_current].size) {
        ++m_current;
        m_offset = 0;
    }
    if (m_current == m_segments.size() || size == 0) {
        return 0;
    }
    const Segment& segment = m_segments[m_current];
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(size, segment.size - m_offset));
    std::size_t got;
    if (segment.fd < 0) {
        std::memcpy(buffer, segment.bytes.data() + m_offset, want);
        got = want;
    } else {
        got = ReadFile(segment, buffer, want);
    }
    m_offset += got;
    m_sent += got;
    return got;
}

void RequestBody::Rewind() {
    m_current = 0;
    m_offset = 0;
    m_sent = 0;
}
