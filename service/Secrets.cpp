/*
 * Wraps libsodium to draw random codes, hash and verify passwords, and compare secrets. The only
 * state kept here is a decoy hash, made by the first verification that has no stored hash and
 * reused afterwards.
 */
#include "Secrets.h"

#include <sodium.h>

#include <mutex>
#include <vector>

bool InitSecrets() {
    // sodium_init returns 1 when already initialised and -1 on failure, so a repeated call still
    // succeeds.
    return sodium_init() >= 0;
}

std::string RandomDigits(int n) {
    std::string digits;
    for (int i = 0; i < n; ++i) {
        digits += static_cast<char>('0' + randombytes_uniform(10));
    }
    return digits;
}

std::string RandomHex(int bytes) {
    std::vector<unsigned char> raw(static_cast<size_t>(bytes));
    randombytes_buf(raw.data(), raw.size());
    // sodium_bin2hex also writes a terminating NUL: 16 bytes need 33 characters, and pop_back
    // leaves the 32 digits.
    std::string hex(raw.size() * 2 + 1, '\0');
    sodium_bin2hex(&hex[0], hex.size(), raw.data(), raw.size());
    hex.pop_back();
    return hex;
}

std::string HashPassword(const std::string& password) {
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, password.data(), password.size(),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
        return {};
    }
    return hash;
}

namespace {

// A hash of a random password, made on first need, to verify against for unknown accounts.
const std::string& DecoyHash() {
    static std::once_flag once;
    static std::string decoy;
    std::call_once(once, [] { decoy = HashPassword(RandomHex(16)); });
    return decoy;
}

}  // namespace

bool VerifyPassword(const std::string& hash, const std::string& password) {
    const std::string& stored = hash.empty() ? DecoyHash() : hash;
    bool match = !stored.empty() &&
                 crypto_pwhash_str_verify(stored.c_str(), password.data(), password.size()) == 0;
    // A match against the decoy must not count as a login, so an empty hash always yields false.
    return match && !hash.empty();
}

bool SameSecret(const std::string& a, const std::string& b) {
    // The sizes are compared first because sodium_memcmp reads the same number of bytes from both
    // texts.
    return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}
