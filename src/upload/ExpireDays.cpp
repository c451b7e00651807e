/*
 * Turns typed text into a day count, leaving days untouched whenever it returns false.
 */
#include "upload/ExpireDays.h"

bool ParseExpireDays(const std::string& text, int32_t& days) {
    if (text.empty()) {
        days = kNoExpiry;
        return true;
    }
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + (c - '0');
        // Checked after each digit, so value peaks at 999 and long input cannot overflow.
        if (value > kMaxExpireDays) {
            return false;
        }
    }
    if (value < kMinExpireDays) {
        return false;
    }
    days = value;
    return true;
}
