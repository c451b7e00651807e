// What every CLxRegistry backend does, through its public interface only.
#include <string>

#include "SupportSandbox.h"
#include "support/LxRegistry.h"

namespace {

using RegistryTest = SupportSandbox;

TEST_F(RegistryTest, FreshAccountCreatesTheKeyAndAnswersDefaults) {
    CLxRegistry reg(LxRootKey::CurrentUser, kCirroliftSettingsKey, true);
    EXPECT_EQ(reg.GetErrorText(), "");
    // The default alone cannot tell a missing value from a stored 3; the error text checked next
    // does.
    EXPECT_EQ(reg.ReadNumber("StorageType", 3), 3u);
    EXPECT_EQ(reg.GetErrorText(), SystemTexts::NotFound());
    EXPECT_EQ(reg.ReadString("Extension", "dcm"), "dcm");
    EXPECT_EQ(reg.GetErrorText(), SystemTexts::NotFound());
}

// One value to write and what reading it back must give. `number` selects the fields in use: value
// for numbers; text, readDefault and expected for texts.
struct RoundTrip {
    const char* label;
    std::string name;
    bool number;
    uint32_t value;
    std::string text;
    std::string readDefault;
    std::string expected;  // for texts
};

class RegistryRoundTrip : public RegistryTest, public ::testing::WithParamInterface<RoundTrip> {};

TEST_P(RegistryRoundTrip, ReadsBackInANewObjectAndLeavesOtherValuesAlone) {
    const RoundTrip& c = GetParam();
    {
        CLxRegistry reg(LxRootKey::CurrentUser, kCirroliftSettingsKey, true);
        // Before and After are written on either side of the tested value, so a name or text that
        // spills over into its neighbours is noticed.
        reg.WriteString("Before", "kept");
        if (c.number) {
            reg.WriteNumber(c.name.c_str(), c.value);
        } else {
            reg.WriteString(c.name.c_str(), c.text.c_str());
        }
        // Has to come before the write of After, which would replace the error text of the tested
        // write.
        EXPECT_EQ(reg.GetErrorText(), "");
        reg.WriteNumber("After", 42);
    }
    // A new object without create can only know what reached the store.
    CLxRegistry reg(LxRootKey::CurrentUser, kCirroliftSettingsKey, false);
    if (c.number) {
        // No case stores 12345, so falling back to the default cannot pass for a successful read.
        EXPECT_EQ(reg.ReadNumber(c.name.c_str(), 12345), c.value);
    } else {
        EXPECT_EQ(reg.ReadString(c.name.c_str(), c.readDefault), c.expected);
    }
    // Empty for the case EmptyGivesDefault too: a stored empty text reads as the default, but the
    // value exists and no error is reported.
    EXPECT_EQ(reg.GetErrorText(), "");
    EXPECT_EQ(reg.ReadString("Before", ""), "kept");
    EXPECT_EQ(reg.ReadNumber("After", 0), 42u);
}

const std::string kLong(300, 'x');
// UTF-8 sequences of two, three and four bytes. The literal is split before the e because a hex
// escape takes in every hex digit that follows, and e is one.
const std::string kNonAscii =
    "Gr\xC3\xB6\xC3\x9F"
    "e \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80";
// Holds the characters that could break a line-based or quoted format: line ends, quotes, a
// backslash, =, # and a control byte.
const std::string kTricky = "line1\nline2\r=\"quoted\" back\\slash #hash\t \x01 \xC3\xA9";

// The numbers cover both ends of the 32-bit range. The name #Before must neither be dropped as a
// comment nor be confused with the value Before, which the test writes as well. An empty name is a
// valid name.
INSTANTIATE_TEST_SUITE_P(
    Values, RegistryRoundTrip,
    ::testing::Values(RoundTrip{"Seven", "Recursive", true, 7, "", "", ""},
                      RoundTrip{"Zero", "Recursive", true, 0, "", "", ""},
                      RoundTrip{"Max", "Recursive", true, 0xFFFFFFFFu, "", "", ""},
                      RoundTrip{"Abc", "Extension", false, 0, "abc", "dcm", "abc"},
                      RoundTrip{"EmptyGivesDefault", "Extension", false, 0, "", "dcm", "dcm"},
                      RoundTrip{"Text300", "AccessURL", false, 0, kLong, "", kLong},
                      RoundTrip{"TrickyText", "AccessURL", false, 0, kTricky, "", kTricky},
                      RoundTrip{"TrickyName", " a=b\n#c:d \"e\\", false, 0, "v", "", "v"},
                      RoundTrip{"EmptyName", "", true, 9, "", "", ""},
                      RoundTrip{"LooksLikeAComment", "#Before", false, 0, "x", "", "x"},
                      RoundTrip{"NonAsciiText", "AccessURL", false, 0, kNonAscii, "", kNonAscii},
                      RoundTrip{"NonAsciiName", kNonAscii, true, 5, "", "", ""}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(RegistryTest, NamesIgnoreAsciiCaseAndLastWriteWinsWhateverTheType) {
    CLxRegistry reg(LxRootKey::CurrentUser, kCirroliftSettingsKey, true);
    reg.WriteString("Extension", "dcm");
    // Replaces the text written above, since the names differ only in case. One value is left and
    // it is now a number.
    reg.WriteNumber("EXTENSION", 5);
    EXPECT_EQ(reg.ReadNumber("extension", 0), 5u);
    EXPECT_EQ(reg.GetErrorText(), "");
    // A value of the other type answers the default, with the system's text for it.
    EXPECT_EQ(reg.ReadString("Extension", "def"), "def");
    EXPECT_EQ(reg.GetErrorText(), SystemTexts::WrongType());
    reg.WriteString("Extension", "7");
    // The text "7" is not converted, although it looks like a number; the caller gets its default
    // of 3.
    EXPECT_EQ(reg.ReadNumber("Extension", 3), 3u);
    EXPECT_EQ(reg.GetErrorText(), SystemTexts::WrongType());
}

TEST_F(RegistryTest, AbsentKeyWithoutCreateIsNotOpenAndChangesNothing) {
    CLxRegistry reg(LxRootKey::CurrentUser, kCirroliftSettingsKey, false);
    EXPECT_EQ(reg.GetErrorText(), SystemTexts::NotFound());
    EXPECT_EQ(reg.ReadNumber("StorageType", 5), 5u);
    EXPECT_EQ(reg.GetErrorText(), kRegistryNotOpenText);
    EXPECT_EQ(reg.ReadString("Extension", "dcm"), "dcm");
    // Spelled out once instead of using the constant, which pins the wording itself.
    EXPECT_EQ(reg.GetErrorText(), "Registry is not open. Call appropriate constructor first.");
    reg.WriteNumber("StorageType", 1);
    EXPECT_EQ(reg.GetErrorText(), kRegistryNotOpenText);
    reg.WriteString("Extension", "x");
    EXPECT_EQ(reg.GetErrorText(), kRegistryNotOpenText);
    // Opened without create, so this check cannot make the key it is looking for.
    CLxRegistry check(LxRootKey::CurrentUser, kCirroliftSettingsKey, false);
    EXPECT_EQ(check.GetErrorText(), SystemTexts::NotFound());  // nothing was made
}

TEST_F(RegistryTest, KeyOpenedWithoutCreateIsReadOnly) {
    {
        CLxRegistry reg(LxRootKey::CurrentUser, kCirroliftSettingsKey, true);
        reg.WriteNumber("StorageType", 1);
    }
    CLxRegistry reg(LxRootKey::CurrentUser, kCirroliftSettingsKey, false);
    EXPECT_EQ(reg.ReadNumber("StorageType", 0), 1u);
    reg.WriteNumber("StorageType", 2);
    // The object is open and can read, so the refusal is an access error and not the text for a
    // closed object.
    EXPECT_EQ(reg.GetErrorText(), SystemTexts::AccessDenied());
    reg.WriteString("Added", "x");
    EXPECT_EQ(reg.GetErrorText(), SystemTexts::AccessDenied());
    // The refused write must leave the old number in place, not merely report an error.
    EXPECT_EQ(reg.ReadNumber("StorageType", 0), 1u);
    EXPECT_EQ(reg.ReadString("Added", "none"), "none");
}

TEST_F(RegistryTest, StoreRemovedBehindAnOpenKeyIsWrittenAfresh) {
    CLxRegistry reg(LxRootKey::CurrentUser, kCirroliftSettingsKey, true);
    // Removes the parent as well as the key itself, so the next write has to rebuild the whole
    // path.
    DeleteSettingsKey("Software\\Norvane");
    reg.WriteString("Extension", "dcm");
    EXPECT_EQ(reg.GetErrorText(), "");
    EXPECT_EQ(reg.ReadString("Extension", ""), "dcm");
}

TEST_F(RegistryTest, EmptyKeyPathIsRefused) {
    // An empty path is refused for itself, whether or not the key may be created.
    for (const bool create : {true, false}) {
        CLxRegistry reg(LxRootKey::CurrentUser, "", create);
        EXPECT_EQ(reg.GetErrorText(), SystemTexts::BadKeyPath());
        reg.WriteNumber("x", 1);
        EXPECT_EQ(reg.GetErrorText(), kRegistryNotOpenText);
        EXPECT_EQ(reg.ReadNumber("x", 4), 4u);
    }
}

TEST_F(RegistryTest, KeyDeletedWhileOpenReadsAsEmptyAndTheNextWriteMakesItAgain) {
    CLxRegistry reg(LxRootKey::CurrentUser, kCirroliftSettingsKey, true);
    reg.WriteNumber("StorageType", 1);
    DeleteSettingsKey(kCirroliftSettingsKey);
    EXPECT_EQ(reg.ReadNumber("StorageType", 6), 6u);
    // The object stays open after the deletion: the value is reported as missing, not the registry
    // as closed.
    EXPECT_EQ(reg.GetErrorText(), SystemTexts::NotFound());
    reg.WriteNumber("StorageType", 2);
    EXPECT_EQ(reg.GetErrorText(), "");
    // A second object shows that the write reached a newly made key and not just the state of the
    // first object.
    CLxRegistry again(LxRootKey::CurrentUser, kCirroliftSettingsKey, false);
    EXPECT_EQ(again.ReadNumber("StorageType", 6), 2u);
}

}  // namespace
