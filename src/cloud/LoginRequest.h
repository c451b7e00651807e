#pragma once

#include <atomic>
#include <string>

#include "cloud/CauseKind.h"
#include "cloud/CloudSession.h"

enum class LoginReply {
    Accepted,       // a 2xx answer "OK" in any letter case
    Refused,        // any other answer, or a status outside 2xx
    ClientFailure,  // the request failed before an answer came
};

struct LoginAnswer {
    LoginReply reply = LoginReply::ClientFailure;
    std::string text;  // the answer text, shown under "Login failed" when refused
    long status = 0;
    // Why it was not accepted for a reason other than the service's own answer (no answer
    // came, or one with a status outside 2xx other than 401, 403 and 429, which carry a refusal),
    // in one escaped line; empty otherwise.
    std::string cause;
    CauseKind causeKind = CauseKind::Other;  // what the person may try about the cause
};

// The login request: a url-encoded post of "UN" and "PS" to the real address's login endpoint.
// The password travels only in that field, protected only when the real address is https. A
// 503 with a "Retry-After" (the service too busy to check a password) is sent again up to three
// times, after the wait it asks for, up to ten seconds.
// Setting `cancel` (optional) ends the request and its waits within a moment, as a failure.
LoginAnswer SendLoginRequest(const std::string& realAddress, const std::string& userName,
                             const std::string& password,
                             CloudSession& session = DefaultCloudSession(),
                             const std::atomic<bool>* cancel = nullptr);
