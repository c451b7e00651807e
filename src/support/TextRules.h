#pragma once

#include <cstdint>
#include <string>

// Texts are UTF-8 bytes; case rules fold the ASCII letters only, so every machine sorts and
// compares the same way whatever its locale.
char ToLowerAscii(char c);
std::string ToLowerAscii(const std::string& text);

// <0, 0 or >0 as a is before, equal to or after b with ASCII letters folded to lower case.
int CompareNoCase(const std::string& a, const std::string& b);
bool EqualsNoCase(const std::string& a, const std::string& b);
bool LessNoCase(const std::string& a, const std::string& b);

// Text from outside (a service's answer, a transport's error text) made safe to show on a
// terminal, in a log or in a label: every control character becomes visible as an escape, so
// that no answer can move the cursor, retitle a terminal, clear it or begin a line of its own.
// Tab, line feed and carriage return read "\t", "\n" and "\r", the other C0 controls and DEL
// "\x1b" and the like, the C1 controls (U+0080 to U+009F, which some terminals obey) "\u009b",
// and a byte that is not part of valid UTF-8 "\xff". Everything else passes unchanged.
std::string EscapeControlChars(const std::string& text);

// A byte count as people read it: "512 B", "1.5 kB", "3.2 MB", "1.1 GB" (powers of 1000).
std::string FormatByteCount(std::uint64_t bytes);

// True when every byte is printable ASCII (blank to tilde); true for the empty text.
bool IsPrintableAscii(const std::string& text);
