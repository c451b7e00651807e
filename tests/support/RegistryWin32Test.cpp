// The registry backend's own side: what it stores, and values other programs wrote.
#include <windows.h>

#include <string>
#include <vector>

#include "SupportSandbox.h"
#include "support/LxRegistry.h"

namespace {

// Reads and writes the settings key through the Windows API directly, so each side of CLxRegistry
// is checked against something other than itself.
class RegistryWin32Test : public SupportSandbox {
protected:
    // The raw type and bytes of a value, as another program sees them.
    static bool Raw(const wchar_t* name, DWORD& type, std::vector<BYTE>& data) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Norvane\\Cirrolift\\Settings", 0, KEY_READ,
                          &key) != ERROR_SUCCESS) {
            return false;
        }
        DWORD size = 0;
        // The first call passes no buffer and returns only type and size. The bytes are fetched by
        // a second call, which is skipped for a value of size 0 because there is nothing to copy.
        LONG rc = RegQueryValueExW(key, name, nullptr, &type, nullptr, &size);
        data.resize(size);
        if (rc == ERROR_SUCCESS && size > 0) {
            rc = RegQueryValueExW(key, name, nullptr, &type, data.data(), &size);
        }
        RegCloseKey(key);
        return rc == ERROR_SUCCESS;
    }
    // Stores a value as another program would.
    static void Store(const wchar_t* name, DWORD type, const void* data, DWORD size) {
        HKEY key = nullptr;
        // Creates the key if it is missing, so a test can store foreign values before any
        // CLxRegistry exists.
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Norvane\\Cirrolift\\Settings", 0,
                                  nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }
};

TEST_F(RegistryWin32Test, NumbersAreDwordsAndTextsUtf16) {
    CLxRegistry reg(LxRootKey::CurrentUser, kCirroliftSettingsKey, true);
    reg.WriteNumber("StorageType", 0x01020304);
    reg.WriteString("Folder",
                    "Gr\xC3\xB6\xC3\x9F"
                    "e");
    reg.WriteString("Empty", "");
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
    ASSERT_TRUE(Raw(L"StorageType", type, data));
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    // A DWORD is stored with its lowest byte first, so 0x01020304 becomes 4, 3, 2, 1.
    EXPECT_EQ(data, (std::vector<BYTE>{4, 3, 2, 1}));
    ASSERT_TRUE(Raw(L"Folder", type, data));
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    // The system counts a zero that follows the data in memory as its terminator.
    std::wstring stored(reinterpret_cast<const wchar_t*>(data.data()), data.size() / 2);
    if (!stored.empty() && stored.back() == L'\0') {
        stored.pop_back();
    }
    EXPECT_EQ(stored, L"Gr\u00f6\u00dfe");
    ASSERT_TRUE(Raw(L"Empty", type, data));
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    // An empty text is stored with no bytes at all, not even a terminator. That sets it apart from
    // a value holding a single zero, which reads as an empty text below.
    EXPECT_TRUE(data.empty());
}

// A value as another program could have left it, and what ReadString must make of it. With
// wrongType set, the default comes back together with the system's text for a type mismatch.
struct ForeignValue {
    const char* label;
    DWORD type;
    std::vector<BYTE> data;
    std::string expected;  // ReadString("V", "def")
    bool wrongType;
};

class RegistryForeignValue : public RegistryWin32Test,
                             public ::testing::WithParamInterface<ForeignValue> {};

std::vector<BYTE> Bytes(const std::wstring& text, bool terminated) {
    const auto* p = reinterpret_cast<const BYTE*>(text.c_str());
    // c_str() always has a zero after the last character, so taking one more stays inside the
    // buffer. L"ab" gives 6 bytes with the terminator and 4 without.
    return std::vector<BYTE>(p, p + (text.size() + (terminated ? 1 : 0)) * sizeof(wchar_t));
}

TEST_P(RegistryForeignValue, ReadsAsText) {
    const ForeignValue& c = GetParam();
    // Store also makes the key, which is why the object can be opened without create.
    Store(L"V", c.type, c.data.data(), static_cast<DWORD>(c.data.size()));
    CLxRegistry reg(LxRootKey::CurrentUser, kCirroliftSettingsKey, false);
    EXPECT_EQ(reg.ReadString("V", "def"), c.expected);
    EXPECT_EQ(reg.GetErrorText(), c.wrongType ? SystemTexts::WrongType() : "");
}

// Strings with a zero inside get an explicit length, since the constructor would otherwise stop at
// the first zero. MultiString passes 4 characters and Bytes adds one more zero, which makes the
// double zero that ends such a list.
INSTANTIATE_TEST_SUITE_P(
    Values, RegistryForeignValue,
    ::testing::Values(ForeignValue{"UnicodeWithTerminator", REG_SZ,
                                   Bytes(L"\u65e5\u672c \u00e9", true),
                                   "\xE6\x97\xA5\xE6\x9C\xAC \xC3\xA9", false},
                      ForeignValue{"SingleZeroIsEmptyText", REG_SZ, Bytes(L"", true), "", false},
                      ForeignValue{"TextEndsAtZero", REG_SZ,
                                   Bytes(std::wstring(L"ab\0cd", 5), false), "ab", false},
                      ForeignValue{"LongText", REG_SZ, Bytes(std::wstring(300, L'x'), true),
                                   std::string(300, 'x'), false},
                      ForeignValue{"Binary", REG_BINARY, {1, 2, 3}, "def", true},
                      ForeignValue{"Number", REG_DWORD, {7, 0, 0, 0}, "def", true},
                      ForeignValue{"MultiString", REG_MULTI_SZ,
                                   Bytes(std::wstring(L"a\0b\0", 4), true), "def", true}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(RegistryWin32Test, NumberOfAnotherSizeOrTypeGivesTheDefault) {
    // The number 1 in 64 bits. A reader that took just the low four bytes would answer 1 instead
    // of the default 9.
    const BYTE eight[8] = {1, 0, 0, 0, 0, 0, 0, 0};
    Store(L"Wide", REG_QWORD, eight, sizeof eight);
    // Two characters: the 7 and its terminator.
    Store(L"Text", REG_SZ, L"7", 2 * sizeof(wchar_t));
    CLxRegistry reg(LxRootKey::CurrentUser, kCirroliftSettingsKey, false);
    EXPECT_EQ(reg.ReadNumber("Wide", 9), 9u);
    EXPECT_EQ(reg.GetErrorText(), SystemTexts::WrongType());
    EXPECT_EQ(reg.ReadNumber("Text", 9), 9u);
    EXPECT_EQ(reg.GetErrorText(), SystemTexts::WrongType());
}

}  // namespace
