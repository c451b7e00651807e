#pragma once

#include <cstddef>
#include <string>

// The MIME type of a file part, judged from its first bytes by content: DICOM and the common
// image and document types by their signatures, anything else by libmagic's built-in tests (text,
// JSON, CSV, the old Office container, archives and compressors), type only, no charset. Empty
// data, unknown data or a failure of the sniffer give "application/octet-stream".
std::string SniffContentType(const unsigned char* data, std::size_t size);
