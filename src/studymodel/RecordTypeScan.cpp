#include "studymodel/RecordTypeScan.h"

#include <cstdint>

namespace {

// The longest component a code string may hold.
const size_t kMaxCodeStringLength = 16;

uint32_t ReadNumber(const std::string& bytes, size_t at, size_t width, bool bigEndian) {
    uint32_t value = 0;
    for (size_t i = 0; i < width; ++i) {
        const size_t index = bigEndian ? at + i : at + width - 1 - i;
        value = (value << 8) | static_cast<unsigned char>(bytes[index]);
    }
    return value;
}

// The value of `length` bytes at `at` as DCMTK holds it once read. A value that runs past the
// end of the bytes is none DCMTK could have read whole: nothing is to be feared from it.
bool ValueThrows(const std::string& bytes, size_t at, uint32_t length) {
    if (length > bytes.size() - at) {
        return false;
    }
    std::string value = bytes.substr(at, length);
    if (length % 2 != 0) {
        value += '\0';
    }
    const size_t kept = value.find_last_not_of(' ');
    value.resize(kept == std::string::npos ? 0 : kept + 1);
    return CodeStringCorrectionThrows(value);
}

// The element whose tag starts at `at`, read as explicit VR ("CS" and a 2-byte length) when
// the VR is there, else, in little endian, as implicit VR (a 4-byte length). Taking the length
// of an explicit element as implicit would make a value of most of the file.
bool ThrowsAt(const std::string& bytes, size_t at, bool bigEndian) {
    const size_t header = at + 4;
    if (bytes.size() < header + 4) {
        return false;
    }
    if (bytes.compare(header, 2, "CS") == 0) {
        return ValueThrows(bytes, header + 4, ReadNumber(bytes, header + 2, 2, bigEndian));
    }
    return !bigEndian && ValueThrows(bytes, header + 4, ReadNumber(bytes, header, 4, false));
}

}  // namespace

bool CodeStringCorrectionThrows(std::string value) {
    const size_t npos = std::string::npos;
    size_t start = 0;
    while (start != npos) {
        size_t end = value.find('\\', start);
        const size_t length = end == npos ? value.size() - start : end - start;
        if (length > kMaxCodeStringLength) {
            const size_t excess = length - kMaxCodeStringLength;
            if (start + kMaxCodeStringLength > value.size()) {
                return true;  // where std::string::erase throws
            }
            value.erase(start + kMaxCodeStringLength, excess);
            end -= excess;  // wraps below npos after the last component, as DCMTK's does
        }
        start = end == npos ? end : end + 1;
    }
    return false;
}

bool HasOverlongRecordType(const std::string& bytes) {
    static const char kLittle[] = {0x04, 0x00, 0x30, 0x14};
    static const char kBig[] = {0x00, 0x04, 0x14, 0x30};
    for (const bool bigEndian : {false, true}) {
        const std::string tag(bigEndian ? kBig : kLittle, 4);
        for (size_t at = bytes.find(tag); at != std::string::npos; at = bytes.find(tag, at + 1)) {
            if (ThrowsAt(bytes, at, bigEndian)) {
                return true;
            }
        }
    }
    return false;
}
