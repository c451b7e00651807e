#pragma once

#include <string>

// The URL of one endpoint below a base address: the base unchanged, a "/" added when the base is
// not empty and does not already end in one, then the endpoint path. An empty base gives the bare
// path, which names no host (the client refuses it).
std::string BuildEndpointUrl(const std::string& base, const std::string& endpointPath);
