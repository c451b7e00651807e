#pragma once

#include <string>
#include <vector>

// Columns of text for a terminal, each as wide as its widest cell. Cells are escaped with
// EscapeForTerminal, so stored names cannot steer the terminal or break the layout.
class TextTable {
public:
    explicit TextTable(std::vector<std::string> headings);
    void Add(const std::vector<std::string>& cells);
    // The headings and rows, one line each, columns two spaces apart.
    std::string Text() const;

private:
    std::vector<std::vector<std::string>> m_rows;
};

// Printable text as it is, UTF-8 included; control characters (C0, DEL and C1), and bytes that
// are not UTF-8, as \xNN; a backslash doubled so that an escape cannot be forged.
std::string EscapeForTerminal(const std::string& text);
