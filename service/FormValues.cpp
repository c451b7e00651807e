/*
 * Decodes a form body once into a list of pairs, then answers lookups by a linear search.
 */
#include "FormValues.h"

std::optional<FormValues> FormValues::Parse(const std::string& body) {
    auto pairs = DecodeFormBody(body);
    if (!pairs) {
        return std::nullopt;
    }
    FormValues values;
    values.m_pairs = std::move(*pairs);
    return values;
}

std::optional<std::string> FormValues::Get(const char* name) const {
    for (const auto& pair : m_pairs) {
        if (pair.first == name) {
            return pair.second;
        }
    }
    return std::nullopt;
}

// A field sent with an empty value counts as present, so the fallback is not used.
std::string FormValues::GetOr(const char* name, const std::string& fallback) const {
    return Get(name).value_or(fallback);
}
