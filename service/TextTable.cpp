#include "TextTable.h"

#include <algorithm>
#include <cstdio>

namespace {

std::string Hex(unsigned char c) {
    char text[5];
    std::snprintf(text, sizeof text, "\\x%02x", c);
    return text;
}

// Length of the well-formed UTF-8 sequence at text[at] of two bytes or more that encodes a
// printable character (not C1), or 0.
size_t PrintableSequence(const std::string& text, size_t at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    const size_t length = lead >= 0xc2 && lead <= 0xdf   ? 2
                          : lead >= 0xe0 && lead <= 0xef ? 3
                          : lead >= 0xf0 && lead <= 0xf4 ? 4
                                                         : 0;
    if (length == 0 || at + length > text.size()) {
        return 0;
    }
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xc0) != 0x80) {
            return 0;
        }
    }
    const unsigned char second = byte(at + 1);
    const bool overlong = (lead == 0xe0 && second < 0xa0) || (lead == 0xf0 && second < 0x90);
    const bool beyond = lead == 0xf4 && second > 0x8f;
    const bool surrogate = lead == 0xed && second > 0x9f;
    const bool c1 = lead == 0xc2 && second < 0xa0;
    // Line separators and the bidirectional overrides and isolates, which can make a name
    // read as another (U+2028..U+202E, U+2066..U+2069).
    const unsigned char third = length == 3 ? byte(at + 2) : 0;
    const bool steering = lead == 0xe2 && ((second == 0x80 && third >= 0xa8 && third <= 0xae) ||
                                           (second == 0x81 && third >= 0xa6 && third <= 0xa9));
    return overlong || beyond || surrogate || c1 || steering ? 0 : length;
}

// Bytes, not columns: wide characters make a column a little wider than it looks.
size_t Width(const std::string& cell) {
    size_t width = 0;
    for (unsigned char c : cell) {
        width += (c & 0xc0) != 0x80;
    }
    return width;
}

}  // namespace

std::string EscapeForTerminal(const std::string& text) {
    std::string out;
    for (size_t at = 0; at < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[at]);
        if (c >= 0x20 && c < 0x7f) {
            out += c == '\\' ? "\\\\" : std::string(1, static_cast<char>(c));
            ++at;
        } else if (size_t length = c >= 0x80 ? PrintableSequence(text, at) : 0) {
            out.append(text, at, length);
            at += length;
        } else {
            out += Hex(c);
            ++at;
        }
    }
    return out;
}

TextTable::TextTable(std::vector<std::string> headings) {
    m_rows.push_back(std::move(headings));
}

void TextTable::Add(const std::vector<std::string>& cells) {
    std::vector<std::string> row;
    for (const std::string& cell : cells) {
        row.push_back(EscapeForTerminal(cell));
    }
    m_rows.push_back(std::move(row));
}

std::string TextTable::Text() const {
    std::vector<size_t> widths(m_rows.front().size(), 0);
    for (const auto& row : m_rows) {
        for (size_t i = 0; i < row.size() && i < widths.size(); ++i) {
            widths[i] = std::max(widths[i], Width(row[i]));
        }
    }
    std::string text;
    for (const auto& row : m_rows) {
        std::string line;
        for (size_t i = 0; i < row.size() && i < widths.size(); ++i) {
            line += row[i];
            if (i + 1 < row.size()) {
                line.append(widths[i] - Width(row[i]) + 2, ' ');
            }
        }
        text += line + "\n";
    }
    return text;
}
