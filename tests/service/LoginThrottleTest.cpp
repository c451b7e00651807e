// The slow-down of password guessing, in-process with made-up times.
#include <gtest/gtest.h>

#include <string>

#include "LoginThrottle.h"

namespace {

using std::chrono::seconds;
using Clock = LoginThrottle::Clock;

TEST(LoginThrottleTest, TheWaitGrowsWithEachFailureBeyondTheFreeOnesUpToAMinute) {
    const int expected[] = {0, 0, 0, 1, 2, 4, 8, 16, 32, 60, 60, 60};
    for (int failures = 1; failures <= 12; ++failures) {
        EXPECT_EQ(LoginThrottle::DelayAfter(failures, 3).count(), expected[failures - 1])
            << failures;
    }
}

TEST(LoginThrottleTest, CountsPerAccountAcrossAddresses) {
    LoginThrottle throttle;
    const Clock::time_point t0 = Clock::now();
    for (int i = 0; i < LoginThrottle::kFreeForAccount; ++i) {
        EXPECT_EQ(throttle.Failed("alice", "10.0.0." + std::to_string(i), t0), seconds(0));
    }
    EXPECT_EQ(throttle.Failed("alice", "10.0.1.1", t0), seconds(1));
    EXPECT_EQ(throttle.WaitBefore("alice", "10.0.2.2", t0), seconds(1)) << "any address waits";
    EXPECT_EQ(throttle.WaitBefore("bob", "10.0.1.1", t0), seconds(0)) << "other accounts go on";
    EXPECT_EQ(throttle.WaitBefore("alice", "10.0.2.2", t0 + seconds(1)), seconds(0));
    EXPECT_EQ(throttle.Failed("alice", "10.0.2.2", t0 + seconds(1)), seconds(2)) << "it grows";

    throttle.Succeeded("alice", "10.0.2.2");
    EXPECT_EQ(throttle.WaitBefore("alice", "10.0.2.2", t0 + seconds(1)), seconds(0));
    EXPECT_EQ(throttle.Failed("alice", "10.0.2.2", t0 + seconds(2)), seconds(0)) << "afresh";
}

TEST(LoginThrottleTest, CountsPerAddressAcrossAccounts) {
    LoginThrottle throttle;
    const Clock::time_point t0 = Clock::now();
    for (int i = 0; i < LoginThrottle::kFreeForAddress; ++i) {
        EXPECT_EQ(throttle.Failed("user" + std::to_string(i), "10.0.0.7", t0), seconds(0));
    }
    EXPECT_EQ(throttle.Failed("another", "10.0.0.7", t0), seconds(1));
    EXPECT_EQ(throttle.WaitBefore("yet-another", "10.0.0.7", t0), seconds(1));
    EXPECT_EQ(throttle.WaitBefore("yet-another", "10.0.0.8", t0), seconds(0));
}

TEST(LoginThrottleTest, ARunOfFailuresLongAgoIsForgotten) {
    LoginThrottle throttle;
    const Clock::time_point t0 = Clock::now();
    for (int i = 0; i < 6; ++i) {
        throttle.Failed("carol", "10.0.0.1", t0);
    }
    EXPECT_GT(throttle.WaitBefore("carol", "10.0.0.1", t0), seconds(0));
    EXPECT_EQ(throttle.Failed("carol", "10.0.0.1", t0 + std::chrono::hours(1)), seconds(0));
}

}  // namespace
