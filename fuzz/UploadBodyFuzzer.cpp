// The service's upload path from the bytes of a multipart body: the service's multipart parser
// feeding the upload sink, as the server runs them. The body arrives in pieces of a size the
// input's first byte chooses, as a network splits it; no socket is opened.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzScratch.h"
#include "UploadReader.h"
#include "UploadSink.h"
#include "protocol/Multipart.h"

namespace {

// Small enough that bodies the fuzzer makes reach the size limit too.
const std::uint64_t kMaxFileBytes = 4096;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    // Pieces of 1 to 64 bytes, or all at once.
    const size_t piece = data[0] < 64 ? data[0] + 1u : SIZE_MAX;
    const std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
    UploadSink sink(ScratchDir(), kMaxFileBytes);
    UploadReader reader(MultipartBoundary(MultipartContentType(kFallbackBoundary)), sink);
    for (size_t at = 0; at < body.size();) {
        const size_t count = std::min(piece, body.size() - at);
        if (!reader.Feed(body.data() + at, count)) {
            break;
        }
        at += count;
    }
    sink.Discard();
    return 0;
}
