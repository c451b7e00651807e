#pragma once

#include <string>

#include "cloud/CloudSession.h"
#include "cloud/RequestRetry.h"
#include "protocol/EndpointUrl.h"  // BuildEndpointUrl

// What asking the service address for the real address brought.
struct RealAddressLookup {
    std::string address;  // as GetRealAddress gives it
    // The address can carry a request: an http or https URL with a host and nothing that is not
    // printable. False when the address is empty too.
    bool usable = false;
    // Why there is no usable address, in one escaped line for people; empty when usable.
    std::string cause;
    CauseKind causeKind = CauseKind::Other;  // what the person may try about the cause
};

// Asks the service address for the real address, the base of every other request. Empty when
// none could be had: no connection, a status outside 2xx, or an answer holding "<html>". The
// answer is otherwise taken unchanged, line breaks included. Blocks for the whole request, tried
// as the policy says (once by default).
RealAddressLookup LookUpRealAddress(const std::string& serviceAddress,
                                    CloudSession& session = DefaultCloudSession(),
                                    const RetryPolicy& policy = OneTry(),
                                    const std::atomic<bool>* cancel = nullptr);
std::string GetRealAddress(const std::string& serviceAddress,
                           CloudSession& session = DefaultCloudSession(),
                           const RetryPolicy& policy = OneTry(),
                           const std::atomic<bool>* cancel = nullptr);
