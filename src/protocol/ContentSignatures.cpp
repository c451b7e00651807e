#include "protocol/ContentSignatures.h"

#include <cstdint>
#include <cstring>

namespace {

// A signature at a fixed offset and the type it stands for. These are told here rather than by
// the system's sniffer because libmagic's database costs about a millisecond and a half per file
// for content it does not know, more than the whole request on loopback, and because Windows'
// sniffer knows no DICOM and names some types its own way.
struct Signature {
    std::size_t offset;
    const char* bytes;
    std::size_t length;
    const char* type;
};

const Signature kSignatures[] = {
    {128, "DICM", 4, "application/dicom"},
    {0, "\x89PNG\r\n\x1a\n", 8, "image/png"},
    {0, "\xFF\xD8\xFF", 3, "image/jpeg"},
    {0, "GIF87a", 6, "image/gif"},
    {0, "GIF89a", 6, "image/gif"},
    {0, "II*\0", 4, "image/tiff"},
    {0, "MM\0*", 4, "image/tiff"},
    {0, "%PDF-", 5, "application/pdf"},
    {0, "%!PS", 4, "application/postscript"},
    {0, "PK\x03\x04", 4, "application/zip"},
    {0, "\x1F\x8B", 2, "application/gzip"},
};

// "BM" alone starts too much text; a bitmap also names one of the known header sizes after it.
bool IsBitmap(const unsigned char* data, std::size_t size) {
    if (size < 18 || data[0] != 'B' || data[1] != 'M') {
        return false;
    }
    const std::uint32_t headerSize = std::uint32_t{data[14]} | std::uint32_t{data[15]} << 8 |
                                     std::uint32_t{data[16]} << 16 | std::uint32_t{data[17]} << 24;
    static const std::uint32_t kKnownSizes[] = {12, 40, 52, 56, 64, 108, 124};
    for (const std::uint32_t known : kKnownSizes) {
        if (headerSize == known) {
            return true;
        }
    }
    return false;
}

}  // namespace

const char* SignatureContentType(const unsigned char* data, std::size_t size) {
    for (const Signature& s : kSignatures) {
        if (size >= s.offset + s.length && std::memcmp(data + s.offset, s.bytes, s.length) == 0) {
            return s.type;
        }
    }
    return IsBitmap(data, size) ? "image/bmp" : nullptr;
}
