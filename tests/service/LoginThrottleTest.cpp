// The slow-down of password guessing, in-process with made-up times.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LoginThrottle.h"

namespace {

using std::chrono::seconds;
using Clock = LoginThrottle::Clock;
using Verdict = LoginThrottle::Verdict;

// One try (or, with `right`, a right password) at t0 + `at` seconds, and what it must get: the
// verdict, and the wait it is told (for a Check: the wait a wrong password would impose).
struct Step {
    const char* account;
    const char* address;
    int at;
    Verdict verdict;
    int wait;
    bool right = false;
};

// The steps run in order on one throttle, so each builds on the counts left by those before it.
// Their times do not go backwards within a scenario.
struct Scenario {
    const char* name;
    std::vector<Step> steps;
    // Left out, this means the throttle's default rules, on which the numbers of the other
    // scenarios rest; a change of those defaults changes the table below.
    LoginThrottle::Rules rules = {};
};

// With no free failures, the first wrong password of a pair already starts a wait, so two pairs
// are enough to fill the table with waits that are still running.
LoginThrottle::Rules TinyTable() {
    LoginThrottle::Rules rules;
    rules.maxRecords = 2;
    rules.freeForPair = 0;
    return rules;
}

const Verdict kCheck = Verdict::Check;
const Verdict kWait = Verdict::Wait;
const Verdict kFull = Verdict::Full;

// In the first scenario the fourth failure at 0 imposes 1 second. The try at 1 is admitted and
// would impose 2, up to 3, so the one at 2 is told the 1 second left. In the scenario of many
// addresses, six checks between 0 and 20 use up the minute, and the try at 30 is told to wait the
// 30 seconds to its end. With the full table, c is told 60 but gets in at 1, once a running wait
// is over.
const Scenario kScenarios[] = {
    {"a pair has three free failures, then a wait that doubles",
     {{"alice", "10.0.0.1", 0, kCheck, 0},
      {"alice", "10.0.0.1", 0, kCheck, 0},
      {"alice", "10.0.0.1", 0, kCheck, 0},
      {"alice", "10.0.0.1", 0, kCheck, 1},
      {"alice", "10.0.0.1", 0, kWait, 1},
      {"alice", "10.0.0.1", 1, kCheck, 2},
      {"alice", "10.0.0.1", 2, kWait, 1}}},
    {"a pair's wait holds neither other addresses nor other accounts",
     {{"alice", "10.0.0.1", 0, kCheck, 0},
      {"alice", "10.0.0.1", 0, kCheck, 0},
      {"alice", "10.0.0.1", 0, kCheck, 0},
      {"alice", "10.0.0.1", 0, kCheck, 1},
      {"alice", "10.0.0.2", 0, kCheck, 0},
      {"bob", "10.0.0.1", 0, kCheck, 0}}},
    {"a right password takes its count back and starts the pair afresh",
     {{"alice", "10.0.0.1", 0, kCheck, 0},
      {"alice", "10.0.0.1", 0, kCheck, 0},
      {"alice", "10.0.0.1", 0, kCheck, 0},
      {"alice", "10.0.0.1", 0, kCheck, 0, true},
      {"alice", "10.0.0.1", 0, kCheck, 0}}},
    {"an address has ten free failures across accounts",
     {{"u0", "10.0.0.7", 0, kCheck, 0},
      {"u1", "10.0.0.7", 0, kCheck, 0},
      {"u2", "10.0.0.7", 0, kCheck, 0},
      {"u3", "10.0.0.7", 0, kCheck, 0},
      {"u4", "10.0.0.7", 0, kCheck, 0},
      {"u5", "10.0.0.7", 0, kCheck, 0},
      {"u6", "10.0.0.7", 0, kCheck, 0},
      {"u7", "10.0.0.7", 0, kCheck, 0},
      {"u8", "10.0.0.7", 0, kCheck, 0},
      {"u9", "10.0.0.7", 0, kCheck, 0},
      {"u10", "10.0.0.7", 0, kCheck, 1},
      {"u11", "10.0.0.7", 0, kWait, 1},
      {"u11", "10.0.0.8", 0, kCheck, 0}}},
    {"many addresses get six checks a minute of an account; its owner's address passes",
     {{"alice", "192.168.1.5", 0, kCheck, 0, true},
      {"alice", "10.0.0.1", 0, kCheck, 0},
      {"alice", "10.0.0.2", 0, kCheck, 0},
      {"alice", "10.0.0.3", 10, kCheck, 0},
      {"alice", "10.0.0.4", 10, kCheck, 0},
      {"alice", "10.0.0.5", 20, kCheck, 0},
      {"alice", "10.0.0.6", 20, kCheck, 0},
      {"alice", "10.0.0.7", 30, kWait, 30},
      {"alice", "192.168.1.5", 30, kCheck, 0},
      {"bob", "10.0.0.7", 30, kCheck, 0},
      {"alice", "10.0.0.7", 60, kCheck, 0}}},
    {"a run of failures long ago is forgotten",
     {{"carol", "10.0.0.1", 0, kCheck, 0},
      {"carol", "10.0.0.1", 0, kCheck, 0},
      {"carol", "10.0.0.1", 0, kCheck, 0},
      {"carol", "10.0.0.1", 0, kCheck, 1},
      {"carol", "10.0.0.1", 3600, kCheck, 0}}},
    {"a full table keeps every running wait and turns new names away until one ends",
     {{"a", "10.0.0.1", 0, kCheck, 1},
      {"b", "10.0.0.2", 0, kCheck, 1},
      {"c", "10.0.0.3", 0, kFull, 60},
      {"a", "10.0.0.1", 0, kWait, 1},
      {"c", "10.0.0.3", 1, kCheck, 1}},
     TinyTable()},
};

TEST(LoginThrottleTest, Scenarios) {
    for (const Scenario& scenario : kScenarios) {
        // A throttle of its own for each scenario, which lets them use the same accounts and
        // addresses again.
        LoginThrottle throttle(scenario.rules);
        // Times are handed to the throttle, so nothing sleeps here, and a step an hour later costs
        // nothing. The real clock merely supplies a starting point.
        const Clock::time_point t0 = Clock::now();
        int index = 0;
        for (const Step& step : scenario.steps) {
            ++index;
            const Clock::time_point now = t0 + seconds(step.at);
            // Reports the success without asking for admission first, so the verdict and wait
            // written in such a row are not compared with anything.
            if (step.right) {
                throttle.Succeeded(step.account, step.address, now);
                continue;
            }
            const auto admission = throttle.Admit(step.account, step.address, now);
            EXPECT_EQ(admission.verdict, step.verdict) << scenario.name << ", step " << index;
            // An admitted try has no wait of its own; what is compared is the wait that would
            // follow if its password were wrong. The expected verdict makes the choice, so a wrong
            // verdict can fail both checks of a step.
            const seconds told = step.verdict == kCheck ? admission.ifWrong : admission.wait;
            EXPECT_EQ(told, seconds(step.wait)) << scenario.name << ", step " << index;
        }
    }
}

// Tries that arrive together are admitted one at a time: each sees the count of the ones
// before it, so a burst gets no more checks than the same tries sent one after another.
TEST(LoginThrottleTest, ABurstOfTriesCountsEachOne) {
    LoginThrottle throttle;
    const Clock::time_point t0 = Clock::now();
    int checks = 0;
    for (int i = 0; i < 32; ++i) {
        // Every try carries the same time and no outcome is ever reported back, so the count must
        // grow on admission itself. The comparison adds 1 for an admitted try and 0 for the other
        // 28.
        checks += throttle.Admit("alice", "10.0.0.9", t0).verdict == kCheck;
    }
    EXPECT_EQ(checks, 4) << "three free ones and the one that starts the wait";
}

TEST(LoginThrottleTest, TheWaitDoublesUpToTheLongest) {
    // After three free failures, failure n waits 2 to the power n - 4 seconds: 1 for the fourth,
    // 512 for the thirteenth. The fourteenth would give 1024 and is held at 900.
    const int expected[] = {0, 0, 0, 1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 900, 900, 900};
    for (int failures = 1; failures <= 16; ++failures) {
        EXPECT_EQ(LoginThrottle::DelayAfter(failures, 3, seconds(900)).count(),
                  expected[failures - 1])
            << failures;
    }
    // Doubling 996 times does not fit an integer, so the limit has to take effect before the
    // arithmetic runs over.
    EXPECT_EQ(LoginThrottle::DelayAfter(1000, 3, seconds(900)).count(), 900) << "no overflow";
}

}  // namespace
