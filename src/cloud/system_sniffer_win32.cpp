/*
 * Has Windows name the content type from the leading bytes alone, with no URL or proposed type to
 * sway it, and returns it as UTF-8.
 */
#include <urlmon.h>
#include <windows.h>

#include <cwchar>

#include "cloud/SystemSniffer.h"
#include "support/Win32Text.h"

std::string SystemContentType(const unsigned char* data, std::size_t size) {
    // The sniffer looks at no more than its first 256 bytes.
    const DWORD length = static_cast<DWORD>(size < 256 ? size : 256);
    LPWSTR type = nullptr;
    const HRESULT result = FindMimeFromData(nullptr, nullptr, const_cast<unsigned char*>(data),
                                            length, nullptr, FMFD_DEFAULT, &type, 0);
    if (FAILED(result) || type == nullptr) {
        return {};
    }
    std::string text = Utf8FromWide(type, std::wcslen(type));
    // The system allocated the string, so it is freed here, after the copy.
    CoTaskMemFree(type);
    return text;
}
