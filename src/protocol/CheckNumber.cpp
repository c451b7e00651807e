/*
 * Derives a check number from a time stamp's digits, and verifies one by computing it again.
 */
#include "protocol/CheckNumber.h"

#include <cstdint>

namespace {

constexpr std::uint64_t kSeed = 7;
constexpr std::uint64_t kFactor = 31;
constexpr std::uint64_t kModulus = 1000003;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

std::string ComputeCheckNumber(const std::string& timeStamp) {
    std::uint64_t h = kSeed;
    for (char c : timeStamp) {
        if (IsDigit(c)) {
            // From 7, the digit "0" gives 7 * 31 + 0 + 1 = 218.
            h = (h * kFactor + static_cast<std::uint64_t>(c - '0') + 1) % kModulus;
        }
    }
    return std::to_string(h);
}

bool CheckNumberMatches(const std::string& timeStamp, const std::string& checkNumber) {
    if (timeStamp.empty()) {
        return false;
    }
    // ComputeCheckNumber skips other characters, so "1a2" would otherwise pass with the number of
    // "12".
    for (char c : timeStamp) {
        if (!IsDigit(c)) {
            return false;
        }
    }
    return checkNumber == ComputeCheckNumber(timeStamp);
}
