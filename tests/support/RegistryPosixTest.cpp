/*
 * Runs CLxRegistry against real files in a temporary home and checks both sides of the contract:
 * what the object answers, and what is left on disk. A test either writes the settings file by
 * hand and reads it through the object, or writes through the object and then inspects the file
 * and its folder. Error text is compared right after the call it belongs to, because the next
 * operation replaces it. The tests with several processes fork children that open their own object
 * on the same file and report back only by exit status or by what they leave in the folder.
 */
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

// The settings-file backend's own side: the file format, files written by hand or damaged,
// key paths as folders, and writers in several processes.
#include "support/LxRegistry.h"
#include "testkit/PrivateHome.h"

namespace fs = std::filesystem;

namespace {

// Taken from strerror at start-up, so the comparison follows the C library's own wording.
const std::string kMissing = std::strerror(ENOENT);

class RegistryFileTest : public TempEnvTest {
protected:
    // The first component of the key path is dropped, the middle ones become folders and the last
    // one the file name: Software\Norvane\Other is config/Norvane/Other.conf.
    fs::path SettingsFile() const { return root / "config/Norvane/Cirrolift/Settings.conf"; }
    // Everything in the settings folder: writes must leave no temporary files behind.
    std::vector<std::string> FolderEntries() const {
        std::vector<std::string> names;
        // The iteration order is unspecified, so callers compare with a one-name list or filter
        // the names. A missing folder throws, which fails the test.
        for (const auto& e : fs::directory_iterator(SettingsFile().parent_path())) {
            names.push_back(e.path().filename().string());
        }
        return names;
    }
};

TEST_F(RegistryFileTest, ValuesAreHumanReadableLines) {
    {
        CLxRegistry reg(LxRootKey::CurrentUser, kCirroliftSettingsKey, true);
        reg.WriteNumber("StorageType", 1);
        reg.WriteString("Extension", "dcm");
        // Speaks for the WriteString only; its outcome has replaced that of the WriteNumber.
        EXPECT_EQ(reg.GetErrorText(), "");
    }
    const std::string text = ReadFile(SettingsFile());
    // The leading newline in the pattern demands that the setting starts a line of its own, and
    // that some other line stands before it.
    EXPECT_NE(text.find("\nStorageType=number:1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nExtension=text:\"dcm\"\n"), std::string::npos) << text;
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"Settings.conf"});
}

// A complete file content and what reading V from it must give. `error` can be true although the
// value is found, when another line of the file is damaged.
struct FileCase {
    const char* label;
    std::string content;
    std::string expected;  // ReadString("V", "def")
    bool error;
};

class RegistryFileContent : public RegistryFileTest,
                            public ::testing::WithParamInterface<FileCase> {};

// Files written by hand or by other tools.
TEST_P(RegistryFileContent, ReadsAsExpected) {
    const FileCase& c = GetParam();
    WriteFile(SettingsFile(), c.content);
    CLxRegistry reg(LxRootKey::CurrentUser, kCirroliftSettingsKey, false);
    EXPECT_EQ(reg.ReadString("V", "def"), c.expected);
    // The ReadString is the first operation on this object, so its error text also covers damaged
    // lines elsewhere in the file.
    EXPECT_EQ(reg.GetErrorText().empty(), !c.error) << reg.GetErrorText();
}

INSTANTIATE_TEST_SUITE_P(
    Files, RegistryFileContent,
    ::testing::Values(
        FileCase{"SingleZeroByteIsEmptyText", "V=text:\"\\x00\"\n", "", false},
        FileCase{"EmptyDataIsDefault", "V=text:\"\"\n", "def", false},
        FileCase{"TextEndsAtZeroByte", "V=text:\"ab\\x00cd\"\n", "ab", false},
        FileCase{"SpacesCommentsAndCrLf", "# note\r\n\r\n  V = text:\"x\"  \r\n", "x", false},
        FileCase{"HexEscapes", "V=text:\"\\x41\\x3d\\\\\"\n", "A=\\", false},
        FileCase{"LaterLineWins", "V=text:\"a\"\nV=text:\"b\"\n", "b", false},
        FileCase{"EmptyFile", "", "def", true},
        FileCase{"MissingQuote", "V=text:\"abc\n", "def", true},
        FileCase{"JunkAfterQuote", "V=text:\"abc\" x\n", "def", true},
        FileCase{"BadEscape", "V=text:\"\\q\"\n", "def", true},
        FileCase{"NoSeparator", "V text:\"a\"\n", "def", true},
        FileCase{"UnknownType", "V=blob:\"a\"\n", "def", true},
        // A line that is not a setting costs only itself; it is named in the
        // error text of the first read.
        FileCase{"NumberTooBig", "V=text:\"a\"\nN=number:4294967296\n", "a", true},
        FileCase{"TypoInAnotherLine", "A=number:1\nB=nuber:2\nV=text:\"x\"\n", "x", true}),
    [](const auto& info) { return std::string(info.param.label); });

// True when some comment line of `text` holds `line` whole.
bool KeptAsComment(const std::string& text, const std::string& line) {
    const size_t at = text.find(line + "\n");
    // Both searches must land on the same newline, the one that opens the line, and a # must
    // follow it. In "a\n#bad\n" the text "bad" is at 3 and both find 1; in "a\nbad\n" it is at 2,
    // the first finds nothing and the second finds 1. Testing at > 0 first keeps at - 1 from
    // wrapping around.
    return at != std::string::npos && at > 0 && text.rfind("\n#", at) == text.rfind('\n', at - 1);
}

TEST_F(RegistryFileTest, HandEditedTypoCostsOnlyItsLineWhichIsKeptAsAComment) {
    const std::string typo = "Extension=text:\"dcm";
    WriteFile(SettingsFile(), "# my own note\nStorageType=number:1\n" + typo +
                                  "\nAccessURL=text:\"http://127.0.0.1:9\"\n");
    CLxRegistry reg(LxRootKey::CurrentUser, kCirroliftSettingsKey, true);
    // Opening says nothing about the damaged line; the report waits for the first read or write.
    EXPECT_EQ(reg.GetErrorText(), "");
    EXPECT_EQ(reg.ReadNumber("StorageType", 4), 1u);
    const std::string note = reg.GetErrorText();
    EXPECT_NE(note.find("Settings.conf"), std::string::npos) << note;
    EXPECT_NE(note.find("line 3 "), std::string::npos) << note;
    // Reported once: later reads of the object carry their own outcome only.
    EXPECT_EQ(reg.ReadString("AccessURL", ""), "http://127.0.0.1:9");
    EXPECT_EQ(reg.GetErrorText(), "");
    EXPECT_EQ(reg.ReadString("Extension", "def"), "def");
    // The damaged line counts as absent, so the name is reported just like one that was never
    // written.
    EXPECT_EQ(reg.GetErrorText(), kMissing);

    // This write rewrites the file and turns the damaged line into a comment, so the next write
    // finds nothing left to convert and must carry the comment along like the user's own note.
    reg.WriteNumber("StorageType", 2);
    EXPECT_EQ(reg.GetErrorText(), "");
    reg.WriteString("Extension", "dcm");  // a second rewrite keeps the comment too
    const std::string text = ReadFile(SettingsFile());
    EXPECT_TRUE(KeptAsComment(text, typo)) << text;
    EXPECT_NE(text.find("\n# my own note\n"), std::string::npos) << text;
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"Settings.conf"});

    CLxRegistry again(LxRootKey::CurrentUser, kCirroliftSettingsKey, false);
    EXPECT_EQ(again.ReadNumber("StorageType", 4), 2u);
    // The bad line is a comment by now, so even the first read of a new object has nothing to
    // report.
    EXPECT_EQ(again.GetErrorText(), "");
    EXPECT_EQ(again.ReadString("Extension", ""), "dcm");
    EXPECT_EQ(again.ReadString("AccessURL", ""), "http://127.0.0.1:9");
}

TEST_F(RegistryFileTest, GarbageFileIsKeptLineByLineByTheFirstWrite) {
    // Two lines, the second made of control bytes and without a newline at its end.
    const std::string garbage = "this is not a settings file\n\x01\x02";
    WriteFile(SettingsFile(), garbage);
    CLxRegistry reg(LxRootKey::CurrentUser, kCirroliftSettingsKey, true);
    EXPECT_EQ(ReadFile(SettingsFile()), garbage);  // opening does not touch it
    reg.WriteNumber("StorageType", 2);  // the first operation meeting the lines reports them
    // The text is a report, not a failure: the number is stored all the same, as the next read
    // shows.
    EXPECT_NE(reg.GetErrorText().find("lines 1, 2 "), std::string::npos) << reg.GetErrorText();
    EXPECT_EQ(reg.ReadNumber("StorageType", 4), 2u);
    EXPECT_EQ(reg.GetErrorText(), "");
    const std::string text = ReadFile(SettingsFile());
    EXPECT_TRUE(KeptAsComment(text, "this is not a settings file")) << text;
    // KeptAsComment looks for a newline after the line, so the unterminated last line must have
    // gained one in the rewrite.
    EXPECT_TRUE(KeptAsComment(text, "\x01\x02")) << text;
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"Settings.conf"});
}

TEST_F(RegistryFileTest, KeyPathCannotLeaveTheSettingsFolder) {
    // In order: parent steps, an empty component, a single dot, slashes hidden inside a component,
    // a path with nothing below its first component, and an empty path.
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
        // The refused constructor leaves the object closed, so a later call reports that state and
        // no longer the reason.
        EXPECT_EQ(reg.GetErrorText(), kRegistryNotOpenText) << path;
    }
    EXPECT_TRUE(fs::is_empty(root / "config"));
    // The root must still hold just two entries; a file written one level above config would show
    // up as a third.
    EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 2);
}

TEST_F(RegistryFileTest, OtherKeyPathsNameTheirOwnFiles) {
    CLxRegistry reg(LxRootKey::CurrentUser, "Software\\Norvane\\Other", true);
    reg.WriteNumber("x", 1);
    EXPECT_TRUE(fs::is_regular_file(root / "config/Norvane/Other.conf"));
    // Both keys share the Norvane folder, yet writing one must not create the other's file.
    EXPECT_FALSE(fs::exists(SettingsFile()));
}

TEST_F(RegistryFileTest, UnreadableStoreGivesDefaultsAndIsNotReplaced) {
    CLxRegistry reg(LxRootKey::CurrentUser, kCirroliftSettingsKey, true);
    reg.WriteNumber("StorageType", 1);
    // A folder where the file should be: unreadable even for root.
    fs::remove(SettingsFile());
    fs::create_directory(SettingsFile());
    // The object was opened while the file was good, so this passes only if the read goes back to
    // the path instead of answering 1 from memory.
    EXPECT_EQ(reg.ReadNumber("StorageType", 6), 6u);
    EXPECT_EQ(reg.GetErrorText(), std::strerror(EISDIR));
    reg.WriteNumber("StorageType", 2);
    // A write has to fail as well. Replacing whatever is at the path would destroy something the
    // object could not read.
    EXPECT_EQ(reg.GetErrorText(), std::strerror(EISDIR));
    EXPECT_TRUE(fs::is_directory(SettingsFile()));

    CLxRegistry again(LxRootKey::CurrentUser, kCirroliftSettingsKey, true);
    EXPECT_EQ(again.GetErrorText(), std::strerror(EISDIR));
    EXPECT_EQ(again.ReadNumber("StorageType", 6), 6u);
    // With the store unreadable the constructor fails even with create set, so the read reports a
    // closed object and not EISDIR.
    EXPECT_EQ(again.GetErrorText(), kRegistryNotOpenText);
}

TEST_F(RegistryFileTest, PipeInPlaceOfTheStoreDoesNotHang) {
    CLxRegistry reg(LxRootKey::CurrentUser, kCirroliftSettingsKey, true);
    fs::remove(SettingsFile());
    // Opening a FIFO for reading normally blocks until a writer appears, and none does here. A
    // plain blocking open would hang the test.
    ASSERT_EQ(mkfifo(SettingsFile().c_str(), 0600), 0);
    EXPECT_EQ(reg.ReadNumber("StorageType", 6), 6u);
    EXPECT_EQ(reg.GetErrorText(), std::strerror(EINVAL));
    reg.WriteNumber("StorageType", 2);
    EXPECT_EQ(reg.GetErrorText(), std::strerror(EINVAL));
    EXPECT_TRUE(fs::is_fifo(SettingsFile()));
}

TEST_F(RegistryFileTest, TwoProcessesWritingAtOnceBothKeepTheirValues) {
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
                // Each value tells its writer and index: w2_5 holds 2005. If one process rewrote
                // the file from a stale copy, names of another would be gone at the end.
                reg.WriteNumber(name.c_str(), static_cast<uint32_t>(w * 1000 + i));
                // Collected after every write, since the next one replaces the error text.
                ok = ok && reg.GetErrorText().empty();
            }
            // Leaves the child at once, without returning into the test runner or running the exit
            // handlers inherited from the parent. The status is the child's only way to report a
            // failure.
            _exit(ok ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // The exit code means something only after a normal exit, so a child killed by a signal
        // fails here too.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    CLxRegistry reg(LxRootKey::CurrentUser, kCirroliftSettingsKey, false);
    for (int w = 0; w < kWriters; ++w) {
        for (int i = 0; i < kValues; ++i) {
            const std::string name = "w" + std::to_string(w) + "_" + std::to_string(i);
            // The default lies far above the largest value written, 2039, so a lost value cannot
            // pass unnoticed.
            EXPECT_EQ(reg.ReadNumber(name.c_str(), 0xFFFFFFFF), static_cast<uint32_t>(w * 1000 + i))
                << name;
        }
    }
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"Settings.conf"});
}

TEST_F(RegistryFileTest, DefaultsToDotConfigBelowHome) {
    // Without this variable the folder is looked up below HOME, which is the root of the temporary
    // home.
    unsetenv("XDG_CONFIG_HOME");
    CLxRegistry reg(LxRootKey::CurrentUser, kCirroliftSettingsKey, true);
    reg.WriteNumber("StorageType", 1);
    EXPECT_TRUE(fs::is_regular_file(root / ".config/Norvane/Cirrolift/Settings.conf"));
}

// Sets a file's (or a link's own) modification time an hour back.
void AgeByAnHour(const fs::path& path) {
    struct timespec times[2];
    // Leaves the access time as it is; tv_sec is ignored for this entry.
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = time(nullptr) - 3600;
    times[1].tv_nsec = 0;
    // The flag changes a symbolic link itself instead of its target. A failed assertion leaves
    // this function only, not the test that called it.
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

TEST_F(RegistryFileTest, TempFilesOfKilledWritersAreRemovedByALaterWriteAndNothingElse) {
    { CLxRegistry create(LxRootKey::CurrentUser, kCirroliftSettingsKey, true); }
    const auto temps = [&] {
        std::vector<std::string> names;
        for (const std::string& name : FolderEntries()) {
            // Matches by prefix and length only, so it would also count several of the look-alikes
            // made further down. It is used only before those exist.
            if (name.size() == std::string("Settings.conf.XXXXXX").size() &&
                name.rfind("Settings.conf.", 0) == 0) {
                names.push_back(name);
            }
        }
        return names;
    };
    // Writers of a large value, each killed once its temporary file is there: mid-write.
    const std::string big(4 << 20, 'v');
    // A kill can land just after the temporary file is gone again, so one attempt may leave
    // nothing. The loop stops at three leftovers or after 50 attempts.
    for (int attempt = 0; attempt < 50 && temps().size() < 3; ++attempt) {
        const size_t before = temps().size();
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            CLxRegistry reg(LxRootKey::CurrentUser, kCirroliftSettingsKey, true);
            // Never ends by itself; only the parent's SIGKILL stops this child.
            for (;;) {
                reg.WriteString("Big", big.c_str());
            }
        }
        // Keeps a writer whose temporary file never shows up from blocking the test for good.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (temps().size() == before && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        // SIGKILL cannot be caught, so the child has no chance to clean up. Waiting for it ensures
        // that the writer is gone before the files are counted again.
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    const std::vector<std::string> leftovers = temps();
    // With no leftovers the removal checks below would pass without testing anything.
    ASSERT_FALSE(leftovers.empty());
    for (const std::string& name : leftovers) {
        // A fresh file could belong to a writer still at work, so the leftovers must look old
        // before a later write may remove them.
        AgeByAnHour(SettingsFile().parent_path() / name);
    }

    // Look-alikes that are not our temp files, or could still be a live writer's.
    const fs::path folder = SettingsFile().parent_path();
    WriteFile(root / "outside", "target");
    // Each entry misses one condition for removal: young1 is too recent, bak too short, ABCDEFG
    // too long, AB_DEF has an underscore, Other.conf is another store's name, the X stands where
    // the dot belongs, and Link12 is a symbolic link.
    const struct {
        std::string name;
        bool aged;
        bool link;
    } kept[] = {{"Settings.conf.young1", false, false}, {"Settings.conf.bak", true, false},
                {"Settings.conf.ABCDEFG", true, false}, {"Settings.conf.AB_DEF", true, false},
                {"Other.conf.ABCDEF", true, false},     {"Settings.confXABCDEF", true, false},
                {"Settings.conf.Link12", true, true}};
    for (const auto& k : kept) {
        if (k.link) {
            fs::create_symlink(root / "outside", folder / k.name);
        } else {
            WriteFile(folder / k.name, "mine");
        }
        if (k.aged) {
            AgeByAnHour(folder / k.name);
        }
    }
    // Name and age fit a leftover, but it is a folder and has to stay.
    fs::create_directory(folder / "Settings.conf.Dir123");
    AgeByAnHour(folder / "Settings.conf.Dir123");

    CLxRegistry reg(LxRootKey::CurrentUser, kCirroliftSettingsKey, true);
    reg.WriteNumber("After", 1);
    EXPECT_EQ(reg.GetErrorText(), "");
    for (const std::string& name : leftovers) {
        EXPECT_FALSE(fs::exists(folder / name)) << name;
    }
    for (const auto& k : kept) {
        // Asks about the link itself; a plain exists would follow Link12 and answer for its
        // target.
        EXPECT_TRUE(fs::exists(fs::symlink_status(folder / k.name))) << k.name;
    }
    EXPECT_TRUE(fs::is_directory(folder / "Settings.conf.Dir123"));
    EXPECT_EQ(ReadFile(root / "outside"), "target");
    EXPECT_EQ(reg.ReadNumber("After", 0), 1u);
}

}  // namespace
