#include <gtest/gtest.h>

#include "protocol/AnswerRules.h"

namespace {

TEST(RealAddressFromAnswer, LowerCaseHtmlTagAnywhereMeansNoAddress) {
    const struct {
        std::string answer;
        std::string address;
    } cases[] = {
        {"http://real.example", "http://real.example"},
        {"http://real.example\r\n", "http://real.example\r\n"},  // never trimmed
        {" http://real.example ", " http://real.example "},
        {"<html>", ""},
        {"<html><body>Not found</body></html>", ""},
        {"http://real.example<html>", ""},
        {"<HTML>error</HTML>", "<HTML>error</HTML>"},  // only the lower-case tag
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RealAddressFromAnswer(c.answer), c.address) << c.answer;
    }
}

TEST(IsLoginAccepted, WholeAnswerOkInAnyCase) {
    for (const char* yes : {"OK", "ok", "Ok", "oK"}) {
        EXPECT_TRUE(IsLoginAccepted(yes)) << yes;
    }
    for (const char* no : {"OK\n", "OK ", " OK", "", "O", "OKAY", "Wrong password", "0K"}) {
        EXPECT_FALSE(IsLoginAccepted(no)) << no;
    }
}

TEST(IsAcceptedAccessCode, EightBytesOrMoreOfAnyKind) {
    for (const char* yes : {"Q1234567", "Q12345678\n", "Q1234 5678", "\x1b[2JQ1234", "        "}) {
        EXPECT_TRUE(IsAcceptedAccessCode(yes)) << yes;
    }
    for (const char* no : {"", "Q123456", "Q12345\n"}) {
        EXPECT_FALSE(IsAcceptedAccessCode(no)) << no;
    }
}

TEST(IsUsableAccessCode, EightPrintableAsciiBytesOrMore) {
    for (const char* yes : {"Q1234567", "Q123456789012", "~!@#$%^&"}) {
        EXPECT_TRUE(IsUsableAccessCode(yes)) << yes;
    }
    for (const char* no : {"", "Q123456", "abc defg", "Q1234567 ", "Q1234567\n", "Q1234567\x1b[2J",
                           "\x1b]0;x\x07Q1234567", "Q1234567\x7f", "Q123456\xC3\xBC"}) {
        EXPECT_FALSE(IsUsableAccessCode(no)) << no;
    }
}

TEST(TruncateAnswer, KeepsFirstBytesUpToNul) {
    const std::string big(kMaxAnswerBytes + 500, 'x');
    EXPECT_EQ(TruncateAnswer(big), std::string(kMaxAnswerBytes, 'x'));
    EXPECT_EQ(TruncateAnswer(std::string("ab\0cd", 5)), "ab");
    EXPECT_EQ(TruncateAnswer(std::string(kMaxAnswerBytes, 'y') + '\0'),
              std::string(kMaxAnswerBytes, 'y'));
    EXPECT_EQ(TruncateAnswer(""), "");
}

}  // namespace
