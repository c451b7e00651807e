#pragma once

#include <cstddef>
#include <string>

// The system's own content sniffer, asked when no signature matched: libmagic's built-in tests
// on Linux (text and its encodings, JSON, CSV, the old Office container, tar and the
// compressors), FindMimeFromData on Windows. The type alone, no charset; empty when the sniffer
// fails or cannot be had.
std::string SystemContentType(const unsigned char* data, std::size_t size);
