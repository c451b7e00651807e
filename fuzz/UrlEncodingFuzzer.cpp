// The url-encoding decoder the service reads its forms with. Any text decodes or is refused,
// and any bytes come back unchanged from their own encoding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "protocol/UrlEncoding.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    UrlDecode(text);
    DecodeFormBody(text);
    if (UrlDecode(UrlEncode(text)) != text) {
        std::abort();
    }
    return 0;
}
