#pragma once

#include <string>
#include <vector>

// Columns of text for a terminal, each as wide as its widest cell. Cells are escaped with
// EscapeControlChars, so stored names cannot steer the terminal or break the layout.
class TextTable {
public:
    explicit TextTable(std::vector<std::string> headings);
    void Add(const std::vector<std::string>& cells);
    // The headings and rows, one line each, columns two spaces apart.
    std::string Text() const;

private:
    std::vector<std::vector<std::string>> m_rows;
};
