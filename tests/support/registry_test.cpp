/*
 * Exercises CLxRegistry against a real settings file in the fixture's temporary configuration
 * folder. Tests write values through one object and read them back through the same or a new one,
 * or put prepared content, a folder or a pipe where the file belongs. Besides the returned value
 * they check GetErrorText, which tells about the latest call: a later success clears an earlier
 * error, so it has to be read before the next call on that object.
 */
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "TempEnv.h"
#include "support/LxRegistry.h"

namespace fs = std::filesystem;

namespace {

// Expected both when the settings file is absent and when the file exists but lacks the value
// asked for.
const std::string kMissing = std::strerror(ENOENT);

class RegistryTest : public TempEnvTest {
protected:
    // Where kCirroliftSettingsKey is stored below XDG_CONFIG_HOME. The path depends on root, so it
    // is valid only after SetUp.
    fs::path SettingsFile() const { return root / "config/Norvane/Cirrolift/Settings.conf"; }
    // Everything in the settings folder: writes must leave no temporary files behind.
    std::vector<std::string> FolderEntries() const {
        std::vector<std::string> names;
        // The iterator throws when the folder does not exist, so a key or file must have been
        // created first. Its order is unspecified: compare the whole list only when one entry is
        // expected.
        for (const auto& e : fs::directory_iterator(SettingsFile().parent_path())) {
            names.push_back(e.path().filename().string());
        }
        return names;
    }
};

// Opening with create set to true makes the file at once, before a value is written. The reads
// that follow therefore fail for the missing value, not for a missing file, and still hand back
// the caller's default.
TEST_F(RegistryTest, FreshAccountCreatesTheKeyAndAnswersDefaults) {
    CLxRegistry reg(LxRootKey::CurrentUser, kCirroliftSettingsKey, true);
    EXPECT_EQ(reg.GetErrorText(), "");
    EXPECT_TRUE(fs::is_regular_file(SettingsFile()));
    EXPECT_EQ(reg.ReadNumber("StorageType", 3), 3u);
    EXPECT_EQ(reg.GetErrorText(), kMissing);
    EXPECT_EQ(reg.ReadString("Extension", "dcm"), "dcm");
    EXPECT_EQ(reg.GetErrorText(), kMissing);
}

TEST_F(RegistryTest, ValuesAreHumanReadableLines) {
    {
        CLxRegistry reg(LxRootKey::CurrentUser, kCirroliftSettingsKey, true);
        reg.WriteNumber("StorageType", 1);
        reg.WriteString("Extension", "dcm");
        EXPECT_EQ(reg.GetErrorText(), "");
    }
    const std::string text = ReadFile(SettingsFile());
    // The leading newline in the pattern ties the match to the start of a line, so the file must
    // hold at least one line before the values. The trailing one proves that nothing follows the
    // value.
    EXPECT_NE(text.find("\nStorageType=number:1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nExtension=text:\"dcm\"\n"), std::string::npos) << text;
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"Settings.conf"});
}

// One value to store and read back. The flag number decides which fields count: value for a
// number, or text, readDefault and expected for a text; the rest are fillers.
struct RoundTrip {
    const char* label;
    std::string name;
    bool number;
    uint32_t value;
    std::string text;
    std::string readDefault;
    std::string expected;  // for texts
};

// WithParamInterface adds the parameter to a fixture that already derives from ::testing::Test.
// TestWithParam would bring in a second Test base.
class RegistryRoundTrip : public RegistryTest, public ::testing::WithParamInterface<RoundTrip> {};

TEST_P(RegistryRoundTrip, ReadsBackInANewObjectAndLeavesOtherValuesAlone) {
    const RoundTrip& c = GetParam();
    {
        CLxRegistry reg(LxRootKey::CurrentUser, kCirroliftSettingsKey, true);
        // Before and After are written around the value under test, so a name or text that broke
        // out of its own line would damage a neighbour and show up in the last two checks.
        reg.WriteString("Before", "kept");
        if (c.number) {
            reg.WriteNumber(c.name.c_str(), c.value);
        } else {
            reg.WriteString(c.name.c_str(), c.text.c_str());
        }
        EXPECT_EQ(reg.GetErrorText(), "");
        reg.WriteNumber("After", 42);
    }
    // A new object has to get the values from the file, so nothing the writer held in memory can
    // make the test pass.
    CLxRegistry reg(LxRootKey::CurrentUser, kCirroliftSettingsKey, false);
    if (c.number) {
        // The default 12345 is not among the stored numbers, so falling back to it cannot look
        // like success.
        EXPECT_EQ(reg.ReadNumber(c.name.c_str(), 12345), c.value);
    } else {
        EXPECT_EQ(reg.ReadString(c.name.c_str(), c.readDefault), c.expected);
    }
    // Holds for the empty text as well: reading it gives the default, yet counts as success.
    EXPECT_EQ(reg.GetErrorText(), "");
    EXPECT_EQ(reg.ReadString("Before", ""), "kept");
    EXPECT_EQ(reg.ReadNumber("After", 0), 42u);
}

const std::string kLong(300, 'x');
// Gathers the characters that have a meaning in the file format itself (line break, equals sign,
// quote, backslash, hash) with a tab, a control byte and a two-byte UTF-8 letter.
const std::string kTricky = "line1\nline2\r=\"quoted\" back\\slash #hash\t \x01 \xC3\xA9";

// The lambda at the end makes the label part of the test name, so labels must be unique and hold
// only letters and digits. TrickyName puts separators, a line break and a quote into the name, and
// "#Before" must neither be taken for a comment nor touch the value Before.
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
                      RoundTrip{"LooksLikeAComment", "#Before", false, 0, "x", "", "x"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(RegistryTest, NamesIgnoreAsciiCaseAndLastWriteWinsWhateverTheType) {
    CLxRegistry reg(LxRootKey::CurrentUser, kCirroliftSettingsKey, true);
    reg.WriteString("Extension", "dcm");
    reg.WriteNumber("EXTENSION", 5);
    // The number is found under a third spelling, so both writes went to one entry. Had the second
    // write added another entry, the text read below could still find "dcm".
    EXPECT_EQ(reg.ReadNumber("extension", 0), 5u);
    EXPECT_EQ(reg.GetErrorText(), "");
    // A value of the other type answers the default, with an error text.
    EXPECT_EQ(reg.ReadString("Extension", "def"), "def");
    EXPECT_NE(reg.GetErrorText(), "");
}

// One file content and what reading V from it gives. The error flag is needed beside expected,
// because "def" is the answer both for a successful read of empty data and for a file that cannot
// be parsed.
struct FileCase {
    const char* label;
    std::string content;
    std::string expected;  // ReadString("V", "def")
    bool error;
};

class RegistryFileContent : public RegistryTest, public ::testing::WithParamInterface<FileCase> {};

// Files written by hand or by other tools.
TEST_P(RegistryFileContent, ReadsAsExpected) {
    const FileCase& c = GetParam();
    WriteFile(SettingsFile(), c.content);
    CLxRegistry reg(LxRootKey::CurrentUser, kCirroliftSettingsKey, false);
    EXPECT_EQ(reg.ReadString("V", "def"), c.expected);
    EXPECT_EQ(reg.GetErrorText().empty(), !c.error) << reg.GetErrorText();
}

// An escaped zero byte ends the text, so "\x00" alone reads as empty, whereas "" without any byte
// reads as the default. In HexEscapes \x41 is A, \x3d is the equals sign and the doubled backslash
// is one, which gives A=\. NumberTooBig holds 4294967296, one more than a uint32_t can take; that
// bad line N spoils the whole file, so even the well-formed V answers the default.
INSTANTIATE_TEST_SUITE_P(
    Files, RegistryFileContent,
    ::testing::Values(FileCase{"SingleZeroByteIsEmptyText", "V=text:\"\\x00\"\n", "", false},
                      FileCase{"EmptyDataIsDefault", "V=text:\"\"\n", "def", false},
                      FileCase{"TextEndsAtZeroByte", "V=text:\"ab\\x00cd\"\n", "ab", false},
                      FileCase{"SpacesCommentsAndCrLf", "# note\r\n\r\n  V = text:\"x\"  \r\n", "x",
                               false},
                      FileCase{"HexEscapes", "V=text:\"\\x41\\x3d\\\\\"\n", "A=\\", false},
                      FileCase{"LaterLineWins", "V=text:\"a\"\nV=text:\"b\"\n", "b", false},
                      FileCase{"EmptyFile", "", "def", true},
                      FileCase{"MissingQuote", "V=text:\"abc\n", "def", true},
                      FileCase{"JunkAfterQuote", "V=text:\"abc\" x\n", "def", true},
                      FileCase{"BadEscape", "V=text:\"\\q\"\n", "def", true},
                      FileCase{"NoSeparator", "V text:\"a\"\n", "def", true},
                      FileCase{"UnknownType", "V=blob:\"a\"\n", "def", true},
                      FileCase{"NumberTooBig", "V=text:\"a\"\nN=number:4294967296\n", "def", true}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(RegistryTest, CorruptFileGivesDefaultsAndIsMovedAsideBeforeTheNextWrite) {
    const std::string garbage = "this is not a settings file\n\x01\x02";
    WriteFile(SettingsFile(), garbage);
    CLxRegistry reg(LxRootKey::CurrentUser, kCirroliftSettingsKey, true);
    EXPECT_EQ(reg.GetErrorText(), "");
    EXPECT_EQ(ReadFile(SettingsFile()), garbage);  // opening does not touch it
    EXPECT_EQ(reg.ReadNumber("StorageType", 4), 4u);
    EXPECT_NE(reg.GetErrorText().find("Settings.conf"), std::string::npos) << reg.GetErrorText();

    // The write succeeds on a corrupt file by first renaming it to a name that starts with
    // Settings.conf.corrupt-, so the old bytes survive beside the new store.
    reg.WriteNumber("StorageType", 2);
    EXPECT_EQ(reg.GetErrorText(), "");
    EXPECT_EQ(reg.ReadNumber("StorageType", 4), 2u);
    std::vector<std::string> aside;
    for (const std::string& name : FolderEntries()) {
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        if (name.rfind("Settings.conf.corrupt-", 0) == 0) {
            aside.push_back(name);
        }
    }
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(ReadFile(SettingsFile().parent_path() / aside[0]), garbage);

    // A second corrupt file is kept as well, not written over the first one.
    WriteFile(SettingsFile(), garbage + "again");
    // Both moves can fall within the same second, so the names set aside have to differ even then.
    // Three entries remain: the current store and two corrupt copies.
    reg.WriteNumber("StorageType", 3);
    EXPECT_EQ(FolderEntries().size(), 3u);
}

// The constructor reports why the key could not be opened; after that reads and writes alike
// report that it is not open. Reads still return the default, and not even the parent folder is
// made.
TEST_F(RegistryTest, AbsentKeyWithoutCreateIsNotOpenAndChangesNothing) {
    CLxRegistry reg(LxRootKey::CurrentUser, kCirroliftSettingsKey, false);
    EXPECT_EQ(reg.GetErrorText(), kMissing);
    EXPECT_EQ(reg.ReadNumber("StorageType", 5), 5u);
    EXPECT_EQ(reg.GetErrorText(), kRegistryNotOpenText);
    EXPECT_EQ(reg.ReadString("Extension", "dcm"), "dcm");
    // Spells the message out, so that a change to the wording of kRegistryNotOpenText is noticed
    // here.
    EXPECT_EQ(reg.GetErrorText(), "Registry is not open. Call appropriate constructor first.");
    reg.WriteNumber("StorageType", 1);
    EXPECT_EQ(reg.GetErrorText(), kRegistryNotOpenText);
    reg.WriteString("Extension", "x");
    EXPECT_EQ(reg.GetErrorText(), kRegistryNotOpenText);
    EXPECT_FALSE(fs::exists(root / "config/Norvane"));
}

TEST_F(RegistryTest, KeyOpenedWithoutCreateIsReadOnly) {
    {
        CLxRegistry reg(LxRootKey::CurrentUser, kCirroliftSettingsKey, true);
        reg.WriteNumber("StorageType", 1);
    }
    const std::string before = ReadFile(SettingsFile());
    CLxRegistry reg(LxRootKey::CurrentUser, kCirroliftSettingsKey, false);
    EXPECT_EQ(reg.ReadNumber("StorageType", 0), 1u);
    // The key is open for reading, so the write is refused with EACCES and not with the text for a
    // closed key. The comparison below shows that the file was left byte for byte as it was.
    reg.WriteNumber("StorageType", 2);
    EXPECT_EQ(reg.GetErrorText(), std::strerror(EACCES));
    EXPECT_EQ(ReadFile(SettingsFile()), before);
}

// These paths are refused with EINVAL: components "." and "..", an empty component between two
// backslashes, a slash inside a component, and a path with nothing below Software. Create is set,
// so a path that slipped through would leave a file or folder behind.
TEST_F(RegistryTest, KeyPathCannotLeaveTheSettingsFolder) {
    const char* paths[] = {"Software\\..\\..\\escaped",
                           "Software\\Norvane\\\\Settings",
                           "Software\\.\\x",
                           "Software\\a/../../escaped",
                           "Software",
                           ""};
    for (const char* path : paths) {
        CLxRegistry reg(LxRootKey::CurrentUser, path, true);
        EXPECT_EQ(reg.GetErrorText(), std::strerror(EINVAL)) << path;
        reg.WriteNumber("x", 1);
        EXPECT_EQ(reg.GetErrorText(), kRegistryNotOpenText) << path;
    }
    EXPECT_TRUE(fs::is_empty(root / "config"));
    // SetUp made two folders here, config and runtime; a key that climbed one level out of config
    // would add a third entry.
    EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 2);
}

// The leading Software is dropped, the middle components become folders and the last one gets the
// ending .conf: Software\Norvane\Other is kept in Norvane/Other.conf.
TEST_F(RegistryTest, OtherKeyPathsNameTheirOwnFiles) {
    CLxRegistry reg(LxRootKey::CurrentUser, "Software\\Norvane\\Other", true);
    reg.WriteNumber("x", 1);
    EXPECT_TRUE(fs::is_regular_file(root / "config/Norvane/Other.conf"));
    EXPECT_FALSE(fs::exists(SettingsFile()));
}

TEST_F(RegistryTest, UnreadableStoreGivesDefaultsAndIsNotReplaced) {
    CLxRegistry reg(LxRootKey::CurrentUser, kCirroliftSettingsKey, true);
    reg.WriteNumber("StorageType", 1);
    // A folder where the file should be: unreadable even for root.
    fs::remove(SettingsFile());
    fs::create_directory(SettingsFile());
    // The object wrote 1 just before, yet answers the default 6: a read goes back to the file and
    // does not serve a remembered value.
    EXPECT_EQ(reg.ReadNumber("StorageType", 6), 6u);
    EXPECT_EQ(reg.GetErrorText(), std::strerror(EISDIR));
    // Unlike corrupt content, a store that cannot be read at all is not moved aside; the write
    // fails and leaves it in place.
    reg.WriteNumber("StorageType", 2);
    EXPECT_EQ(reg.GetErrorText(), std::strerror(EISDIR));
    EXPECT_TRUE(fs::is_directory(SettingsFile()));

    // Here the constructor itself fails, so later calls report a closed key. The object opened
    // before the folder appeared stays open and reports EISDIR on its calls.
    CLxRegistry again(LxRootKey::CurrentUser, kCirroliftSettingsKey, true);
    EXPECT_EQ(again.GetErrorText(), std::strerror(EISDIR));
    EXPECT_EQ(again.ReadNumber("StorageType", 6), 6u);
    EXPECT_EQ(again.GetErrorText(), kRegistryNotOpenText);
}

// Opening a pipe for reading normally blocks until a writer comes, and here none ever does. The
// store therefore has to be recognised as no regular file without waiting, for reads and writes
// alike.
TEST_F(RegistryTest, PipeInPlaceOfTheStoreDoesNotHang) {
    CLxRegistry reg(LxRootKey::CurrentUser, kCirroliftSettingsKey, true);
    fs::remove(SettingsFile());
    ASSERT_EQ(mkfifo(SettingsFile().c_str(), 0600), 0);
    EXPECT_EQ(reg.ReadNumber("StorageType", 6), 6u);
    EXPECT_EQ(reg.GetErrorText(), std::strerror(EINVAL));
    reg.WriteNumber("StorageType", 2);
    EXPECT_EQ(reg.GetErrorText(), std::strerror(EINVAL));
    EXPECT_TRUE(fs::is_fifo(SettingsFile()));
}

// The folders are gone along with the file, so the write has to make them again, although the
// object was opened while they existed.
TEST_F(RegistryTest, StoreRemovedBehindAnOpenKeyIsWrittenAfresh) {
    CLxRegistry reg(LxRootKey::CurrentUser, kCirroliftSettingsKey, true);
    fs::remove_all(root / "config/Norvane");
    reg.WriteString("Extension", "dcm");
    EXPECT_EQ(reg.GetErrorText(), "");
    EXPECT_EQ(reg.ReadString("Extension", ""), "dcm");
}

// Three writers store 40 values apiece in one file, 120 in all. Replacing the file from a stale
// copy would drop what another process had just stored, so a write must read, change and replace
// it without another writer getting in between.
TEST_F(RegistryTest, TwoProcessesWritingAtOnceBothKeepTheirValues) {
    { CLxRegistry create(LxRootKey::CurrentUser, kCirroliftSettingsKey, true); }
    constexpr int kWriters = 3;
    constexpr int kValues = 40;
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            CLxRegistry reg(LxRootKey::CurrentUser, kCirroliftSettingsKey, true);
            bool ok = true;
            for (int i = 0; i < kValues; ++i) {
                const std::string name = "w" + std::to_string(w) + "_" + std::to_string(i);
                // The number names its writer and step, for example 2005 for writer 2 at step 5,
                // so a value that ended up under the wrong name is noticed.
                reg.WriteNumber(name.c_str(), static_cast<uint32_t>(w * 1000 + i));
                ok = ok && reg.GetErrorText().empty();
            }
            // The child must not return from the test body: it would go on to TearDown and delete
            // the folder the others still use. _exit also skips the exit handlers and unwritten
            // buffers copied from the parent.
            _exit(ok ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // The exit status means something only after a normal exit, so that is tested first; a
        // child that crashed fails here too.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    CLxRegistry reg(LxRootKey::CurrentUser, kCirroliftSettingsKey, false);
    for (int w = 0; w < kWriters; ++w) {
        for (int i = 0; i < kValues; ++i) {
            const std::string name = "w" + std::to_string(w) + "_" + std::to_string(i);
            EXPECT_EQ(reg.ReadNumber(name.c_str(), 0xFFFFFFFF), static_cast<uint32_t>(w * 1000 + i))
                << name;
        }
    }
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"Settings.conf"});
}

TEST_F(RegistryTest, DefaultsToDotConfigBelowHome) {
    // Without the variable the store goes to .config below HOME, which SetUp pointed at root. The
    // next SetUp sets the variable again, so the removal does not reach other tests.
    unsetenv("XDG_CONFIG_HOME");
    CLxRegistry reg(LxRootKey::CurrentUser, kCirroliftSettingsKey, true);
    reg.WriteNumber("StorageType", 1);
    EXPECT_TRUE(fs::is_regular_file(root / ".config/Norvane/Cirrolift/Settings.conf"));
}

}  // namespace
