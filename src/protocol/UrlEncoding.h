#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "protocol/FormFields.h"

constexpr char kUrlEncodedContentType[] = "application/x-www-form-urlencoded";

// One name or value of a url-encoded body: ASCII letters and digits unchanged, a blank as "+",
// every other byte as "%" and two upper-case hex digits.
std::string UrlEncode(const std::string& text);

// The whole url-encoded body: the fields in sending order (SortedFields), name=value joined by
// "&". No fields give an empty body. Only the name and value are used, whatever the kind.
std::string EncodeFormBody(const std::vector<FormField>& fields);

// Decoding for the receiving side: "+" is a blank, "%" and two hex digits (either case) a byte,
// everything else itself. A "%" without two hex digits after it makes the text invalid.
std::optional<std::string> UrlDecode(const std::string& text);

// A url-encoded body split into decoded (name, value) pairs in the order they came. A part
// without "=" is a name with an empty value; empty parts ("a=1&&b=2") are skipped. Invalid
// encoding anywhere refuses the whole body.
using DecodedPairs = std::vector<std::pair<std::string, std::string>>;
std::optional<DecodedPairs> DecodeFormBody(const std::string& body);
