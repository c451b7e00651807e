/*
 * Writes and reads url-encoded form bodies. Encoding sorts the fields first, while decoding keeps
 * the order in which pairs arrive, so a round trip may reorder them.
 */
#include "protocol/UrlEncoding.h"

namespace {

constexpr char kHexUpper[] = "0123456789ABCDEF";

bool IsAsciiAlnum(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

}  // namespace

std::string UrlEncode(const std::string& text) {
    std::string out;
    // Room for the worst case, in which every byte becomes three characters.
    out.reserve(text.size() * 3);
    for (char ch : text) {
        // Where char is signed, a byte above 0x7F would be negative and index outside the hex
        // table. As unsigned, 0xE9 becomes "%E9".
        const auto c = static_cast<unsigned char>(ch);
        if (IsAsciiAlnum(c)) {
            out += ch;
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += kHexUpper[c >> 4];
            out += kHexUpper[c & 0x0F];
        }
    }
    return out;
}

std::string EncodeFormBody(const std::vector<FormField>& fields) {
    std::string body;
    for (const FormField& f : SortedFields(fields)) {
        // Every field adds at least its "=", so the body is empty only before the first one.
        if (!body.empty()) {
            body += '&';
        }
        body += UrlEncode(f.name);
        body += '=';
        body += UrlEncode(f.value);
    }
    return body;
}

std::optional<std::string> UrlDecode(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::string::size_type i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%') {
            if (i + 2 >= text.size()) {
                return std::nullopt;
            }
            const int hi = HexValue(text[i + 1]);
            const int lo = HexValue(text[i + 2]);
            if (hi < 0 || lo < 0) {
                return std::nullopt;
            }
            // "%41" gives 4 * 16 + 1 = 65, the letter A.
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

std::optional<DecodedPairs> DecodeFormBody(const std::string& body) {
    DecodedPairs pairs;
    std::string::size_type begin = 0;
    while (begin <= body.size()) {
        auto end = body.find('&', begin);
        if (end == std::string::npos) {
            end = body.size();
        }
        // Splitting comes before decoding, so an escaped "&" or "=" stays data: "a=1%262" gives
        // the value "1&2".
        const std::string part = body.substr(begin, end - begin);
        if (!part.empty()) {
            // Only the first "=" separates: "a=b=c" is the name "a" with the value "b=c".
            const auto eq = part.find('=');
            auto name = UrlDecode(part.substr(0, eq));
            auto value = UrlDecode(eq == std::string::npos ? std::string() : part.substr(eq + 1));
            if (!name || !value) {
                return std::nullopt;
            }
            pairs.emplace_back(std::move(*name), std::move(*value));
        }
        // After the last part this is size + 1, which ends the loop. An empty body makes one pass,
        // adds nothing and yields an empty list, not a refusal.
        begin = end + 1;
    }
    return pairs;
}
