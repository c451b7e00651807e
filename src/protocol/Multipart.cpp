/*
 * Builds the text around the values of a multipart body and computes the body's length before it
 * is sent. The same boundary must go into the content type, every part head and the closing
 * delimiter, or the receiver cannot find the parts. Values are not handled here, only their sizes.
 */
#include "protocol/Multipart.h"

namespace {

constexpr char kBoundaryPrefix[] = "----DORVE-";
constexpr char kHexLower[] = "0123456789abcdef";
constexpr char kCrlf[] = "\r\n";

std::string DispositionLine(const std::string& boundary, const std::string& name) {
    return "--" + boundary + kCrlf + "Content-Disposition: form-data; name=\"" +
           EscapeMultipartName(name) + "\"";
}

// The byte that a three-character escape at `pos` stands for, or 0 when there is none.
char EscapedByteAt(const std::string& text, std::string::size_type pos) {
    // The last of the three characters, at pos + 2, must still lie inside the text.
    if (pos + 2 >= text.size() || text[pos] != '%') {
        return 0;
    }
    const char hi = text[pos + 1];
    const char lo = text[pos + 2];
    if (hi == '2' && lo == '2') {
        return '"';
    }
    if (hi == '0' && (lo == 'D' || lo == 'd')) {
        return '\r';
    }
    if (hi == '0' && (lo == 'A' || lo == 'a')) {
        return '\n';
    }
    // Zero can mean "none" because no escape stands for a NUL byte.
    return 0;
}

}  // namespace

std::string FormatBoundary(const GuidBytes& guid) {
    std::string boundary = kBoundaryPrefix;
    for (std::uint8_t byte : guid) {
        // High half first: the byte 0x3F adds "3f". The finished boundary has 10 + 32 + 1 = 43
        // characters.
        boundary += kHexLower[byte >> 4];
        boundary += kHexLower[byte & 0x0F];
    }
    boundary += '-';
    return boundary;
}

std::string MultipartContentType(const std::string& boundary) {
    return "multipart/form-data; boundary=" + boundary;
}

std::string EscapeMultipartName(const std::string& name) {
    std::string out;
    out.reserve(name.size());
    for (char c : name) {
        switch (c) {
            case '"':
                out += "%22";
                break;
            case '\r':
                out += "%0D";
                break;
            case '\n':
                out += "%0A";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string UnescapeMultipartName(const std::string& name) {
    std::string out;
    out.reserve(name.size());
    for (std::string::size_type i = 0; i < name.size(); ++i) {
        const char byte = EscapedByteAt(name, i);
        if (byte != 0) {
            out += byte;
            // Together with the loop's own step this passes all three characters, so a decoded
            // byte is never read again as part of another escape.
            i += 2;
        } else {
            out += name[i];
        }
    }
    return out;
}

std::string TextPartHead(const std::string& boundary, const std::string& name) {
    // The first CRLF ends the header line, the second makes the blank line after which the value
    // starts.
    return DispositionLine(boundary, name) + kCrlf + kCrlf;
}

std::string FilePartHead(const std::string& boundary, const std::string& name,
                         const std::string& path, const std::string& contentType) {
    return DispositionLine(boundary, name) + "; filename=\"" + EscapeMultipartName(path) + "\"" +
           kCrlf + "Content-Type: " + contentType + kCrlf + kCrlf;
}

std::string MultipartClosing(const std::string& boundary) {
    return "--" + boundary + "--" + kCrlf;
}

std::uint64_t MultipartBodyLength(const std::vector<MultipartPartSize>& parts,
                                  const std::string& boundary) {
    std::uint64_t length = MultipartClosing(boundary).size();
    for (const MultipartPartSize& part : parts) {
        // sizeof counts the terminating NUL of kPartEnd, hence the minus one: two bytes per part.
        // A text part with the value "abc" adds its head's size + 3 + 2.
        length += part.head.size() + part.valueSize + (sizeof kPartEnd - 1);
    }
    return length;
}
