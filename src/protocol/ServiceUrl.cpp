/*
 * Takes a service URL apart by searching for its delimiters, and rewrites single parts of one.
 * SplitServiceUrl works from left to right: scheme, then authority, then target. The two rewriting
 * functions do not validate; they return a text without "://" as it came.
 */
#include "protocol/ServiceUrl.h"

#include "support/TextRules.h"

namespace {

constexpr char kSchemeEnd[] = "://";

std::optional<int> ParsePort(const std::string& text) {
    // Five digits at most keep the sum far from int overflow. Leading zeros count towards the
    // limit: "00080" is port 80, "000080" is refused.
    if (text.empty() || text.size() > 5) {
        return std::nullopt;
    }
    int port = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        port = port * 10 + (c - '0');
    }
    if (port < 1 || port > 65535) {
        return std::nullopt;
    }
    return port;
}

// Splits "host[:port]" (the user part already gone) into the result.
bool SplitHostPort(const std::string& hostPort, ServiceUrl& url) {
    std::string::size_type portColon = std::string::npos;
    if (!hostPort.empty() && hostPort.front() == '[') {
        // The colons inside an IPv6 literal are not port separators, so the search for one starts
        // after the bracket. In "[::1]:8080" the bracket closes at 4, the host is "[::1]" and the
        // port colon is at 5.
        const auto close = hostPort.find(']');
        if (close == std::string::npos) {
            return false;
        }
        url.host = hostPort.substr(0, close + 1);
        if (close + 1 < hostPort.size()) {
            if (hostPort[close + 1] != ':') {
                return false;
            }
            portColon = close + 1;
        }
    } else {
        // Without brackets the first colon ends the host, so a bare "::1" has an empty host and is
        // refused below. With no colon, npos makes substr take the whole text.
        portColon = hostPort.find(':');
        url.host = hostPort.substr(0, portColon);
    }
    if (url.host.empty() || url.host == "[]") {
        return false;
    }
    if (portColon != std::string::npos) {
        // A colon with nothing after it is refused too, since ParsePort rejects an empty text.
        const auto port = ParsePort(hostPort.substr(portColon + 1));
        if (!port) {
            return false;
        }
        url.port = *port;
    }
    return true;
}

}  // namespace

std::optional<ServiceUrl> SplitServiceUrl(const std::string& text) {
    const auto schemeEnd = text.find(kSchemeEnd);
    if (schemeEnd == std::string::npos) {
        return std::nullopt;
    }
    const std::string scheme = ToLowerAscii(text.substr(0, schemeEnd));
    if (scheme != "http" && scheme != "https") {
        return std::nullopt;
    }
    ServiceUrl url;
    url.secure = scheme == "https";
    // The scheme's default port, which SplitHostPort overwrites only when the URL names one.
    url.port = url.secure ? 443 : 80;

    const auto authorityBegin = schemeEnd + sizeof kSchemeEnd - 1;
    auto authorityEnd = text.find_first_of("/?#", authorityBegin);
    if (authorityEnd == std::string::npos) {
        authorityEnd = text.size();
    }
    std::string authority = text.substr(authorityBegin, authorityEnd - authorityBegin);
    // The user part must go before the host is split, as its own colon would be taken for the
    // port's. The last "@" counts, so one inside a password does not cut too early.
    const auto at = authority.rfind('@');
    if (at != std::string::npos) {
        authority.erase(0, at + 1);
    }
    if (!SplitHostPort(authority, url)) {
        return std::nullopt;
    }
    const auto fragment = text.find('#', authorityEnd);
    url.target = text.substr(
        authorityEnd, fragment == std::string::npos ? std::string::npos : fragment - authorityEnd);
    if (url.target.empty() || url.target.front() != '/') {
        url.target.insert(0, "/");
    }
    return url;
}

std::string WithLowerCaseScheme(const std::string& url) {
    const auto schemeEnd = url.find(kSchemeEnd);
    if (schemeEnd == std::string::npos) {
        return url;
    }
    return ToLowerAscii(url.substr(0, schemeEnd)) + url.substr(schemeEnd);
}

std::string WithoutUserInfo(const std::string& url) {
    const auto schemeEnd = url.find(kSchemeEnd);
    if (schemeEnd == std::string::npos) {
        return url;
    }
    const auto authorityBegin = schemeEnd + sizeof kSchemeEnd - 1;
    auto authorityEnd = url.find_first_of("/?#", authorityBegin);
    if (authorityEnd == std::string::npos) {
        authorityEnd = url.size();
    }
    const auto at = url.rfind('@', authorityEnd == 0 ? 0 : authorityEnd - 1);
    if (at == std::string::npos || at < authorityBegin) {
        return url;
    }
    return url.substr(0, authorityBegin) + url.substr(at + 1);
}
