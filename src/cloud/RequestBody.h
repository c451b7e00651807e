#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/FileSystem.h"

// A file opened for sending: only a regular file, opened so that the open itself can never wait
// (a named pipe, a socket or a device is refused at once, with its kind in the reason).
struct OpenedFile {
    CReadFile file;          // the open file; not open when refused
    std::uint64_t size = 0;  // its length when opened
    std::string error;       // why not, for a person
};
OpenedFile OpenFileForSending(const std::string& path);
// The same check without keeping the file open: empty when the path would be sent.
std::string WhyNotSendable(const std::string& path);

// A request body that is sent as it is read: literal bytes kept in memory (heads, text values)
// and files read in pieces straight into the sender's buffer. Its length is known before the
// first byte goes out. Files are opened and measured when they are added, so a file that cannot
// be opened stops the request before anything is sent.
class RequestBody {
public:
    RequestBody() = default;
    RequestBody(const RequestBody&) = delete;
    RequestBody& operator=(const RequestBody&) = delete;

    void AddBytes(std::string bytes);

    // Opens `path` (a regular file) and appends the part head that `headFor` makes from the
    // file's first up to `sniffSize` bytes, then the file's current length of bytes. Throws
    // FormPostError when the file cannot be opened or read.
    using PartHeadMaker = std::function<std::string(const std::string& firstBytes)>;
    void AddFilePart(const std::string& path, std::size_t sniffSize, const PartHeadMaker& headFor);

    std::uint64_t Length() const { return m_length; }
    std::uint64_t Sent() const { return m_sent; }

    // Fills at most `size` bytes, 0 at the end. Throws FormPostError when a file can no longer
    // be read or has become shorter than it was when added.
    std::size_t Read(char* buffer, std::size_t size);

    // Starts again from the first byte (a redirect that repeats the post).
    void Rewind();

private:
    struct Segment {
        std::string bytes;  // literal bytes, when the file is not open
        CReadFile file;     // an open file
        std::string path;   // for error texts
        std::uint64_t size = 0;
    };

    std::size_t ReadFile(Segment& segment, char* buffer, std::size_t size);
    static std::string ReadFirstBytes(Segment& segment, std::size_t count);

    std::vector<Segment> m_segments;
    std::uint64_t m_length = 0;
    std::size_t m_current = 0;   // segment being read
    std::uint64_t m_offset = 0;  // within the current segment
    std::uint64_t m_sent = 0;
};
