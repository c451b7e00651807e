#include "cloud/RequestBody.h"

#include <algorithm>
#include <cstring>

#include "cloud/FormPostError.h"

namespace {

std::string SystemError(const std::string& what, const std::string& path,
                        const std::string& reason) {
    return what + " \"" + path + "\": " + reason;
}

// What a path that is not a regular file is, for the reason a person reads.
const char* FileKindName(FileKind kind) {
    switch (kind) {
        case FileKind::Folder:
            return "a folder";
        case FileKind::Pipe:
            return "a named pipe";
        case FileKind::Socket:
            return "a socket";
        case FileKind::Device:
            return "a device";
        default:
            return "not a file";
    }
}

}  // namespace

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
    CReadFile file(path);
    FileKind kind = FileKind::Other;
    if (!file.IsOpen()) {
        opened.error = SystemError("Cannot open file", path, file.GetErrorText());
    } else if (!file.Measure(kind, opened.size)) {
        opened.error = SystemError("Cannot measure file", path, file.GetErrorText());
    } else if (kind != FileKind::Regular) {
        opened.error =
            "Not a regular file (" + std::string(FileKindName(kind)) + ") \"" + path + "\"";
    } else {
        opened.file = std::move(file);
    }
    return opened;
}

std::string WhyNotSendable(const std::string& path) {
    return OpenFileForSending(path).error;
}

void RequestBody::AddFilePart(const std::string& path, std::size_t sniffSize,
                              const PartHeadMaker& headFor) {
    OpenedFile opened = OpenFileForSending(path);
    if (!opened.file.IsOpen()) {
        throw FormPostError(opened.error);
    }
    Segment file;
    file.path = path;
    file.file = std::move(opened.file);
    file.size = opened.size;
    m_segments.push_back(std::move(file));  // closed with the body from here on

    std::string head = headFor(ReadFirstBytes(m_segments.back(), sniffSize));
    m_segments.insert(m_segments.end() - 1, Segment{});
    Segment& headSegment = m_segments[m_segments.size() - 2];
    headSegment.size = head.size();
    headSegment.bytes = std::move(head);
    m_length += headSegment.size + m_segments.back().size;
}

std::string RequestBody::ReadFirstBytes(Segment& segment, std::size_t count) {
    std::string bytes(static_cast<std::size_t>(std::min<std::uint64_t>(count, segment.size)), '\0');
    std::size_t have = 0;
    while (have < bytes.size()) {
        const long long got = segment.file.ReadAt(&bytes[have], bytes.size() - have, have);
        if (got < 0) {
            throw FormPostError(
                SystemError("Cannot read file", segment.path, segment.file.GetErrorText()));
        }
        if (got == 0) {
            break;
        }
        have += static_cast<std::size_t>(got);
    }
    bytes.resize(have);
    return bytes;
}

std::size_t RequestBody::ReadFile(Segment& segment, char* buffer, std::size_t size) {
    const long long got = segment.file.ReadAt(buffer, size, m_offset);
    if (got < 0) {
        throw FormPostError(
            SystemError("Cannot read file", segment.path, segment.file.GetErrorText()));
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
    Segment& segment = m_segments[m_current];
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(size, segment.size - m_offset));
    std::size_t got;
    if (!segment.file.IsOpen()) {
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
