// A file part's type and the multipart boundary on the system's own backends (libmagic and
// libuuid on Linux, FindMimeFromData and UuidCreate on Windows): what both systems must agree on.
// The full set of types, as sent on the wire, is in WireFormatTest.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "cloud/Boundary.h"
#include "cloud/ContentSniffer.h"

namespace {

std::string Sniff(const std::string& bytes) {
    return SniffContentType(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

std::string DicomHead() {
    return std::string(128, '\0') + "DICM" + std::string("\x02\x00\x00\x00UL", 6);
}

TEST(ContentSniffer, SignaturesFirstThenTheSystemsSniffer) {
    const struct {
        const char* name;
        std::string bytes;
        const char* type;
    } cases[] = {
        {"Empty", "", "application/octet-stream"},
        {"Dicom", DicomHead(), "application/dicom"},
        // A DICOM preamble holding a TIFF header is DICOM, whatever the system would say.
        {"DicomWithTiffPreamble", std::string("II*\0", 4) + DicomHead().substr(4),
         "application/dicom"},
        {"Png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "image/png"},
        {"Pdf", "%PDF-1.4\n1 0 obj\n", "application/pdf"},
        {"Gzip", std::string("\x1F\x8B\x08\0\0\0\0\0", 8), "application/gzip"},
        {"PlainText", "plain words in a line\n", "text/plain"},
        {"Noise", std::string("\x01\xfe\x00\x93\x17\x88\x00\x05\xaa", 9),
         "application/octet-stream"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Sniff(c.bytes), c.type) << c.name;
    }
}

bool IsLowerHex(const std::string& text) {
    for (const char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c)) ||
            std::isupper(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

TEST(ContentSniffer, EachBoundaryIsANewGuid) {
    const std::string first = MakeBoundary();
    const std::string second = MakeBoundary();
    for (const std::string& b : {first, second}) {
        ASSERT_EQ(b.size(), 43u) << b;
        EXPECT_EQ(b.substr(0, 10), "----DORVE-") << b;
        EXPECT_TRUE(IsLowerHex(b.substr(10, 32))) << b;
        EXPECT_EQ(b.back(), '-') << b;
    }
    EXPECT_NE(first, second);
}

}  // namespace
