#pragma once

#include <optional>
#include <string>

#include "protocol/UrlEncoding.h"

// The decoded fields of a url-encoded request body, looked up by name.
class FormValues {
public:
    // Nothing when the body's encoding is invalid.
    static std::optional<FormValues> Parse(const std::string& body);

    // The first value of the field, or nothing when the field is absent.
    std::optional<std::string> Get(const char* name) const;
    std::string GetOr(const char* name, const std::string& fallback) const;

private:
    DecodedPairs m_pairs;
};
