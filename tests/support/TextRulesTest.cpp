#include <gtest/gtest.h>

#include "support/TextRules.h"

namespace {

TEST(TextRules, FoldsOnlyAsciiLetters) {
    EXPECT_EQ(ToLowerAscii("DICOMDIR.Dcm-09_Z"), "dicomdir.dcm-09_z");
    // UTF-8 "ÄÖ" stays as it is: only ASCII letters fold, whatever the locale.
    EXPECT_EQ(ToLowerAscii("\xC3\x84\xC3\x96"), "\xC3\x84\xC3\x96");
    EXPECT_EQ(ToLowerAscii('@'), '@');
    EXPECT_EQ(ToLowerAscii('['), '[');
}

struct CompareCase {
    const char* a;
    const char* b;
    int sign;
};

TEST(TextRules, ComparesWithoutCaseByUnsignedBytes) {
    const CompareCase cases[] = {
        {"abc", "ABC", 0}, {"", "", 0},      {"abc", "abd", -1},    {"ABD", "abc", 1},
        {"ab", "abc", -1}, {"abc", "AB", 1}, {"z", "\xC3\x84", -1},  // high bytes last
        {"_", "a", -1},    {"Z", "_", 1},  // 'Z' folds to 'z', which sorts after '_'
    };
    for (const CompareCase& c : cases) {
        const int got = CompareNoCase(c.a, c.b);
        EXPECT_EQ((got > 0) - (got < 0), c.sign) << c.a << " vs " << c.b;
        EXPECT_EQ(EqualsNoCase(c.a, c.b), c.sign == 0) << c.a << " vs " << c.b;
        EXPECT_EQ(LessNoCase(c.a, c.b), c.sign < 0) << c.a << " vs " << c.b;
    }
}

}  // namespace
