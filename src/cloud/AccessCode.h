#pragma once

#include <string>

#include "cloud/CloudSession.h"
#include "cloud/RequestRetry.h"

// What an access-code request brought.
struct AccessCodeAnswer {
    std::string code;  // the answer text unchanged; empty when not sent
    // No HTTP answer came at all (refused, reset, timed out, a bad address): the service could
    // not be reached, rather than giving no code.
    bool unreached = false;
    // Why there is no usable code (IsAcceptedAccessCode), in one escaped line; empty when usable.
    std::string cause;
    CauseKind causeKind = CauseKind::Other;  // what the person may try about the cause
};

// One access-code request to the real address, stamped with the local time ("a") and its check
// number ("b"). With a user name it asks for that account's code, without one for a new vCD
// code. Blocks for the whole request, tried as the policy says (once by default); every try
// carries a fresh time stamp.
AccessCodeAnswer AskForAccessCode(const std::string& realAddress, const std::string& userName,
                                  CloudSession& session = DefaultCloudSession(),
                                  const RetryPolicy& policy = OneTry(),
                                  const std::atomic<bool>* cancel = nullptr);

// The code alone: the answer text unchanged; empty when the request failed at the client or came
// back with a status outside 2xx.
std::string RequestAccessCode(const std::string& realAddress, const std::string& userName,
                              CloudSession& session = DefaultCloudSession(),
                              const RetryPolicy& policy = OneTry(),
                              const std::atomic<bool>* cancel = nullptr);
