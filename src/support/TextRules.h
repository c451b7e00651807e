#pragma once

#include <string>

// Texts are UTF-8 bytes; case rules fold the ASCII letters only, so every machine sorts and
// compares the same way whatever its locale.
char ToLowerAscii(char c);
std::string ToLowerAscii(const std::string& text);

// <0, 0 or >0 as a is before, equal to or after b with ASCII letters folded to lower case.
int CompareNoCase(const std::string& a, const std::string& b);
bool EqualsNoCase(const std::string& a, const std::string& b);
bool LessNoCase(const std::string& a, const std::string& b);
