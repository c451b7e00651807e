#pragma once

#include <cstddef>
#include <string>

#include "MultipartStream.h"

class UploadSink;

// Streams an upload's multipart body into the sink as it arrives, part names and filenames
// unescaped (quotes and line breaks in names travel escaped; the record keeps the real name).
class UploadReader {
public:
    UploadReader(const std::string& boundary, UploadSink& sink);
    // False when the body is malformed or the sink stopped the transfer (its Trouble() then
    // says why).
    bool Feed(const char* data, std::size_t size) { return m_body.Feed(data, size); }
    // The closing delimiter has arrived.
    bool Complete() const { return m_body.Complete(); }

private:
    MultipartStream m_body;
};
