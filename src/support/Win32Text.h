#pragma once

// UTF-8 <-> UTF-16 at the boundary of the Win32 backends: the program's texts are UTF-8, the
// system's wide calls take UTF-16. Bytes that are not UTF-8 become U+FFFD.
#include <string>

std::wstring WideFromUtf8(const std::string& text);
std::string Utf8FromWide(const wchar_t* text, size_t length);

// The system's own message text for a Win32 error code (user's default language, inserts
// ignored, line end kept as the system gives it), or "" when it has none.
std::string SystemMessageText(unsigned long code);
// The same text as one line, without the line end, for a reason printed beside a path; a code
// the system has no text for reads "Windows error <code>".
std::string SystemMessageLine(unsigned long code);
