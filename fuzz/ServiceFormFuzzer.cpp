// The service's url-encoded form parsing, as every endpoint but the upload reads its body.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FormValues.h"
#include "protocol/Endpoints.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto form = FormValues::Parse(std::string(reinterpret_cast<const char*>(data), size));
    if (form) {
        form->Get(field::kAccessCode);
        form->GetOr(field::kTimeStamp, "");
    }
    return 0;
}
