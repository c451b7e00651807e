/*
 * Rows are collected first and laid out only in Text(), because a column's width is known only
 * once its widest cell is in. The headings are row 0 and fix the number of columns; cells beyond
 * it are not printed.
 */
#include "TextTable.h"

#include <algorithm>

#include "support/TextRules.h"

namespace {

// Bytes, not columns: wide characters make a column a little wider than it looks.
size_t Width(const std::string& cell) {
    size_t width = 0;
    for (unsigned char c : cell) {
        // UTF-8 continuation bytes have the form 10xxxxxx and add nothing, so a two-byte letter
        // counts as 1.
        width += (c & 0xc0) != 0x80;
    }
    return width;
}

}  // namespace

TextTable::TextTable(std::vector<std::string> headings) {
    m_rows.push_back(std::move(headings));
}

void TextTable::Add(const std::vector<std::string>& cells) {
    std::vector<std::string> row;
    for (const std::string& cell : cells) {
        row.push_back(EscapeControlChars(cell));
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
                // In a column 5 wide, a cell of 3 gets 4 spaces.
                line.append(widths[i] - Width(row[i]) + 2, ' ');
            }
        }
        text += line + "\n";
    }
    return text;
}
