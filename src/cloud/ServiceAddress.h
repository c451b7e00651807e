#pragma once

#include <string>

#include "cloud/CloudSession.h"
#include "cloud/RequestRetry.h"
#include "protocol/EndpointUrl.h"  // BuildEndpointUrl

// Asks the service address for the real address, the base of every other request. Empty when
// none could be had: no connection, a status outside 2xx, or an answer holding "<html>". The
// answer is otherwise taken unchanged, line breaks included. Blocks for the whole request, tried
// as the policy says (once by default).
std::string GetRealAddress(const std::string& serviceAddress,
                           CloudSession& session = DefaultCloudSession(),
                           const RetryPolicy& policy = OneTry(),
                           const std::atomic<bool>* cancel = nullptr);
