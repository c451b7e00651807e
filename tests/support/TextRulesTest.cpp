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

struct EscapeCase {
    const char* label;
    std::string text;
    std::string shown;
};

// What a hostile answer could use to take over a terminal, and what must pass untouched.
TEST(TextRules, EscapesEveryControlCharacterAndNothingElse) {
    const EscapeCase cases[] = {
        {"plain", "Wrong password", "Wrong password"},
        {"empty", "", ""},
        {"escape sequences", "\x1b]0;pwned\x07\x1b[2J", "\\x1b]0;pwned\\x07\\x1b[2J"},
        {"line breaks and tab", "a\r\nb\tc", "a\\r\\nb\\tc"},
        {"NUL and DEL", std::string("a\0b\x7f", 4), "a\\x00b\\x7f"},
        {"UTF-8 letters stay", "M\xC3\xBCller \xE2\x82\xAC \xF0\x9F\x98\x80",
         "M\xC3\xBCller \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"C1 control in UTF-8",
         "a\xC2\x9B"
         "2Jb",
         "a\\u009b2Jb"},
        {"raw C1 byte",
         "a\x9b"
         "2J",
         "a\\x9b2J"},
        {"cut sequence", "a\xE2\x82", "a\\xe2\\x82"},
        {"overlong ESC", "\xC0\x9B", "\\xc0\\x9b"},
        {"surrogate", "\xED\xA0\x80", "\\xed\\xa0\\x80"},
        {"backslash stays", "C:\\x", "C:\\x"},
        {"bidi override",
         "invoice\xE2\x80\xAE"
         "fdp.exe",
         "invoice\\u202efdp.exe"},
        {"bidi isolate and mark",
         "\xE2\x81\xA6"
         "a\xE2\x80\x8F",
         "\\u2066a\\u200f"},
        {"line separator",
         "a\xE2\x80\xA8"
         "b",
         "a\\u2028b"},
        {"quote stays", "say \"hi\"", "say \"hi\""},
    };
    for (const EscapeCase& c : cases) {
        EXPECT_EQ(EscapeControlChars(c.text), c.shown) << c.label;
    }
}

// A log line quotes its fields: the quote, the backslash and every byte beyond ASCII are shown
// as bytes, so that no field can be forged and any viewer shows them alike.
TEST(TextRules, LogModeShowsEveryByteOutsidePrintableAsciiAsHex) {
    const EscapeCase cases[] = {
        {"plain", "/php/uploadC.php", "/php/uploadC.php"},
        {"escape sequence", "\x1b[2J", "\\x1b[2J"},
        {"line break", "a\r\nb", "a\\x0d\\x0ab"},
        {"NUL", std::string("nul\0end", 7), "nul\\x00end"},
        {"DEL and UTF-8", "\x7f\xc3\xa9", "\\x7f\\xc3\\xa9"},
        {"quote and backslash", "quote\" back\\", "quote\\x22 back\\x5c"},
    };
    for (const EscapeCase& c : cases) {
        EXPECT_EQ(EscapeControlChars(c.text, EscapeMode::Log), c.shown) << c.label;
    }
}

TEST(TextRules, PrintableAsciiIsBlankToTilde) {
    EXPECT_TRUE(IsPrintableAscii("Q123 456~!"));
    EXPECT_TRUE(IsPrintableAscii(""));
    for (const std::string& text :
         {std::string("Q1\x1b[2J"), std::string("Q1\n"), std::string("Q1\x7f"),
          std::string("Q\xC3\xBC"), std::string("Q\0", 2)}) {
        EXPECT_FALSE(IsPrintableAscii(text)) << EscapeControlChars(text);
    }
}

}  // namespace
