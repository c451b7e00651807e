/*
 * Looks up and sets name and value pairs by scanning lists in order; header names match in any
 * case, query names only exactly.
 */
#include "HttpExchange.h"

#include "support/TextRules.h"

namespace {

std::string First(const std::vector<std::pair<std::string, std::string>>& pairs,
                  const std::string& name, bool foldCase) {
    for (const auto& [key, value] : pairs) {
        if (foldCase ? EqualsNoCase(key, name) : key == name) {
            return value;
        }
    }
    return std::string();
}

}  // namespace

std::string HttpRequest::Header(const std::string& name) const {
    return First(headers, name, true);
}

// Tells an absent header from one sent empty, which Header returns alike.
bool HttpRequest::HasHeader(const std::string& name) const {
    for (const auto& header : headers) {
        if (EqualsNoCase(header.first, name)) {
            return true;
        }
    }
    return false;
}

std::string HttpRequest::Query(const std::string& name) const {
    return First(query, name, false);
}

// Replaces the first header of that name in its place, so a name set only through here occurs
// once.
void HttpResponse::Set(const std::string& name, const std::string& value) {
    for (auto& header : headers) {
        if (EqualsNoCase(header.first, name)) {
            header.second = value;
            return;
        }
    }
    headers.emplace_back(name, value);
}
