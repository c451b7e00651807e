#pragma once

#include <cstdint>
#include <string>

// The pseudo-random numbers behind generated keys: the classic C library generator
// (x = x * 214013 + 2531011, value (x >> 16) & 0x7FFF), so keys look like those other tools
// of the kind produce. It starts at 1 and is never seeded.
class CClassicRand {
public:
    explicit CClassicRand(uint32_t seed = 1) : m_nState(seed) {}
    int Next();  // 0 to 32767

private:
    uint32_t m_nState;
};

// Decimal numbers of the process-wide generator appended until the text has at least
// minLength characters (3 gives 3 to 7 digits).
std::string RandomDigits(size_t minLength);

// The local time stamp followed by RandomDigits(3): the key of every imported record.
std::string MakeRecordKey();

// RandomDigits(3) "." time stamp "." RandomDigits(3): stands in for a missing UID.
std::string MakeFallbackUid();
