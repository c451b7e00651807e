/*
 * Checks the pieces that record keys are made of: the random generator, the digit strings drawn
 * from it, the time stamp, and the two generated identifiers that combine them. The generator is
 * compared with a fixed sequence, while random digits are matched by pattern and length. For the
 * generated keys the clock is replaced, so that the stamp part is known exactly. LeadingInteger is
 * tested separately with a table of texts.
 */
#include "studymodel/RecordKeys.h"

#include <gtest/gtest.h>

#include <climits>
#include <regex>

#include "studymodel/LeadingInteger.h"
#include "support/TimeStamp.h"

namespace {

TEST(ClassicRandTest, StartsWhereTheUnseededCLibraryGeneratorStarts) {
    CClassicRand rand;
    const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
    for (int value : expected) {
        EXPECT_EQ(rand.Next(), value);
    }
}

TEST(ClassicRandTest, StaysWithinFifteenBits) {
    CClassicRand rand(12345);
    for (int i = 0; i < 100000; ++i) {
        const int value = rand.Next();
        ASSERT_GE(value, 0);
        ASSERT_LE(value, 32767);
    }
}

TEST(RandomDigitsTest, AppendsWholeNumbersUntilLongEnough) {
    // Numbers have at most five digits and are appended whole while fewer than three digits are
    // there. The longest result is therefore two digits followed by five, which makes seven.
    const std::regex threeToSeven(R"(\d{3,7})");
    for (int i = 0; i < 2000; ++i) {
        const std::string digits = RandomDigits(3);
        ASSERT_TRUE(std::regex_match(digits, threeToSeven)) << digits;
    }
    EXPECT_EQ(RandomDigits(0), "");
    EXPECT_GE(RandomDigits(20).size(), 20u);
}

class GeneratedKeyTest : public ::testing::Test {
protected:
    // The test's clock captures a loop variable by reference, so it must not stay installed after
    // the test that set it.
    void TearDown() override { SetLocalTimeSource({}); }
};

TEST_F(GeneratedKeyTest, PutsTheTimeStampFirstInAKeyAndInTheMiddleOfAUid) {
    struct Case {
        int millisecond;
        const char* stamp;
    };
    // Milliseconds are padded to two digits, not three: 5 becomes "05" and 123 stays "123", so the
    // stamp is 16 or 17 characters long.
    for (const Case& c : {Case{5, "2024051309300005"}, Case{123, "20240513093000123"}}) {
        SetLocalTimeSource([&] { return LocalTime{2024, 5, 13, 9, 30, 0, c.millisecond}; });
        const std::string stamp = c.stamp;
        EXPECT_TRUE(std::regex_match(MakeRecordKey(), std::regex(stamp + R"(\d{3,7})")));
        EXPECT_TRUE(std::regex_match(MakeFallbackUid(),
                                     std::regex(R"(\d{3,7}\.)" + stamp + R"(\.\d{3,7})")));
    }
}

TEST(LeadingIntegerTest, FollowsTheAtoiRule) {
    const std::pair<const char*, int> cases[] = {
        {"12", 12},
        {" 12", 12},
        {"\t\n\v\f\r 7", 7},
        {"-5", -5},
        {"+8", 8},
        {"12abc", 12},
        {"abc", 0},
        {"", 0},
        {"-", 0},
        {"- 3", 0},
        {"1 2", 1},
        {"007", 7},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"2147483648", INT_MAX},
        {"99999999999999999999", INT_MAX},
        {"-99999999999999999999", INT_MIN},
    };
    // The rows cover the edges: a sign must touch its digits, so "- 3" gives 0, and values beyond
    // the int range stop at INT_MAX or INT_MIN instead of wrapping.
    for (const auto& [text, value] : cases) {
        EXPECT_EQ(LeadingInteger(text), value) << '"' << text << '"';
    }
}

}  // namespace
