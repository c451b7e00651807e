// Integers and text length prefixes of the archive.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "studymodel/Archive.h"

namespace {

// Takes ints so that characters and values such as 0xFF can stand in one list without narrowing
// errors; the iterator constructor converts each to a byte. The read table uses it for whole
// archives, not just prefixes.
std::vector<uint8_t> Prefix(std::initializer_list<int> bytes) {
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// The vector is returned without any closing call on the archive, so WriteText must have put all
// its bytes there by the time it returns.
std::vector<uint8_t> StoreText(const std::string& text) {
    std::vector<uint8_t> bytes;
    CArchive ar(&bytes);
    ar.WriteText(text);
    return bytes;
}

struct PrefixRow {
    size_t length;
    std::vector<uint8_t> prefix;
};

// GoogleTest prints the parameter of a failed row through this operator, which keeps the message
// to the length instead of a dump of the members.
std::ostream& operator<<(std::ostream& out, const PrefixRow& row) {
    return out << "length " << row.length;
}

class TextPrefix : public ::testing::TestWithParam<PrefixRow> {};

}  // namespace

TEST_P(TextPrefix, WrittenAndReadBack) {
    const PrefixRow& row = GetParam();
    const std::string text(row.length, 'x');
    const std::vector<uint8_t> bytes = StoreText(text);
    // Must be an ASSERT: the next line steps prefix.size() bytes past begin(), which would run off
    // the end if too little had been written.
    ASSERT_EQ(bytes.size(), row.prefix.size() + row.length);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + row.prefix.size()), row.prefix);

    CArchive ar(bytes.data(), bytes.size());
    std::string read;
    ASSERT_TRUE(ar.ReadText(read));
    EXPECT_EQ(read, text);
    // Ending exactly at the last byte shows that the reader took the prefix and the text and
    // nothing else.
    EXPECT_EQ(ar.Position(), bytes.size());
}

// The rows sit on both sides of each change of prefix size. 254 is the last length in one byte;
// from 255 on, FF announces a 16-bit length. That form ends at 0xFFFD, because 0xFFFE would come
// out as FF FE FF, the mark of wide text in the read table below. So 0xFFFE already takes FF FF FF
// and a 32-bit length.
INSTANTIATE_TEST_SUITE_P(
    Table, TextPrefix,
    ::testing::Values(PrefixRow{0, Prefix({0x00})}, PrefixRow{1, Prefix({0x01})},
                      PrefixRow{254, Prefix({0xFE})}, PrefixRow{255, Prefix({0xFF, 0xFF, 0x00})},
                      PrefixRow{0xFFFD, Prefix({0xFF, 0xFD, 0xFF})},
                      PrefixRow{0xFFFE, Prefix({0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00})},
                      PrefixRow{0xFFFF, Prefix({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00})},
                      PrefixRow{0x10000, Prefix({0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00})}));

TEST(ArchiveInt, LittleEndianTwosComplement) {
    std::vector<uint8_t> bytes;
    CArchive out(&bytes);
    out.WriteInt(1);
    out.WriteInt(-2);
    out.WriteInt(INT32_MIN);
    EXPECT_EQ(bytes, Prefix({1, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0x80}));

    CArchive in(bytes.data(), bytes.size());
    int32_t a = 0, b = 0, c = 0, d = 7;
    // The && chain reads in order, each call going on where the one before stopped, and uses up
    // all 12 bytes.
    EXPECT_TRUE(in.ReadInt(a) && in.ReadInt(b) && in.ReadInt(c));
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, -2);
    EXPECT_EQ(c, INT32_MIN);
    // The fourth read finds no bytes left. It must report the end of the data and leave d at 7.
    EXPECT_FALSE(in.ReadInt(d));
    EXPECT_EQ(d, 7);
    EXPECT_EQ(in.Status(), ArchiveStatus::kEndOfData);
}

namespace {

struct ReadRow {
    const char* name;
    std::vector<uint8_t> bytes;
    ArchiveStatus status;
    std::string text;  // when read
};

std::ostream& operator<<(std::ostream& out, const ReadRow& row) {
    return out << row.name;
}

class TextRead : public ::testing::TestWithParam<ReadRow> {};

}  // namespace

TEST_P(TextRead, FromBytes) {
    const ReadRow& row = GetParam();
    CArchive ar(row.bytes.data(), row.bytes.size());
    // A value no row expects, so a failed read that clears or partly fills its argument is
    // noticed.
    std::string text = "before";
    const bool ok = ar.ReadText(text);
    EXPECT_EQ(ar.Status(), row.status);
    EXPECT_EQ(ok, row.status == ArchiveStatus::kOk);
    EXPECT_EQ(text, ok ? row.text : std::string("before"));
    // An error sticks: nothing more is read after it.
    if (!ok) {
        std::string again;
        EXPECT_FALSE(ar.ReadText(again));
    }
}

// All ones in one length size lead to the next: FF to 16 bits, FFFF to 32, FFFFFFFF to 64. A
// 64-bit length of 0x7FFFFFFF is still accepted and only runs out of data, while 0x80000000 is a
// bad length. FF FE FF marks wide text and the length starts over, counted in UTF-16 units; the
// result is UTF-8, with EF BF BD for a lone surrogate. After the mark, a second FF FE FF is just
// the 16-bit length 0xFFFE.
INSTANTIATE_TEST_SUITE_P(
    Table, TextRead,
    ::testing::Values(
        ReadRow{"empty data", Prefix({}), ArchiveStatus::kEndOfData, ""},
        ReadRow{"one byte", Prefix({2, 'h', 'i'}), ArchiveStatus::kOk, "hi"},
        ReadRow{"bytes missing", Prefix({3, 'h', 'i'}), ArchiveStatus::kEndOfData, ""},
        ReadRow{"16-bit cut", Prefix({0xFF, 0x02}), ArchiveStatus::kEndOfData, ""},
        ReadRow{"16-bit", Prefix({0xFF, 0x02, 0x00, 'h', 'i'}), ArchiveStatus::kOk, "hi"},
        ReadRow{"32-bit", Prefix({0xFF, 0xFF, 0xFF, 2, 0, 0, 0, 'h', 'i'}), ArchiveStatus::kOk,
                "hi"},
        ReadRow{"32-bit huge", Prefix({0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 'h'}),
                ArchiveStatus::kEndOfData, ""},
        ReadRow{
            "64-bit",
            Prefix({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0, 0, 0, 0, 0, 'h', 'i'}),
            ArchiveStatus::kOk, "hi"},
        ReadRow{
            "64-bit at 31 bits",
            Prefix({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0}),
            ArchiveStatus::kEndOfData, ""},
        ReadRow{"64-bit beyond 31 bits",
                Prefix({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0x80, 0, 0, 0, 0}),
                ArchiveStatus::kBadLength, ""},
        ReadRow{"64-bit all ones",
                Prefix({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                        0xFF, 0xFF, 0xFF}),
                ArchiveStatus::kBadLength, ""},
        ReadRow{"wide ascii", Prefix({0xFF, 0xFE, 0xFF, 2, 'h', 0, 'i', 0}), ArchiveStatus::kOk,
                "hi"},
        ReadRow{"wide latin and cjk", Prefix({0xFF, 0xFE, 0xFF, 2, 0xE9, 0x00, 0x2D, 0x4E}),
                ArchiveStatus::kOk, "\xC3\xA9\xE4\xB8\xAD"},
        ReadRow{"wide surrogate pair", Prefix({0xFF, 0xFE, 0xFF, 2, 0x3D, 0xD8, 0x00, 0xDE}),
                ArchiveStatus::kOk, "\xF0\x9F\x98\x80"},
        ReadRow{"wide lone surrogate", Prefix({0xFF, 0xFE, 0xFF, 2, 0x3D, 0xD8, 'a', 0}),
                ArchiveStatus::kOk,
                "\xEF\xBF\xBD"
                "a"},
        ReadRow{"wide odd byte short", Prefix({0xFF, 0xFE, 0xFF, 2, 'h', 0, 'i'}),
                ArchiveStatus::kEndOfData, ""},
        ReadRow{"wide 16-bit", Prefix({0xFF, 0xFE, 0xFF, 0xFF, 1, 0, 'h', 0}), ArchiveStatus::kOk,
                "h"},
        ReadRow{"wide then FFFE is a length", Prefix({0xFF, 0xFE, 0xFF, 0xFF, 0xFE, 0xFF, 'h', 0}),
                ArchiveStatus::kEndOfData, ""},
        ReadRow{"wide 32-bit huge",
                Prefix({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'h', 0}),
                ArchiveStatus::kEndOfData, ""},
        ReadRow{"wide 64-bit beyond 31 bits",
                Prefix({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 1,
                        0, 0, 0}),
                ArchiveStatus::kBadLength, ""}));

TEST(ArchiveText, BytesArePassedThroughUnchanged) {
    // The explicit size 6 is needed because the text starts with a zero byte. The lone FF is not
    // valid UTF-8 and also a prefix mark, yet as content it must come back as it is.
    const std::string text("\x00\xFF\xC3\xA9 \\", 6);
    const std::vector<uint8_t> bytes = StoreText(text);
    CArchive ar(bytes.data(), bytes.size());
    std::string read;
    ASSERT_TRUE(ar.ReadText(read));
    EXPECT_EQ(read, text);
}
