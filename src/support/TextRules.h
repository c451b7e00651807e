#pragma once

#include <cstdint>
#include <string>

// Texts are UTF-8 bytes; case rules fold the ASCII letters only, so every machine sorts and
// compares the same way whatever its locale.
// Inline: name sorting and matching call it for every byte of every name.
inline char ToLowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
std::string ToLowerAscii(const std::string& text);

// <0, 0 or >0 as a is before, equal to or after b with ASCII letters folded to lower case.
int CompareNoCase(const std::string& a, const std::string& b);
bool EqualsNoCase(const std::string& a, const std::string& b);
bool LessNoCase(const std::string& a, const std::string& b);

enum class EscapeMode {
    // For a terminal, a label or a message: readable text, Windows paths and all.
    Text,
    // For a log line whose fields are quoted: also '\\', '"' and everything beyond ASCII, so
    // that no field can be forged and every byte survives any viewer.
    Log,
};

// The one escaping of text from outside (a service's answer, a transport's error text, a
// client's file name or request line) before it is shown on a terminal, in a log, in a label
// or in a list, so that nothing in it can move the cursor, retitle a terminal, clear it, begin
// a line of its own or turn the text around. In Text mode tab, line feed and carriage return
// read "\t", "\n" and "\r", the other C0 controls and DEL "\x1b" and the like, the C1 controls
// (U+0080 to U+009F, which some terminals obey), the line and paragraph separators and the
// bidirectional marks, embeddings, overrides and isolates "\u009b" or "\u202e", and a byte that is
// not part of valid UTF-8
// "\xff"; everything else passes unchanged. In Log mode every byte outside
// printable ASCII, and '\\' and '"', read "\xNN" instead.
std::string EscapeControlChars(const std::string& text, EscapeMode mode = EscapeMode::Text);

// A byte count as people read it: "512 B", "1.5 kB", "3.2 MB", "1.1 GB" (powers of 1000).
std::string FormatByteCount(std::uint64_t bytes);

// True when every byte is printable ASCII (blank to tilde); true for the empty text.
bool IsPrintableAscii(const std::string& text);
