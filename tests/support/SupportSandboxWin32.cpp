#include <windows.h>

#include <atomic>

#include "SupportSandbox.h"
#include "support/Win32Text.h"

namespace {

bool UnderWine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

std::atomic<int> g_sandboxes{0};

}  // namespace

// HKEY_CURRENT_USER is redirected to the root of a private registry hive in `root`, so the
// tests never read or change the real user's registry. Wine may lack application hives; there
// the test run's private wine prefix is the isolation.
struct SupportSandbox::Backend {
    HKEY hive = nullptr;
    bool isolated = false;  // false: nothing may be deleted, it could be the user's
};

SupportSandbox::SupportSandbox() : m_backend(std::make_unique<Backend>()) {}
SupportSandbox::~SupportSandbox() = default;

void SupportSandbox::SetUp() {
    root = std::filesystem::temp_directory_path() /
           ("cirrolift-support-test-" + std::to_string(GetCurrentProcessId()) + "-" +
            std::to_string(g_sandboxes++));
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    const std::wstring hiveFile = (root / "user.hiv").wstring();
    LONG rc = RegLoadAppKeyW(hiveFile.c_str(), &m_backend->hive, KEY_ALL_ACCESS, 0, 0);
    if (rc == ERROR_SUCCESS) {
        rc = RegOverridePredefKey(HKEY_CURRENT_USER, m_backend->hive);
    }
    m_backend->isolated = rc == ERROR_SUCCESS || UnderWine();
    ASSERT_TRUE(m_backend->isolated) << "no private HKEY_CURRENT_USER: " << SystemMessageText(rc);
    // Keys of earlier tests of this process (the wine prefix's own HKEY_CURRENT_USER).
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Norvane");
}

void SupportSandbox::TearDown() {
    if (m_backend->isolated) {
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Norvane");
    }
    RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    if (m_backend->hive != nullptr) {
        RegCloseKey(m_backend->hive);
        m_backend->hive = nullptr;
    }
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
}

std::string SupportSandbox::MutexName(const std::string& name) const {
    return name + "-" + std::to_string(GetCurrentProcessId());
}

void SupportSandbox::DeleteSettingsKey(const std::string& path) {
    ASSERT_TRUE(m_backend->isolated);
    RegDeleteTreeW(HKEY_CURRENT_USER, WideFromUtf8(path).c_str());
}

std::string SystemTexts::NotFound() {
    return SystemMessageText(ERROR_FILE_NOT_FOUND);
}
std::string SystemTexts::WrongType() {
    return SystemMessageText(ERROR_DATATYPE_MISMATCH);
}
std::string SystemTexts::AccessDenied() {
    return SystemMessageText(ERROR_ACCESS_DENIED);
}
std::string SystemTexts::BadKeyPath() {
    return SystemMessageText(ERROR_INVALID_PARAMETER);
}
std::string SystemTexts::NoSuchFile() {
    return SystemMessageLine(ERROR_FILE_NOT_FOUND);
}
std::string SystemTexts::NotAFolder() {
    return SystemMessageLine(ERROR_DIRECTORY);
}
