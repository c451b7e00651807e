/*
 * Stores and loads 32-bit integers, counts and length-prefixed texts as little-endian bytes. One
 * archive works in one direction, set by its constructor, so the same Int and Text calls can serve
 * both saving and loading. Loading goes through Take, which checks bounds and moves the position;
 * the first failure is kept in the status, and every later read then fails without consuming
 * anything.
 */
#include "studymodel/Archive.h"

#include "studymodel/Utf16.h"

namespace {

// Length prefix markers: after 0xFF, a 16-bit 0xFFFF announces a 32-bit length, 0xFFFE a wide
// text; a 32-bit 0xFFFFFFFF announces a 64-bit length.
constexpr uint64_t kMaxByteLength = 0xFE;
constexpr uint64_t kMaxWordLength = 0xFFFD;
constexpr uint64_t kWideMarker = 0xFFFE;
constexpr uint64_t kWordEscape = 0xFFFF;
constexpr uint64_t kDwordEscape = 0xFFFFFFFF;
constexpr uint64_t kMaxLength = 0x7FFFFFFF;

}  // namespace

const char* ArchiveStatusText(ArchiveStatus status) {
    switch (status) {
        case ArchiveStatus::kOk:
            return "no error";
        case ArchiveStatus::kEndOfData:
            return "the archive ends inside a record";
        case ArchiveStatus::kBadLength:
            return "the archive holds a text length out of range";
        case ArchiveStatus::kTooManyItems:
            return "a collection is too large for the archive";
    }
    return "unknown archive error";
}

// The archive keeps the caller's pointer and appends to that vector, so the vector must outlive
// it; the same holds for the bytes given to the loading constructor.
CArchive::CArchive(std::vector<uint8_t>* out) : m_pOut(out) {}

CArchive::CArchive(const uint8_t* data, size_t size) : m_pData(data), m_nSize(size) {}

// The first failure wins, so the status names the original cause and not what followed from it.
void CArchive::Fail(ArchiveStatus status) {
    if (m_status == ArchiveStatus::kOk) {
        m_status = status;
    }
}

// Clears only a premature end; a bad length or an oversized collection stays. The position moves
// to the end, so leftover bytes of a cut record are not read as a new one, and the next read of a
// byte or more reports the end again.
void CArchive::ForgiveEndOfData() {
    if (m_status == ArchiveStatus::kEndOfData) {
        m_status = ArchiveStatus::kOk;
        m_nPos = m_nSize;
    }
}

void CArchive::Int(int32_t& value) {
    if (IsStoring()) {
        WriteInt(value);
    } else {
        ReadInt(value);
    }
}

void CArchive::Text(std::string& value) {
    if (IsStoring()) {
        WriteText(value);
    } else {
        ReadText(value);
    }
}

// ---- storing

void CArchive::WriteUnsigned(uint64_t value, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        m_pOut->push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

void CArchive::WriteInt(int32_t value) {
    WriteUnsigned(static_cast<uint32_t>(value), 4);
}

// Counts are stored as signed 32-bit integers. A larger one writes nothing and returns false, so
// the caller must not go on to write the items.
bool CArchive::WriteCount(size_t count) {
    if (count > static_cast<size_t>(INT32_MAX)) {
        Fail(ArchiveStatus::kTooManyItems);
        return false;
    }
    WriteInt(static_cast<int32_t>(count));
    return true;
}

// Picks the shortest form that cannot be mistaken for a marker: 5 is 05, 300 is FF 2C 01, and
// 65534, which as 16 bits would read as the wide marker, becomes FF FF FF FE FF 00 00.
void CArchive::WriteLength(uint64_t length) {
    if (length <= kMaxByteLength) {
        WriteUnsigned(length, 1);
        return;
    }
    WriteUnsigned(0xFF, 1);
    if (length <= kMaxWordLength) {
        WriteUnsigned(length, 2);
        return;
    }
    WriteUnsigned(kWordEscape, 2);
    if (length < kDwordEscape) {
        WriteUnsigned(length, 4);
        return;
    }
    WriteUnsigned(kDwordEscape, 4);
    WriteUnsigned(length, 8);
}

void CArchive::WriteText(const std::string& value) {
    WriteLength(value.size());
    m_pOut->insert(m_pOut->end(), value.begin(), value.end());
}

// ---- loading

bool CArchive::Take(size_t n, const uint8_t*& bytes) {
    if (!Ok()) {
        return false;
    }
    // Compared with the bytes left, since adding n to the position could overflow. The subtraction
    // relies on the position never passing the size.
    if (n > m_nSize - m_nPos) {
        Fail(ArchiveStatus::kEndOfData);
        return false;
    }
    bytes = m_pData + m_nPos;
    m_nPos += n;
    return true;
}

// On failure value keeps what it held, and so does the caller's integer in ReadInt.
bool CArchive::ReadUnsigned(size_t n, uint64_t& value) {
    const uint8_t* bytes = nullptr;
    if (!Take(n, bytes)) {
        return false;
    }
    value = 0;
    for (size_t i = 0; i < n; ++i) {
        value |= static_cast<uint64_t>(bytes[i]) << (8 * i);
    }
    return true;
}

bool CArchive::ReadInt(int32_t& value) {
    uint64_t raw = 0;
    if (!ReadUnsigned(4, raw)) {
        return false;
    }
    value = static_cast<int32_t>(static_cast<uint32_t>(raw));
    return true;
}

// Reads a length prefix. The wide marker may come once, in place of the first 16-bit length;
// after it the prefix starts again and 0xFFFE is an ordinary length.
bool CArchive::ReadLength(uint64_t& length, bool& wide) {
    wide = false;
    uint64_t value = 0;
    if (!ReadUnsigned(1, value)) {
        return false;
    }
    if (value <= kMaxByteLength) {
        length = value;
        return true;
    }
    if (!ReadUnsigned(2, value)) {
        return false;
    }
    if (value == kWideMarker) {
        wide = true;
        if (!ReadUnsigned(1, value)) {
            return false;
        }
        if (value <= kMaxByteLength) {
            length = value;
            return true;
        }
        if (!ReadUnsigned(2, value)) {
            return false;
        }
    }
    if (value < kWordEscape) {
        length = value;
        return true;
    }
    if (!ReadUnsigned(4, value)) {
        return false;
    }
    if (value < kDwordEscape) {
        length = value;
        return true;
    }
    if (!ReadUnsigned(8, value)) {
        return false;
    }
    // This cap also keeps the doubling for wide texts in ReadText from overflowing 64 bits.
    if (value > kMaxLength) {
        Fail(ArchiveStatus::kBadLength);
        return false;
    }
    length = value;
    return true;
}

bool CArchive::ReadText(std::string& value) {
    uint64_t length = 0;
    bool wide = false;
    if (!ReadLength(length, wide)) {
        return false;
    }
    // The length is checked against the bytes that are really there before anything is
    // allocated for it, so a forged prefix costs nothing.
    const uint64_t bytesNeeded = wide ? 2 * length : length;
    // A wide length counts 16-bit units, so a length of 3 needs 6 bytes.
    if (bytesNeeded > m_nSize - m_nPos) {
        Fail(ArchiveStatus::kEndOfData);
        return false;
    }
    const uint8_t* bytes = nullptr;
    // Cannot fail: ReadLength succeeded, so the status is ok, and the bytes were just counted.
    Take(static_cast<size_t>(bytesNeeded), bytes);
    if (wide) {
        value = Utf16LeToUtf8(bytes, static_cast<size_t>(length));
    } else {
        value.assign(reinterpret_cast<const char*>(bytes), static_cast<size_t>(bytesNeeded));
    }
    return true;
}
