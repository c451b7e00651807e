#pragma once

#include <cstddef>

// The MIME type a file's first bytes announce by a fixed signature: DICOM's "DICM" after its
// 128-byte preamble, and the common image and document types, named as libmagic's database names
// them so that a file keeps the type it had when libmagic judged everything. Null when no
// signature matches; the caller then asks the system's sniffer. Both platforms run this table
// first, so a DICOM file is "application/dicom" on Windows and Linux alike.
const char* SignatureContentType(const unsigned char* data, std::size_t size);
