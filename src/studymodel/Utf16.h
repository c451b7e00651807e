#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// UTF-8 of `units` little-endian UTF-16 code units at `bytes`; an unpaired surrogate becomes
// U+FFFD.
std::string Utf16LeToUtf8(const uint8_t* bytes, size_t units);
