/*
 * Parses the integer at the start of a text, clamping to the int range instead of overflowing.
 */
#include "studymodel/LeadingInteger.h"

#include <cstdint>
#include <limits>

namespace {

bool IsCSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

int LeadingInteger(const std::string& text) {
    size_t pos = 0;
    while (pos < text.size() && IsCSpace(text[pos])) {
        ++pos;
    }
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    // One past the largest magnitude is enough to know the value no longer fits.
    const int64_t limit = static_cast<int64_t>(std::numeric_limits<int>::max()) + 1;
    int64_t magnitude = 0;
    for (; pos < text.size() && IsDigit(text[pos]); ++pos) {
        // Growth stops at the limit, yet the remaining digits are still walked. The largest value
        // reached is 2147483647 * 10 + 9, well within 64 bits.
        if (magnitude < limit) {
            magnitude = magnitude * 10 + (text[pos] - '0');
        }
    }
    if (negative) {
        // "-2147483648" has a magnitude equal to the limit and so gives the minimum exactly.
        return magnitude >= limit ? std::numeric_limits<int>::min() : static_cast<int>(-magnitude);
    }
    return magnitude >= limit ? std::numeric_limits<int>::max() : static_cast<int>(magnitude);
}
