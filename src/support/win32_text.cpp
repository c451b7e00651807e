/*
 * Converts text between UTF-8 and UTF-16 and turns Windows error codes into UTF-8 messages. Each
 * conversion asks the system for the length first, then fills a string of that size; a failed
 * first call gives an empty string. Message lookup goes through the same conversion, and the line
 * variant tidies its result.
 */
#include <windows.h>

#include "support/Win32Text.h"

std::wstring WideFromUtf8(const std::string& text) {
    // The system call treats a length of zero as an error, so empty input is answered before it.
    if (text.empty()) {
        return std::wstring();
    }
    const int size = static_cast<int>(text.size());
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0) {
        MultiByteToWideChar(CP_UTF8, 0, text.data(), size, &wide[0], n);
    }
    return wide;
}

std::string Utf8FromWide(const wchar_t* text, size_t length) {
    if (length == 0) {
        return std::string();
    }
    const int size = static_cast<int>(length);
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, size, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0) {
        WideCharToMultiByte(CP_UTF8, 0, text, size, &out[0], n, nullptr, nullptr);
    }
    return out;
}

std::string SystemMessageText(unsigned long code) {
    wchar_t* buffer = nullptr;
    // No insert arguments are passed, so placeholders in a message must stay as they are.
    const DWORD flags =
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER;
    const DWORD n = FormatMessageW(flags, nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                                   reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text = (n != 0 && buffer != nullptr) ? Utf8FromWide(buffer, n) : std::string();
    if (buffer != nullptr) {
        // The system allocated this buffer; it is freed only after its text was converted.
        LocalFree(buffer);
    }
    return text;
}

std::string SystemMessageLine(unsigned long code) {
    std::string text = SystemMessageText(code);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
        text.pop_back();
    }
    // With no text left, code 5 gives "Windows error 5".
    return text.empty() ? "Windows error " + std::to_string(code) : text;
}
