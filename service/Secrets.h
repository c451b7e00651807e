#pragma once

#include <string>

// Everything that needs libsodium: randomness for codes and session tokens, and password
// hashes. InitSecrets must succeed once before any other call.
bool InitSecrets();

// n decimal digits, each drawn uniformly from the system CSPRNG.
std::string RandomDigits(int n);
// 2 * bytes lower-case hex digits from the CSPRNG.
std::string RandomHex(int bytes);

// A self-describing Argon2id hash string; empty when hashing failed (out of memory).
std::string HashPassword(const std::string& password);
// Takes about as long for an unknown account (hash empty) as for a known one, so that the
// answer's timing does not tell which accounts exist.
bool VerifyPassword(const std::string& hash, const std::string& password);

// Compares two texts in time that depends only on their lengths.
bool SameSecret(const std::string& a, const std::string& b);
