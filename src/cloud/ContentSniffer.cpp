#include "cloud/ContentSniffer.h"

#include <magic.h>

#include <cstring>

#include "protocol/Multipart.h"

namespace {

// A signature at a fixed offset and the type it stands for. These are the types that matter to
// the archive (DICOM) and the common image and document types, named exactly as libmagic's
// database names them, so a file keeps the type it had when libmagic judged everything. They are
// told here because libmagic's database costs about a millisecond and a half per file for
// content it does not know, more than the whole request on loopback.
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
    const unsigned headerSize = data[14] | data[15] << 8 | data[16] << 16 | data[17] << 24;
    for (const unsigned known : {12u, 40u, 52u, 56u, 64u, 108u, 124u}) {
        if (headerSize == known) {
            return true;
        }
    }
    return false;
}

const char* KnownType(const unsigned char* data, std::size_t size) {
    for (const Signature& s : kSignatures) {
        if (size >= s.offset + s.length && std::memcmp(data + s.offset, s.bytes, s.length) == 0) {
            return s.type;
        }
    }
    return IsBitmap(data, size) ? "image/bmp" : nullptr;
}

// One opened libmagic per thread (a cookie must not be used by two threads at once), with only
// its built-in tests: text and its encodings, JSON, CSV, the old Office container, tar and the
// compressors. Each answers from the first bytes alone in microseconds.
class MagicCookie {
public:
    MagicCookie() : m_cookie(magic_open(MAGIC_MIME_TYPE | MAGIC_ERROR | MAGIC_NO_CHECK_SOFT)) {
        if (m_cookie != nullptr && magic_load(m_cookie, nullptr) != 0) {
            magic_close(m_cookie);
            m_cookie = nullptr;
        }
    }
    ~MagicCookie() {
        if (m_cookie != nullptr) {
            magic_close(m_cookie);
        }
    }
    MagicCookie(const MagicCookie&) = delete;
    MagicCookie& operator=(const MagicCookie&) = delete;

    magic_t Get() const { return m_cookie; }

private:
    magic_t m_cookie;
};

}  // namespace

std::string SniffContentType(const unsigned char* data, std::size_t size) {
    if (size == 0) {
        return kDefaultFileContentType;
    }
    if (const char* known = KnownType(data, size)) {
        return known;
    }
    thread_local MagicCookie cookie;
    if (cookie.Get() == nullptr) {
        return kDefaultFileContentType;
    }
    const char* type = magic_buffer(cookie.Get(), data, size);
    if (type == nullptr || *type == '\0') {
        return kDefaultFileContentType;
    }
    return type;
}
