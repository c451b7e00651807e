// Win32 backend of CLxRegistry: the key is a real registry key of the current user.
#include <windows.h>

#include <vector>

#include "support/LxRegistry.h"

struct CLxRegistry::Key {
    HKEY handle = nullptr;
};

namespace {

// The system's own text for a registry error, or the fixed fallback when it has none.
std::string SystemMessage(LONG code) {
    char* buffer = nullptr;
    const DWORD flags =
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER;
    const DWORD n = FormatMessageA(flags, nullptr, static_cast<DWORD>(code),
                                   MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                                   reinterpret_cast<char*>(&buffer), 0, nullptr);
    if (n == 0 || buffer == nullptr) {
        return kRegistryFallbackErrorText;
    }
    std::string text(buffer, n);
    LocalFree(buffer);
    return text;
}

}  // namespace

CLxRegistry::CLxRegistry(LxRootKey root, const char* path, bool create) : m_hRoot(root) {
    (void)m_hRoot;
    HKEY handle = nullptr;
    const LONG rc =
        create ? RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                 KEY_ALL_ACCESS, nullptr, &handle, nullptr)
               : RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_READ, &handle);
    if (rc != ERROR_SUCCESS) {
        SetErrorText(SystemMessage(rc).c_str());
        return;
    }
    m_hKey = std::make_unique<Key>();
    m_hKey->handle = handle;
}

CLxRegistry::~CLxRegistry() {
    SetErrorText("");
    if (m_hKey) {
        RegCloseKey(m_hKey->handle);
    }
}

uint32_t CLxRegistry::ReadNumber(const char* name, uint32_t def) {
    SetErrorText("");
    if (!m_hKey) {
        SetErrorText(kRegistryNotOpenText);
        return def;
    }
    DWORD value = 0;
    DWORD size = sizeof value;
    const LONG rc = RegQueryValueExA(m_hKey->handle, name, nullptr, nullptr,
                                     reinterpret_cast<BYTE*>(&value), &size);
    if (rc != ERROR_SUCCESS) {
        SetErrorText(SystemMessage(rc).c_str());
        return def;
    }
    return value;
}

std::string CLxRegistry::ReadString(const char* name, std::string def) {
    SetErrorText("");
    if (!m_hKey) {
        SetErrorText(kRegistryNotOpenText);
        return def;
    }
    DWORD size = 0;
    LONG rc = RegQueryValueExA(m_hKey->handle, name, nullptr, nullptr, nullptr, &size);
    if (rc != ERROR_SUCCESS) {
        SetErrorText(SystemMessage(rc).c_str());
        return def;
    }
    if (size == 0) {  // empty data: the caller's default, and no error
        return def;
    }
    std::vector<BYTE> buffer(size > 256 ? size : 256);
    size = static_cast<DWORD>(buffer.size());
    rc = RegQueryValueExA(m_hKey->handle, name, nullptr, nullptr, buffer.data(), &size);
    if (rc != ERROR_SUCCESS) {
        SetErrorText(SystemMessage(rc).c_str());
        return def;
    }
    std::string text(reinterpret_cast<const char*>(buffer.data()), size);
    return text.substr(0, text.find('\0'));
}

void CLxRegistry::WriteNumber(const char* name, uint32_t value) {
    SetErrorText("");
    if (!m_hKey) {
        SetErrorText(kRegistryNotOpenText);
        return;
    }
    const DWORD data = value;
    const LONG rc = RegSetValueExA(m_hKey->handle, name, 0, REG_DWORD,
                                   reinterpret_cast<const BYTE*>(&data), sizeof data);
    if (rc != ERROR_SUCCESS) {
        SetErrorText(SystemMessage(rc).c_str());
    }
}

void CLxRegistry::WriteString(const char* name, const char* text) {
    SetErrorText("");
    if (!m_hKey) {
        SetErrorText(kRegistryNotOpenText);
        return;
    }
    const std::string data = text != nullptr ? text : "";
    // No terminating zero: an empty text is stored as empty data.
    const LONG rc =
        RegSetValueExA(m_hKey->handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.data()),
                       static_cast<DWORD>(data.size()));
    if (rc != ERROR_SUCCESS) {
        SetErrorText(SystemMessage(rc).c_str());
    }
}
