#pragma once

#include <string>

#include "cloud/CloudSession.h"
#include "cloud/RequestRetry.h"

// One access-code request to the real address, stamped with the local time ("a") and its check
// number ("b"). With a user name it asks for that account's code, without one for a new vCD
// code. Returns the answer text unchanged; empty when the request failed at the client or came
// back with a status outside 2xx. Blocks for the whole request, tried as the policy says (once
// by default); every try carries a fresh time stamp.
std::string RequestAccessCode(const std::string& realAddress, const std::string& userName,
                              CloudSession& session = DefaultCloudSession(),
                              const RetryPolicy& policy = OneTry(),
                              const std::atomic<bool>* cancel = nullptr);
