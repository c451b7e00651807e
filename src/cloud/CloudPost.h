#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "cloud/CloudSession.h"
#include "cloud/FormPostClient.h"
#include "protocol/FormFields.h"

// What came back from one request: the HTTP status and the answer text.
struct PostAnswer {
    long status = 0;
    std::string text;
    long retryAfterSeconds = 0;  // what a "Retry-After" header asked for; 0 when none
    bool IsSuccess() const { return status >= 200 && status <= 299; }
};

// How a caller can end a request early: a flag it sets to cancel (null for none), and a limit
// on the whole request (zero for none; the session's idle limit holds in any case).
// It may also let the transport send the body again by itself (FormPostClient::AllowResends).
struct RequestControl {
    const std::atomic<bool>* cancel = nullptr;
    std::chrono::milliseconds totalTimeout{0};
    int resendsAllowed = 0;
    int* resent = nullptr;  // counts the transport's own sends of the body again; optional
};

// One request made the way every caller makes it: a fresh FormPostClient with the session
// options, the fields, CLOUD_REQUEST_FLAGS, ProceedContext until the answer is there, and the
// answer text. Throws FormPostError like the client.
PostAnswer PostUrlEncodedForm(const std::string& url, const std::vector<FormField>& fields,
                              CloudSession& session = DefaultCloudSession(),
                              const RequestControl& control = {});

// The same as a multipart upload, in pieces of kUploadPieceSize; `progress` (optional) hears of
// every piece.
PostAnswer PostMultipartForm(const std::string& url, const std::vector<FormField>& fields,
                             CloudSession& session = DefaultCloudSession(),
                             const FormPostClient::ProgressHandler& progress = {},
                             const RequestControl& control = {});
