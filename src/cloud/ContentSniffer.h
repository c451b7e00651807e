#pragma once

#include <cstddef>
#include <string>

// The MIME type of a file part, judged from its first bytes by content (libmagic's database,
// type only, no charset). Empty data, unknown data or a failure of the sniffer give
// "application/octet-stream". Each thread loads the database once and keeps it.
std::string SniffContentType(const unsigned char* data, std::size_t size);
