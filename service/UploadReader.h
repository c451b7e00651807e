#pragma once

namespace httplib {
class ContentReader;
struct Request;
}  // namespace httplib
class UploadSink;

// Streams an upload's multipart body from cpp-httplib's reader into the sink, part names and
// filenames unescaped. False when the body ended early or was malformed, or the sink stopped
// the transfer (its Trouble() then says why).
bool ReadUploadBody(const httplib::Request& req, const httplib::ContentReader& reader,
                    UploadSink& sink);
