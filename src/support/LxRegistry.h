#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "support/LxLibError.h"

// The root a key path is taken below. The program only ever uses the current user's.
enum class LxRootKey { CurrentUser };

// The settings key path every caller uses.
inline constexpr const char* kCirroliftSettingsKey = "Software\\Norvane\\Cirrolift\\Settings";

// Texts recorded in the error text, as the user's tools would show them.
inline constexpr const char* kRegistryNotOpenText =
    "Registry is not open. Call appropriate constructor first.";
inline constexpr const char* kRegistryFallbackErrorText = "error in RegQueryValueEx";

// One open settings key for the object's lifetime. Reads give the caller's default on any
// failure, writes fail silently; both leave the reason in the error text. Never throws.
//
// On POSIX the key is a per-user settings file: the path "Software\A\B\C" names
// $XDG_CONFIG_HOME/A/B/C.conf (the leading "Software" is dropped). Each backend lives in its
// own file (registry_posix.cpp, registry_win32.cpp).
class CLxRegistry : public CLxLibError {
public:
    CLxRegistry(LxRootKey root, const char* path, bool create);
    ~CLxRegistry() override;
    CLxRegistry(const CLxRegistry&) = delete;
    CLxRegistry& operator=(const CLxRegistry&) = delete;

    uint32_t ReadNumber(const char* name, uint32_t def);
    std::string ReadString(const char* name, std::string def);
    void WriteNumber(const char* name, uint32_t value);
    void WriteString(const char* name, const char* text);

    struct Key;  // the backend's open key

private:
    std::unique_ptr<Key> m_hKey;  // null while no key is open
    LxRootKey m_hRoot;
};
