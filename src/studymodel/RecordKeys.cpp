#include "studymodel/RecordKeys.h"

#include <mutex>

#include "support/TimeStamp.h"

namespace {

std::mutex g_randLock;
CClassicRand g_rand;

int NextSharedRandom() {
    std::lock_guard<std::mutex> guard(g_randLock);
    return g_rand.Next();
}

}  // namespace

int CClassicRand::Next() {
    // Unsigned arithmetic wraps modulo 2^32; from state 1 the new state is 2745024, which yields
    // 41.
    m_nState = m_nState * 214013u + 2531011u;
    return static_cast<int>((m_nState >> 16) & 0x7FFF);
}

std::string RandomDigits(size_t minLength) {
    std::string digits;
    // Numbers go in whole: after "41" a third digit is still needed, so another is drawn.
    while (digits.size() < minLength) {
        digits += std::to_string(NextSharedRandom());
    }
    return digits;
}

std::string MakeRecordKey() {
    return GetTimeStampString() + RandomDigits(3);
}

std::string MakeFallbackUid() {
    std::string uid = RandomDigits(3);
    uid += '.';
    uid += GetTimeStampString();
    uid += '.';
    uid += RandomDigits(3);
    return uid;
}
