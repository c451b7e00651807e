#include "CloudTestSupport.h"

std::string DicomLikeBytes() {
    std::string bytes(128, '\0');
    bytes += "DICM";
    bytes += std::string("\x02\x00\x00\x00UL\x04\x00\xc8\x00\x00\x00", 12);
    return bytes;
}

PostAnswer SendForm(CloudSession& session, const std::string& url,
                    const std::vector<FormField>& fields, bool multipart) {
    return multipart ? PostMultipartForm(url, fields, session)
                     : PostUrlEncodedForm(url, fields, session);
}
