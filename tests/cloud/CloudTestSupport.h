#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cloud/CloudPost.h"
#include "cloud/CloudSession.h"
#include "cloud/FormPostClient.h"
#include "testkit/DicomFiles.h"
#include "testkit/TempFolder.h"

// A session of its own for each test, with limits short enough that a dead server fails fast.
inline CloudSessionOptions ShortLimits() {
    CloudSessionOptions options;
    options.connectTimeout = std::chrono::seconds(2);
    options.idleTimeout = std::chrono::seconds(1);
    return options;
}

// One whole request as every caller makes it (cloud/CloudPost.h): the session's limits, the
// fields, a multipart upload or a url-encoded form.
PostAnswer SendForm(CloudSession& session, const std::string& url,
                    const std::vector<FormField>& fields, bool multipart);
