#include "UploadReader.h"

#include <httplib.h>

#include "MultipartStream.h"
#include "UploadSink.h"
#include "protocol/Multipart.h"

namespace {

// cpp-httplib 0.11 parses a multipart body itself whenever the request's type says multipart,
// and its parser loses data: a first read of the body shorter than the opening delimiter is
// dropped, and the first part with it. Any network may split a body there, so the body is read
// raw and parsed by MultipartStream instead. The library decides from the request's type when
// the body is read, so the type it sees is changed first. The request is the server's own
// object, not a const one; handlers only get a const view of it.
void ReadAsRawBytes(const httplib::Request& req) {
    auto& headers = const_cast<httplib::Request&>(req).headers;
    const auto type = headers.find("Content-Type");
    if (type != headers.end()) {
        type->second = "application/octet-stream";
    }
}

}  // namespace

bool ReadUploadBody(const httplib::Request& req, const httplib::ContentReader& reader,
                    UploadSink& sink) {
    const std::string boundary = MultipartBoundary(req.get_header_value("Content-Type"));
    if (boundary.empty()) {
        return false;
    }
    ReadAsRawBytes(req);
    MultipartStream body(
        boundary,
        [&](const std::string& name, const std::string& filename, const std::string& type) {
            // Quotes and line breaks in names travel escaped; the record keeps the real name.
            return sink.BeginPart(UnescapeMultipartName(name), UnescapeMultipartName(filename),
                                  type);
        },
        [&](const char* data, size_t size) { return sink.Append(data, size); });
    return reader([&](const char* data, size_t size) { return body.Feed(data, size); }) &&
           body.Complete();
}
