#pragma once

#include <cstdint>
#include <string>

// How long a vCD stays, as the person types it: 1 to 99 days, or nothing for no expiry.
inline constexpr int kMinExpireDays = 1;
inline constexpr int kMaxExpireDays = 99;
// What the service receives as "nExpire" for no expiry.
inline constexpr int32_t kNoExpiry = -1;

// The days for the text: true with kNoExpiry for an empty text, true with the number for 1 to
// 99 written in digits (leading zeros allowed), false for anything else.
bool ParseExpireDays(const std::string& text, int32_t& days);
