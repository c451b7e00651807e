// Win32 backend of CLxRegistry: the key is a real registry key of the current user.
//
// Texts are UTF-8 in the program and UTF-16 in the registry: the wide calls, converted here, so
// non-ASCII texts survive and other programs' Unicode values read back whole. Reads check the
// stored type: a value of the other type answers the default and ERROR_DATATYPE_MISMATCH's
// text, as the settings file answers EINVAL's. Two choices match the settings-file backend: an
// empty key path is refused (ERROR_INVALID_PARAMETER) rather than opening the root itself, and
// a key deleted while open reads as an empty key, its next write making it again.
#include <windows.h>

#include <vector>

#include "support/LxRegistry.h"
#include "support/Win32Text.h"

struct CLxRegistry::Key {
    HKEY handle = nullptr;
    std::wstring path;  // to make the key again when it was deleted while open
    bool writable = false;
};

namespace {

std::string ErrorText(LONG code) {
    const std::string text = SystemMessageText(static_cast<unsigned long>(code));
    return text.empty() ? std::string(kRegistryFallbackErrorText) : text;
}

LONG CreateKey(const std::wstring& path, HKEY& handle) {
    return RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                           KEY_ALL_ACCESS, nullptr, &handle, nullptr);
}

// Reads the type and size of a value; a deleted key has no values.
LONG QueryValue(HKEY key, const std::wstring& name, DWORD& type, BYTE* data, DWORD& size) {
    const LONG rc = RegQueryValueExW(key, name.c_str(), nullptr, &type, data, &size);
    return rc == ERROR_KEY_DELETED ? ERROR_FILE_NOT_FOUND : rc;
}

// Stores one value; when the key was deleted behind this object it is made again first.
LONG SetValue(CLxRegistry::Key& key, const std::wstring& name, DWORD type, const BYTE* data,
              DWORD size) {
    LONG rc = RegSetValueExW(key.handle, name.c_str(), 0, type, data, size);
    if (rc == ERROR_KEY_DELETED && key.writable) {
        HKEY fresh = nullptr;
        rc = CreateKey(key.path, fresh);
        if (rc == ERROR_SUCCESS) {
            RegCloseKey(key.handle);
            key.handle = fresh;
            rc = RegSetValueExW(key.handle, name.c_str(), 0, type, data, size);
        }
    }
    return rc;
}

std::wstring ValueName(const char* name) {
    return WideFromUtf8(name != nullptr ? name : "");
}

}  // namespace

CLxRegistry::CLxRegistry(LxRootKey root, const char* path, bool create) : m_hRoot(root) {
    (void)m_hRoot;
    const std::wstring widePath = WideFromUtf8(path != nullptr ? path : "");
    if (widePath.empty()) {
        SetErrorText(ErrorText(ERROR_INVALID_PARAMETER).c_str());
        return;
    }
    HKEY handle = nullptr;
    const LONG rc = create
                        ? CreateKey(widePath, handle)
                        : RegOpenKeyExW(HKEY_CURRENT_USER, widePath.c_str(), 0, KEY_READ, &handle);
    if (rc != ERROR_SUCCESS) {
        SetErrorText(ErrorText(rc).c_str());
        return;
    }
    m_hKey = std::make_unique<Key>();
    m_hKey->handle = handle;
    m_hKey->path = widePath;
    m_hKey->writable = create;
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
    DWORD type = REG_NONE;
    DWORD value = 0;
    DWORD size = sizeof value;
    LONG rc =
        QueryValue(m_hKey->handle, ValueName(name), type, reinterpret_cast<BYTE*>(&value), size);
    if (rc == ERROR_SUCCESS && (type != REG_DWORD || size != sizeof value)) {
        rc = ERROR_DATATYPE_MISMATCH;
    } else if (rc == ERROR_MORE_DATA) {
        rc = type == REG_DWORD ? rc : ERROR_DATATYPE_MISMATCH;
    }
    if (rc != ERROR_SUCCESS) {
        SetErrorText(ErrorText(rc).c_str());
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
    const std::wstring wideName = ValueName(name);
    DWORD type = REG_NONE;
    DWORD size = 0;
    LONG rc = QueryValue(m_hKey->handle, wideName, type, nullptr, size);
    if (rc == ERROR_SUCCESS && type != REG_SZ) {
        rc = ERROR_DATATYPE_MISMATCH;
    }
    if (rc != ERROR_SUCCESS) {
        SetErrorText(ErrorText(rc).c_str());
        return def;
    }
    if (size == 0) {  // empty data: the caller's default, and no error
        return def;
    }
    // Room for the data and a terminating zero that the stored data need not carry.
    std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 2, L'\0');
    size = static_cast<DWORD>((buffer.size() - 1) * sizeof(wchar_t));
    rc = QueryValue(m_hKey->handle, wideName, type, reinterpret_cast<BYTE*>(buffer.data()), size);
    if (rc != ERROR_SUCCESS) {
        SetErrorText(ErrorText(rc).c_str());
        return def;
    }
    size_t length = 0;
    while (length < size / sizeof(wchar_t) && buffer[length] != L'\0') {
        ++length;
    }
    return Utf8FromWide(buffer.data(), length);
}

void CLxRegistry::WriteNumber(const char* name, uint32_t value) {
    SetErrorText("");
    if (!m_hKey) {
        SetErrorText(kRegistryNotOpenText);
        return;
    }
    const DWORD data = value;
    const LONG rc = SetValue(*m_hKey, ValueName(name), REG_DWORD,
                             reinterpret_cast<const BYTE*>(&data), sizeof data);
    if (rc != ERROR_SUCCESS) {
        SetErrorText(ErrorText(rc).c_str());
    }
}

void CLxRegistry::WriteString(const char* name, const char* text) {
    SetErrorText("");
    if (!m_hKey) {
        SetErrorText(kRegistryNotOpenText);
        return;
    }
    const std::wstring data = WideFromUtf8(text != nullptr ? text : "");
    // Counted without a terminating zero, so an empty text is stored as empty data (for other
    // texts the system counts the zero that follows them in memory).
    const LONG rc =
        SetValue(*m_hKey, ValueName(name), REG_SZ, reinterpret_cast<const BYTE*>(data.data()),
                 static_cast<DWORD>(data.size() * sizeof(wchar_t)));
    if (rc != ERROR_SUCCESS) {
        SetErrorText(ErrorText(rc).c_str());
    }
}
