#include "support/TextRules.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

std::string ToLowerAscii(const std::string& text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](char c) { return ToLowerAscii(c); });
    return out;
}

int CompareNoCase(const std::string& a, const std::string& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const auto ca = static_cast<unsigned char>(ToLowerAscii(a[i]));
        const auto cb = static_cast<unsigned char>(ToLowerAscii(b[i]));
        if (ca != cb) {
            return ca < cb ? -1 : 1;
        }
    }
    if (a.size() == b.size()) {
        return 0;
    }
    return a.size() < b.size() ? -1 : 1;
}

bool EqualsNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && CompareNoCase(a, b) == 0;
}

bool LessNoCase(const std::string& a, const std::string& b) {
    return CompareNoCase(a, b) < 0;
}

namespace {

std::string HexEscape(const char* format, unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The length of the valid UTF-8 sequence at `at` and its code point; 0 when the bytes there do
// not form one (a stray continuation byte, a cut or overlong sequence, a surrogate).
std::size_t Utf8Sequence(const std::string& text, std::size_t at, unsigned& codePoint) {
    // Lead bytes by the sequence they begin: its length, its smallest code point, the lead's
    // own bits. Any other byte (a continuation byte, 0xC0, 0xC1, 0xF5 to 0xFF) begins none.
    struct Lead {
        unsigned char first, last;
        std::size_t length;
        unsigned minimum, bits;
    };
    static const Lead kLeads[] = {
        {0xC2, 0xDF, 2, 0x80, 0x1F}, {0xE0, 0xEF, 3, 0x800, 0x0F}, {0xF0, 0xF4, 4, 0x10000, 0x07}};
    const auto lead = static_cast<unsigned char>(text[at]);
    const Lead* kind = std::find_if(std::begin(kLeads), std::end(kLeads), [&](const Lead& l) {
        return lead >= l.first && lead <= l.last;
    });
    if (kind == std::end(kLeads)) {
        return 0;
    }
    const std::size_t length = kind->length;
    const unsigned minimum = kind->minimum;
    codePoint = lead & kind->bits;
    if (at + length > text.size()) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0u) != 0x80u) {
            return 0;
        }
        codePoint = (codePoint << 6) | (next & 0x3Fu);
    }
    const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
    return codePoint < minimum || codePoint > 0x10FFFF || surrogate ? 0 : length;
}

void AppendEscapedAscii(std::string& out, char c) {
    switch (c) {
        case '\t':
            out += "\\t";
            return;
        case '\n':
            out += "\\n";
            return;
        case '\r':
            out += "\\r";
            return;
        default:
            out += HexEscape("\\x%02x", static_cast<unsigned char>(c));
    }
}

}  // namespace

namespace {

// Marks that reorder what a terminal or a label shows, so that a name could pass for another,
// and the line and paragraph separators, which could begin a line of their own.
bool IsSteering(unsigned codePoint) {
    return codePoint == 0x061C || codePoint == 0x200E || codePoint == 0x200F ||
           (codePoint >= 0x2028 && codePoint <= 0x202E) ||
           (codePoint >= 0x2066 && codePoint <= 0x2069);
}

std::string EscapeForLog(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (c < 0x20 || c > 0x7e || c == '\\' || c == '"') {
            out += HexEscape("\\x%02x", c);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

}  // namespace

std::string EscapeControlChars(const std::string& text, EscapeMode mode) {
    if (mode == EscapeMode::Log) {
        return EscapeForLog(text);
    }
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte < 0x80) {
            if (byte < 0x20 || byte == 0x7F) {
                AppendEscapedAscii(out, text[at]);
            } else {
                out += text[at];
            }
            ++at;
            continue;
        }
        unsigned codePoint = 0;
        const std::size_t length = Utf8Sequence(text, at, codePoint);
        if (length == 0) {
            out += HexEscape("\\x%02x", byte);
            ++at;
        } else if (codePoint <= 0x9F || IsSteering(codePoint)) {
            out += HexEscape("\\u%04x", codePoint);
            at += length;
        } else {
            out.append(text, at, length);
            at += length;
        }
    }
    return out;
}

bool IsPrintableAscii(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

std::string FormatByteCount(std::uint64_t bytes) {
    const char* units[] = {"B", "kB", "MB", "GB", "TB"};
    double value = static_cast<double>(bytes);
    std::size_t unit = 0;
    while (value >= 1000 && unit + 1 < std::size(units)) {
        value /= 1000;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", value, units[unit]);
    return text;
}
