/*
 * Checks how wide the millisecond part of the time stamp is by installing a fixed clock, then
 * checks the shape of a stamp without one. The installed source outlives the test body, so the
 * fixture takes it out again.
 */
#include <gtest/gtest.h>

#include "support/TimeStamp.h"

namespace {

struct StampCase {
    int millisecond;
    const char* expected;
};

class TimeStampTest : public ::testing::TestWithParam<StampCase> {
protected:
    void TearDown() override { SetLocalTimeSource(nullptr); }
};

TEST_P(TimeStampTest, MillisecondTakesTwoDigitsBelowHundredAndThreeFromHundred) {
    const StampCase c = GetParam();
    // Only the milliseconds vary: the prefix 20260102030405 is fixed, 7 adds "07" and 100 adds
    // "100". The lambda refers to the local c, so it must not run after this body.
    SetLocalTimeSource([&] {
        LocalTime t;
        t.year = 2026;
        t.month = 1;
        t.day = 2;
        t.hour = 3;
        t.minute = 4;
        t.second = 5;
        t.millisecond = c.millisecond;
        return t;
    });
    EXPECT_EQ(GetTimeStampString(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Boundary, TimeStampTest,
                         ::testing::Values(StampCase{0, "2026010203040500"},
                                           StampCase{7, "2026010203040507"},
                                           StampCase{99, "2026010203040599"},
                                           StampCase{100, "20260102030405100"},
                                           StampCase{999, "20260102030405999"}));

TEST(TimeStampSystemClock, IsSixteenOrSeventeenDigits) {
    SetLocalTimeSource(nullptr);
    const std::string stamp = GetTimeStampString();
    EXPECT_TRUE(stamp.size() == 16 || stamp.size() == 17) << stamp;
    EXPECT_EQ(stamp.find_first_not_of("0123456789"), std::string::npos) << stamp;
}

}  // namespace
