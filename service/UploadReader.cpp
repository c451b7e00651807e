#include "UploadReader.h"

#include <httplib.h>

#include "UploadSink.h"
#include "protocol/Multipart.h"

bool ReadUploadBody(const httplib::ContentReader& reader, UploadSink& sink) {
    return reader(
        [&](const httplib::MultipartFormData& part) {
            // Quotes and line breaks in names travel escaped; the record keeps the real name.
            return sink.BeginPart(UnescapeMultipartName(part.name),
                                  UnescapeMultipartName(part.filename), part.content_type);
        },
        [&](const char* data, size_t size) { return sink.Append(data, size); });
}
