// What every CPrivateFile backend does, through its public interface only.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "SupportSandbox.h"
#include "support/PrivateFile.h"

namespace fs = std::filesystem;

namespace {

// Files made in a folder of their own, so that what is left in it can be counted.
class PrivateFileTest : public SupportSandbox {
protected:
    void SetUp() override {
        SupportSandbox::SetUp();
        dir = root / "files";
        fs::create_directory(dir);
    }
    fs::path dir;
};

std::string Contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void Put(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::size_t Entries(const fs::path& folder) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), {}));
}

// A report: the old file stays whole until the new one is complete and put in its place.
TEST_F(PrivateFileTest, WrittenThenCommittedReplacesTheOldFileInOneStep) {
    const fs::path target = dir / "report.json";
    Put(target, "old");
    {
        CPrivateFile file;
        ASSERT_TRUE(file.Create(target.u8string())) << file.GetErrorText();
        ASSERT_TRUE(file.Write("new "));
        ASSERT_TRUE(file.Write(std::string("bytes\0\n", 7)));
        EXPECT_EQ(Contents(target), "old");
        ASSERT_TRUE(file.Commit()) << file.GetErrorText();
    }
    EXPECT_EQ(Contents(target), std::string("new bytes\0\n", 11));
    EXPECT_EQ(Entries(dir), 1u);
}

// A log: in place from the start, written as the run goes.
TEST_F(PrivateFileTest, CommittedFirstThenWrittenGrowsInPlace) {
    const fs::path target = dir / "run.log";
    CPrivateFile file;
    ASSERT_TRUE(file.Create(target.u8string()));
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(Contents(target), "");
    ASSERT_TRUE(file.Write("line 1\n"));
    ASSERT_TRUE(file.Write("line 2\n"));
    EXPECT_EQ(Contents(target), "line 1\nline 2\n");
}

TEST_F(PrivateFileTest, AFileNeverCommittedLeavesNothingBehind) {
    {
        CPrivateFile file;
        ASSERT_TRUE(file.Create((dir / "cut.json").u8string()));
        ASSERT_TRUE(file.Write("half"));
    }
    EXPECT_EQ(Entries(dir), 0u);
}

TEST_F(PrivateFileTest, AFolderThatIsNotThereSaysWhy) {
    CPrivateFile file;
    EXPECT_FALSE(file.Create((dir / "missing" / "run.log").u8string()));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_NE(file.GetErrorText().find("missing"), std::string::npos) << file.GetErrorText();
}

}  // namespace
