/*
 * Runs the file system helpers against real files and folders made under the sandbox's root. The
 * fixture turns relative UTF-8 names into full paths, creating the file or folder where asked, and
 * the tests hand those paths to the code under test. Covered are reading at offsets, moving
 * handles, listing and opening within a folder, folder identity, and resolving or tidying paths.
 * Expected error texts come from SystemTexts, so that the tests don't spell out the wording of
 * each platform.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "SupportSandbox.h"
#include "support/FileSystem.h"

namespace {

namespace fs = std::filesystem;

class FileSystemTest : public SupportSandbox {
protected:
    std::string Write(const std::string& relative, const std::string& bytes) {
        const fs::path path = root / fs::u8path(relative);
        fs::create_directories(path.parent_path());
        // The stream is a temporary and closes at the end of this statement, so the bytes are in
        // the file before its path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return Utf8(path);
    }
    std::string MakeFolder(const std::string& relative) {
        const fs::path path = root / fs::u8path(relative);
        fs::create_directories(path);
        return Utf8(path);
    }
    std::string PathOf(const std::string& relative) const {
        return Utf8(root / fs::u8path(relative));
    }
    static std::string Utf8(const fs::path& path) { return path.u8string(); }
};

// Reads from the start to the end in pieces, using the number of bytes gathered so far as the next
// offset. 5000 bytes in pieces of 333 take 15 full reads, one of 5 bytes and a last one that
// returns 0. A negative result is recorded as a test failure and ends the loop too. The piece size
// must not be zero, or nothing would be read.
std::string ReadAll(CReadFile& file, std::size_t piece) {
    std::string bytes;
    std::string buffer(piece, '\0');
    for (;;) {
        const long long got = file.ReadAt(&buffer[0], buffer.size(), bytes.size());
        if (got <= 0) {
            EXPECT_EQ(got, 0) << file.GetErrorText();
            return bytes;
        }
        bytes.append(buffer, 0, static_cast<std::size_t>(got));
    }
}

TEST_F(FileSystemTest, ReadsAtAnyOffsetAndMeasures) {
    std::string content;
    for (int i = 0; i < 5000; ++i) {
        content += static_cast<char>('a' + i % 26);
    }
    CReadFile file(Write("data.bin", content));
    ASSERT_TRUE(file.IsOpen()) << file.GetErrorText();
    // Starts as a value the test does not expect, so that the check below passes only if Measure
    // really wrote the kind.
    FileKind kind = FileKind::Other;
    std::uint64_t size = 0;
    ASSERT_TRUE(file.Measure(kind, size)) << file.GetErrorText();
    EXPECT_EQ(kind, FileKind::Regular);
    EXPECT_EQ(size, content.size());

    char four[4];
    // Only two of the four bytes asked for lie before the end at 5000; the read returns that count
    // and does not fail.
    EXPECT_EQ(file.ReadAt(four, sizeof four, 4998), 2) << "a short read at the end";
    EXPECT_EQ(std::string(four, 2), content.substr(4998));
    EXPECT_EQ(file.ReadAt(four, sizeof four, 5000), 0);
    EXPECT_EQ(file.ReadAt(four, sizeof four, 1u << 20), 0) << "far past the end";
    EXPECT_EQ(file.ReadAt(four, sizeof four, 27), 4);
    // The content repeats the alphabet, so offset 27 is 27 % 26 = 1, the letter b.
    EXPECT_EQ(std::string(four, 4), "bcde");
    // Reads at an offset leave no position behind: a whole read after them starts at 0.
    EXPECT_EQ(ReadAll(file, 333), content);
}

TEST_F(FileSystemTest, NamesInUtf8AndEmptyFiles) {
    // The literal is split before the "e" because a hex escape takes in every hex digit that
    // follows; "\x9Fe" would be read as one escape that is too large for a char.
    const std::string name =
        "Gr\xC3\xB6\xC3\x9F"
        "e \xE6\x96\x87.dcm";
    CReadFile file(Write("names/" + name, "xyz"));
    ASSERT_TRUE(file.IsOpen()) << file.GetErrorText();
    EXPECT_EQ(ReadAll(file, 2), "xyz");
    EXPECT_TRUE(IsRegularFile(PathOf("names/" + name)));
    std::uint64_t measured = 0;
    EXPECT_TRUE(RegularFileSize(PathOf("names/" + name), measured));
    EXPECT_EQ(measured, 3u);
    EXPECT_EQ(FolderNames(PathOf("names")), std::vector<std::string>{name});

    CReadFile empty(Write("empty", ""));
    FileKind kind = FileKind::Other;
    // Starts at 1 so that a size of 0 can only come from Measure.
    std::uint64_t size = 1;
    ASSERT_TRUE(empty.Measure(kind, size));
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(ReadAll(empty, 8), "");
}

// What a command line's source is: a folder by what it is, a name by its last part.
TEST_F(FileSystemTest, FoldersAndLastPartsOfPaths) {
    // Split before the "d" for the same reason: d is a hex digit and would be drawn into the
    // escape.
    const std::string accented =
        "m\xC3\xA9"
        "dias \xE5\xBD\xB1\xE5\x83\x8F";
    MakeFolder(accented);
    Write("study/IM1.dcm", "x");
    const struct {
        const char* what;
        std::string path;
        bool folder;
    } folders[] = {
        {"a folder", PathOf("study"), true},
        {"a folder named outside any one code page", PathOf(accented), true},
        {"a file", PathOf("study/IM1.dcm"), false},
        {"nothing", PathOf("missing"), false},
        {"no path", "", false},
    };
    for (const auto& c : folders) {
        EXPECT_EQ(IsFolder(c.path), c.folder) << c.what;
    }

    // The accented name must come back byte for byte, so splitting must not cut into a multi-byte
    // character.
    EXPECT_EQ(LastPathPart(PathOf(accented)), accented);
    EXPECT_EQ(LastPathPart("cd/DICOMDIR"), "DICOMDIR");
    EXPECT_EQ(LastPathPart("DICOMDIR"), "DICOMDIR");
    // A path that ends in a separator has an empty last part, not the name of the folder before
    // it.
    EXPECT_EQ(LastPathPart("cd/"), "");
#ifdef _WIN32
    EXPECT_EQ(LastPathPart("E:\\cd\\DICOMDIR"), "DICOMDIR");
#else
    // Outside Windows a backslash is an ordinary character in a name, so the whole text is one
    // part.
    EXPECT_EQ(LastPathPart("E:\\cd\\DICOMDIR"), "E:\\cd\\DICOMDIR");
#endif
}

TEST_F(FileSystemTest, MovedFileKeepsItsHandleAndClosesOnce) {
    CReadFile first(Write("a", "abc"));
    CReadFile second(std::move(first));
    // The handle has passed to the second object. If the source still counted as open, both would
    // close the same handle.
    EXPECT_FALSE(first.IsOpen());
    ASSERT_TRUE(second.IsOpen());
    CReadFile third;
    third = std::move(second);
    EXPECT_EQ(ReadAll(third, 8), "abc");
    third.Close();
    EXPECT_FALSE(third.IsOpen());
}

TEST_F(FileSystemTest, WhatIsNotARegularFile) {
    MakeFolder("folder");
    CReadFile missing(PathOf("missing"));
    EXPECT_FALSE(missing.IsOpen());
    EXPECT_EQ(missing.GetErrorText(), SystemTexts::NoSuchFile());

    CReadFile folder(PathOf("folder"));
    // Opening a folder succeeds here; callers have to ask Measure for the kind before they treat
    // the handle as a file.
    ASSERT_TRUE(folder.IsOpen()) << folder.GetErrorText();
    FileKind kind = FileKind::Other;
    std::uint64_t size = 0;
    ASSERT_TRUE(folder.Measure(kind, size));
    EXPECT_EQ(kind, FileKind::Folder);

    // The empty path belongs with the folder and the missing name: each is answered with false.
    for (const std::string& path : {PathOf("folder"), PathOf("missing"), std::string()}) {
        EXPECT_FALSE(IsRegularFile(path)) << path;
        EXPECT_FALSE(RegularFileSize(path, size)) << path;
    }
    EXPECT_TRUE(PathExists(PathOf("folder")));
    EXPECT_FALSE(PathExists(PathOf("missing")));
}

TEST_F(FileSystemTest, OpenFolderListsClassifiesAndOpensWithin) {
    Write("top/b.dcm", "bee");
    Write("top/A.dcm", "a");
    MakeFolder("top/sub");
    COpenFolder folder(PathOf("top"));
    ASSERT_TRUE(folder.IsOpen()) << folder.GetErrorText();
    std::vector<FolderEntry> entries = folder.ReadEntries();
    // A folder lists its entries in no fixed order. Sorting by bytes puts "A.dcm" before "b.dcm",
    // because capitals come before small letters, and the rows below rely on that.
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    // Stops the test on a wrong count, since the loop below indexes the three expected rows by the
    // number of entries.
    ASSERT_EQ(entries.size(), 3u);
    const struct {
        const char* name;
        bool isFolder;
    } expected[] = {{"A.dcm", false}, {"b.dcm", false}, {"sub", true}};
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].name, expected[i].name);
        EXPECT_EQ(entries[i].isFolder, expected[i].isFolder) << entries[i].name;
        EXPECT_EQ(entries[i].error, "") << entries[i].name;
    }
    // Reading to the end must not use the folder up: a second call has to find all three entries
    // again.
    EXPECT_EQ(folder.ReadEntries().size(), 3u) << "a second listing starts again";

    // The name is given relative to the open folder, without the folder's path.
    CReadFile within = folder.OpenFile("b.dcm");
    EXPECT_EQ(ReadAll(within, 2), "bee");
    CReadFile missing = folder.OpenFile("c.dcm");
    EXPECT_FALSE(missing.IsOpen());
    EXPECT_EQ(missing.GetErrorText(), SystemTexts::NoSuchFile());
}

TEST_F(FileSystemTest, FolderIdentityFollowsTheFolderNotThePath) {
    MakeFolder("one/inner");
    MakeFolder("two");
    const COpenFolder one(PathOf("one"));
    // The same folder as the first, reached by another spelling, so an identity built from the
    // path text would differ here.
    const COpenFolder oneAgain(PathOf("one/inner/.."));
    const COpenFolder two(PathOf("two"));
    ASSERT_TRUE(one.IsOpen() && oneAgain.IsOpen() && two.IsOpen());
    EXPECT_EQ(one.Identity(), oneAgain.Identity());
    EXPECT_FALSE(one.Identity() == two.Identity());
}

TEST_F(FileSystemTest, FolderThatCannotBeOpened) {
    const struct {
        const char* label;
        std::string path;
        std::string error;
    } cases[] = {
        {"missing", PathOf("missing"), SystemTexts::NoSuchFile()},
        {"a file", Write("file", "x"), SystemTexts::NotAFolder()},
    };
    for (const auto& c : cases) {
        COpenFolder folder(c.path);
        EXPECT_FALSE(folder.IsOpen()) << c.label;
        EXPECT_EQ(folder.GetErrorText(), c.error) << c.label;
        // A folder that failed to open can still be asked: it lists nothing and hands out files
        // that are not open.
        EXPECT_TRUE(folder.ReadEntries().empty()) << c.label;
        EXPECT_FALSE(folder.OpenFile("x").IsOpen()) << c.label;
    }
}

TEST_F(FileSystemTest, ResolvedPathNamesTheSameFileAsTheSystemDoes) {
    Write("real/file", "x");
    MakeFolder("real/inner");
    const std::string resolved = ResolvedPath(PathOf("real/inner/../file"));
    // Failure gives an empty text, and two failures would compare equal below, so the result is
    // first shown to be real.
    ASSERT_FALSE(resolved.empty());
    EXPECT_EQ(resolved, ResolvedPath(PathOf("real/file")));
    // The prefix is resolved too, because the sandbox itself may lie behind a link and its plain
    // path would then not match.
    EXPECT_EQ(resolved.substr(0, ResolvedPath(PathOf("real")).size()),
              ResolvedPath(PathOf("real")));
    EXPECT_EQ(ResolvedPath(PathOf("real/nothing")), "");
}

TEST_F(FileSystemTest, AbsolutePathIsTidyAndKeepsAbsolutePathsAsTheyAre) {
    // The expected values are built on this tidied form of the root, so the rows differ only in
    // what follows it: doubled and trailing separators, "." and "..".
    const std::string top = AbsolutePath(Utf8(root));
    EXPECT_EQ(AbsolutePath(top), top);
    const std::string sep(1, kPathSeparator);
    const struct {
        std::string given;
        std::string expected;
    } cases[] = {
        {top + sep + "a" + sep + sep + "b" + sep, top + sep + "a" + sep + "b"},
        {top + sep + "a" + sep + "." + sep + "b", top + sep + "a" + sep + "b"},
        {top + sep + "a" + sep + ".." + sep + "b", top + sep + "b"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AbsolutePath(c.given), c.expected) << c.given;
    }
    EXPECT_TRUE(IsPathSeparator(kPathSeparator));
    EXPECT_TRUE(IsPathSeparator('/'));
}

}  // namespace
