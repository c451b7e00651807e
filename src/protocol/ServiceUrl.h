#pragma once

#include <optional>
#include <string>

// The parts of a service URL that decide where a request goes.
struct ServiceUrl {
    bool secure = false;  // "https" in any letter case: TLS
    std::string host;     // as written; an IPv6 literal keeps its brackets
    int port = 0;         // from the URL, else 443 when secure, else 80
    std::string target;   // path and query from the first "/" or "?" on ("/" when none)
};

// Splits "scheme://[user@]host[:port][/path][?query][#fragment]". Refuses (nullopt) a scheme
// other than http or https in any letter case, a missing scheme or host, and a port that is not
// 1 to 65535 digits-only. Nothing is decoded or normalised beyond that.
std::optional<ServiceUrl> SplitServiceUrl(const std::string& url);

// The same URL with its scheme written in lower case, the form every HTTP library accepts.
std::string WithLowerCaseScheme(const std::string& url);

// The URL without its user part ("user:password@" before the host), for records and comparisons
// that must never hold a password. A text that is not a URL comes back unchanged.
std::string WithoutUserInfo(const std::string& url);
