/*
 * Hashes a name with 64-bit FNV-1a, so equal names give equal tails.
 */
#include "support/MutexName.h"

#include <cstdint>
#include <cstdio>

std::string MutexNameHashTail(const std::string& name) {
    uint64_t hash = 1469598103934665603ull;  // FNV-1a
    for (const char ch : name) {
        // The unsigned cast keeps bytes above 0x7F from being sign-extended into the hash.
        hash = (hash ^ static_cast<unsigned char>(ch)) * 1099511628211ull;
    }
    char tail[24];
    std::snprintf(tail, sizeof tail, "~%016llx", static_cast<unsigned long long>(hash));
    return tail;
}
