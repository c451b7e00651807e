// `cirrolift-service list` beside a running service, over a data folder with uploads.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "TextTable.h"
#include "support/TextRules.h"
#include "testkit/ChildProcess.h"
#include "testkit/ServiceProcess.h"
#include "testkit/ServiceRequests.h"

namespace {

// The whitespace-separated words of the line that starts with `first`.
std::vector<std::string> WordsOfLine(const std::string& text, const std::string& first) {
    std::vector<std::string> words;
    // The newline in front ties the match to the start of a line, so the same text further along a
    // row does not count. The very first line of the text has no newline before it and is
    // therefore not found.
    const size_t start = text.find("\n" + first);
    if (start == std::string::npos) {
        return words;
    }
    // On a last line without a newline, find gives npos; the length is then huge and substr cuts
    // it to what is left of the text.
    std::istringstream line(text.substr(start + 1, text.find('\n', start + 1) - start - 1));
    for (std::string word; line >> word;) {
        words.push_back(word);
    }
    return words;
}

class ListCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes gtest skip the test body, so no test goes on with a
        // service that did not start or without a code.
        ASSERT_TRUE(service.Running()) << service.Error();
        code = NewVcdCode(service.Port());
        ASSERT_FALSE(code.empty());
        ASSERT_EQ(Upload(service.Port(), code, "plain.dcm", std::string(1000, 'p')).status, 200);
        ASSERT_EQ(Upload(service.Port(), code, kHostileName, std::string(234, 'h')).status, 200);
        empty = NewVcdCode(service.Port());
    }

    ProgramRun List(const std::vector<std::string>& args) const {
        // The data folder is the running service's own, so the list shows what SetUp has just
        // uploaded. The caller's arguments go after the word list.
        std::vector<std::string> argv = {ServiceProcess::BinaryPath(), "--data", service.DataDir(),
                                         "list"};
        argv.insert(argv.end(), args.begin(), args.end());
        return RunProgram(argv);
    }

    // Clears the screen, sets the title and rings, if printed raw.
    static constexpr const char* kHostileName = "\x1b[2J\x1b]0;owned\x07name\xff.dcm";
    ServiceProcess service;
    std::string code;
    std::string empty;
};

TEST_F(ListCommandTest, TheTableListsEachCodeWithItsFilesCountAndSize) {
    const ProgramRun run = List({});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out.rfind("ACCESS CODE", 0), 0u) << run.out;
    const std::vector<std::string> row = WordsOfLine(run.out, code);
    // Stops on a short row, because begin() + 5 in the next check would run past its end.
    ASSERT_GE(row.size(), 5u) << run.out;
    // 1234 is the sum of the two uploads, 1000 + 234. Words after the fifth are left out of the
    // comparison.
    EXPECT_EQ(std::vector<std::string>(row.begin(), row.begin() + 5),
              (std::vector<std::string>{code, "(vCD)", "2", "1234", "0"}));
    const std::vector<std::string> none = WordsOfLine(run.out, empty);
    ASSERT_GE(none.size(), 3u) << "a code without files is listed too: " << run.out;
    EXPECT_EQ(none[2], "0");
}

TEST_F(ListCommandTest, OneCodesFilesAreListedWithTheirNamesEscaped) {
    const ProgramRun run = List({code});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> plain = WordsOfLine(run.out, "plain.dcm");
    ASSERT_GE(plain.size(), 2u) << run.out;
    EXPECT_EQ(plain[1], "1000");
    // This check relies on the escaping helper for its expected text. The two after it do not:
    // they search the output for the raw escape and bell bytes themselves.
    EXPECT_NE(run.out.find(EscapeControlChars(kHostileName)), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << "a raw escape reached the terminal";
    EXPECT_EQ(run.out.find('\x07'), std::string::npos);
}

TEST_F(ListCommandTest, JsonCarriesTheSameForScripts) {
    const ProgramRun all = List({"--json"});
    ASSERT_EQ(all.exitCode, 0) << all.err;
    const auto codes = nlohmann::json::parse(all.out).at("codes");
    bool found = false;
    for (const auto& c : codes) {
        // The service holds a second code and the order of the codes is not fixed here, so the
        // entry is searched for. Without found, a missing entry would pass unnoticed.
        if (c.at("code") == code) {
            found = true;
            EXPECT_EQ(c.at("files"), 2);
            EXPECT_EQ(c.at("bytes"), 1234);
            EXPECT_TRUE(c.at("account").is_null());
        }
    }
    EXPECT_TRUE(found) << all.out;

    const ProgramRun one = List({code, "--json"});
    ASSERT_EQ(one.exitCode, 0) << one.err;
    const auto files = nlohmann::json::parse(one.out).at("files");
    // Must hold before the entries are indexed. They are expected in the order of the uploads,
    // plain.dcm first.
    ASSERT_EQ(files.size(), 2u) << one.out;
    EXPECT_EQ(files[0].at("name"), "plain.dcm");
    EXPECT_EQ(files[1].at("size"), 234);
    // Not UTF-8: the one byte that is not is replaced, the rest kept.
    EXPECT_EQ(files[1].at("name"), "\x1b[2J\x1b]0;owned\x07name\xef\xbf\xbd.dcm");
}

TEST_F(ListCommandTest, AnUnknownCodeIsAnErrorThatEchoesItEscaped) {
    // The argument carries a real escape byte, while the error must show it as the four characters
    // \x1b. Standard output stays empty, so a script reading it gets no half answer.
    const ProgramRun run = List({"Q\x1b[2J"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.out.empty());
    EXPECT_NE(run.err.find("no access code Q\\x1b[2J"), std::string::npos) << run.err;
}

TEST(TextTableTest, EscapesCellsAndAlignsColumns) {
    TextTable table({"A", "LONGER"});
    table.Add({"wide cell", "x"});
    table.Add({"\x1b[31m", "M\xc3\xbcller"});
    // The first column is as wide as its longest cell, the 9 characters of "wide cell", plus two
    // blanks. The escape sequence is measured after escaping, as 8 characters, so three blanks
    // follow it. The last column gets no padding.
    EXPECT_EQ(table.Text(), "A          LONGER\nwide cell  x\n\\x1b[31m   M\xc3\xbcller\n");
}

}  // namespace
