#include <gtest/gtest.h>

#include "protocol/CheckNumber.h"

namespace {

// Pinned values: the service computes the same rule, so a change here breaks every deployed
// peer, not just this test.
TEST(CheckNumber, KnownValuesOfTheRule) {
    const struct {
        const char* a;
        const char* b;
    } cases[] = {
        {"2026121504363212", "735937"},   // millisecond below 100: 16 digits
        {"20261215043632123", "813985"},  // three-digit millisecond: 17 digits
        {"99999999999999999", "176431"},  // wraps the modulus many times
        {"0", "218"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ComputeCheckNumber(c.a), c.b) << c.a;
        EXPECT_TRUE(CheckNumberMatches(c.a, c.b)) << c.a;
    }
}

TEST(CheckNumber, EveryDigitAndItsPlaceCount) {
    const std::string a = "2026121504363212";
    const std::string b = ComputeCheckNumber(a);
    for (std::size_t i = 0; i < a.size(); ++i) {
        std::string changed = a;
        changed[i] = changed[i] == '9' ? '0' : static_cast<char>(changed[i] + 1);
        EXPECT_NE(ComputeCheckNumber(changed), b) << "digit " << i;
    }
    EXPECT_NE(ComputeCheckNumber("12"), ComputeCheckNumber("21"));
}

TEST(CheckNumber, RefusesWhatTheRuleDidNotProduce) {
    const std::string a = "2026121504363212";
    const std::string b = ComputeCheckNumber(a);
    const struct {
        std::string a;
        std::string b;
    } refused[] = {
        {a, "0" + b},  // leading zero
        {a, b + " "},  // trailing blank
        {a, "-" + b},  // sign
        {a, ""},       // missing
        {a + "x", b},  // a non-digit in "a"
        {"", ComputeCheckNumber("")},
        {" " + a, b},
    };
    for (const auto& r : refused) {
        EXPECT_FALSE(CheckNumberMatches(r.a, r.b)) << "[" << r.a << "] [" << r.b << "]";
    }
}

}  // namespace
