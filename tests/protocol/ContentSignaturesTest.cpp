#include <gtest/gtest.h>

#include <string>

#include "protocol/ContentSignatures.h"

namespace {

// The 128-byte preamble and "DICM" of a DICOM file, after the given preamble start.
std::string DicomHead(const std::string& preambleStart = "") {
    std::string head = preambleStart;
    head.resize(128, '\0');
    return head + "DICM" + std::string("\x02\x00\x00\x00", 4);
}

// A bitmap file header whose info header states the given size.
std::string BitmapHead(unsigned char b14, unsigned char b15, unsigned char b16, unsigned char b17) {
    std::string head = "BM";
    head.resize(14, '\0');
    return head + std::string{static_cast<char>(b14), static_cast<char>(b15),
                              static_cast<char>(b16), static_cast<char>(b17)};
}

struct SignatureCase {
    const char* name;
    std::string bytes;
    const char* type;  // null: no signature matches
};

TEST(ContentSignatures, TypeOfEachSignatureAndOfNearMisses) {
    const SignatureCase cases[] = {
        {"DicomAfterPreamble", DicomHead(), "application/dicom"},
        // A preamble may hold another format's header; DICOM's own mark wins.
        {"DicomWithTiffPreamble", DicomHead(std::string("II*\0", 4)), "application/dicom"},
        {"DicomWithPngPreamble", DicomHead("\x89PNG\r\n\x1a\n"), "application/dicom"},
        {"DicmAtTheStartIsNotDicom", "DICM" + std::string(200, 'x'), nullptr},
        {"DicomCutInsideItsMark", DicomHead().substr(0, 131), nullptr},
        {"Png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "image/png"},
        {"PngWithoutItsLineEnds", "\x89PNG at first", nullptr},
        {"Jpeg", "\xFF\xD8\xFF\xE0\x00\x10JFIF", "image/jpeg"},
        {"Gif87", "GIF87a...", "image/gif"},
        {"Gif89", "GIF89a...", "image/gif"},
        {"GifOfAnotherYear", "GIF90a...", nullptr},
        {"TiffLittleEndian", std::string("II*\0\x08\0\0\0", 8), "image/tiff"},
        {"TiffBigEndian", std::string("MM\0*\0\0\0\x08", 8), "image/tiff"},
        {"Pdf", "%PDF-1.7\n", "application/pdf"},
        {"PostScript", "%!PS-Adobe-3.0\n", "application/postscript"},
        {"Zip", std::string("PK\x03\x04\x14\0", 6), "application/zip"},
        {"Gzip", std::string("\x1F\x8B\x08\0", 4), "application/gzip"},
        {"BitmapWithInfoHeader", BitmapHead(40, 0, 0, 0), "image/bmp"},
        {"BitmapWithCoreHeader", BitmapHead(12, 0, 0, 0), "image/bmp"},
        {"BitmapWithVersion5Header", BitmapHead(124, 0, 0, 0), "image/bmp"},
        {"BmTextIsNotABitmap", "BMW sales figures for the year", nullptr},
        {"BitmapHeaderOfUnknownSize", BitmapHead(41, 0, 0, 0), nullptr},
        // The size's top byte set: read as a large number, not as a negative one.
        {"BitmapHeaderSizeWithTopBitSet", BitmapHead(40, 0, 0, 0x80), nullptr},
        {"BitmapCutBeforeItsHeaderSize", BitmapHead(40, 0, 0, 0).substr(0, 17), nullptr},
        {"PlainText", "hello, world\n", nullptr},
        {"SingleByte", "%", nullptr},
        {"Empty", "", nullptr},
    };
    for (const SignatureCase& c : cases) {
        SCOPED_TRACE(c.name);
        const char* type = SignatureContentType(
            reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size());
        if (c.type == nullptr) {
            EXPECT_EQ(type, nullptr) << type;
        } else {
            ASSERT_NE(type, nullptr);
            EXPECT_STREQ(type, c.type);
        }
    }
}

}  // namespace
