#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cloud/CloudSession.h"
#include "cloud/FormPostClient.h"
#include "testkit/TempFolder.h"

// A session of its own for each test, with limits short enough that a dead server fails fast.
inline CloudSessionOptions ShortLimits() {
    CloudSessionOptions options;
    options.connectTimeout = std::chrono::seconds(2);
    options.idleTimeout = std::chrono::seconds(1);
    return options;
}

// A DICOM-looking file: 128 bytes of preamble, "DICM", then a few bytes.
std::string DicomLikeBytes();

struct SentForm {
    std::unique_ptr<FormPostResponse> response;
    std::string answer;
};

// One whole request through FormPostClient, as every caller makes it.
SentForm SendForm(CloudSession& session, const std::string& url,
                  const std::vector<FormField>& fields, bool multipart);
