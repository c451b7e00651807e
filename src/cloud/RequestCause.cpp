/*
 * Turns URLs and statuses into one-line texts for people, with UrlForDisplay as the fallback when
 * a URL cannot be split.
 */
#include "cloud/RequestCause.h"

#include "cloud/CloudTexts.h"
#include "protocol/ServiceUrl.h"
#include "support/TextRules.h"

std::string UrlForDisplay(const std::string& url) {
    std::string shown = url;
    const auto schemeEnd = shown.find("://");
    if (schemeEnd != std::string::npos) {
        const auto authority = schemeEnd + 3;
        const auto authorityEnd = shown.find_first_of("/?#", authority);
        const auto at = shown.substr(authority, authorityEnd - authority).rfind('@');
        if (at != std::string::npos) {
            shown.erase(authority, at + 1);
        }
    }
    return EscapeControlChars(shown);
}

std::string HostPortOf(const std::string& url) {
    const auto parts = SplitServiceUrl(url);
    if (!parts) {
        return UrlForDisplay(url);
    }
    return EscapeControlChars(parts->host) + ":" + std::to_string(parts->port);
}

std::string AnsweredCause(long status, const std::string& url) {
    return cloudtext::kAnsweredHttp + std::to_string(status) + " (" + HostPortOf(url) + ")";
}
