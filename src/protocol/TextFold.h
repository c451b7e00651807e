#pragma once

#include <string>

// ASCII-only case folding, kept here so that the wire rules need no other library and give the
// same order and the same comparisons on every machine, whatever its locale.
char FoldAscii(char c);
std::string FoldAscii(const std::string& text);
bool LessFolded(const std::string& a, const std::string& b);
bool EqualFolded(const std::string& a, const std::string& b);
