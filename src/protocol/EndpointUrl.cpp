/*
 * Joins two texts; a slash that already starts the endpoint path is kept.
 */
#include "protocol/EndpointUrl.h"

std::string BuildEndpointUrl(const std::string& base, const std::string& endpointPath) {
    std::string url = base;
    if (!url.empty() && url.back() != '/') {
        url += '/';
    }
    url += endpointPath;
    return url;
}
