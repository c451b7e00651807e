/*
 * Pins down the values that the run record and the transfer settings promise to other code: stored
 * spellings, counts, sizes on disk, defaults and limits. Most tests walk a table of rows and name
 * the current row with SCOPED_TRACE, so a failure tells which case broke. The spelling tests go
 * both ways, from value to name and back, and then check that a refused name leaves the caller's
 * variable alone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testkit/TempFolder.h"
#include "upload/RunRecord.h"
#include "upload/TransferSettings.h"

namespace {

// Reports and the history store these spellings: changing one breaks every file written before.
TEST(RunRecordTest, OutcomesAndEndsKeepTheirSpellings) {
    // The two enums share words with different meanings: a file's NotStarted is "skipped" while a
    // run's is "not started", and "failed" is Failed for a file but SetupFailed for a run. Each
    // therefore needs its own reader.
    const struct {
        FileOutcome outcome;
        const char* name;
    } outcomes[] = {
        {FileOutcome::Sent, "sent"},
        {FileOutcome::Failed, "failed"},
        {FileOutcome::NotStarted, "skipped"},
        {FileOutcome::Uncertain, "uncertain"},
    };
    for (const auto& row : outcomes) {
        SCOPED_TRACE(row.name);
        EXPECT_STREQ(FileOutcomeName(row.outcome), row.name);
        // Starting from a fixed value means a reader that returns true without storing anything is
        // caught in every row but the "failed" one.
        FileOutcome read = FileOutcome::Failed;
        ASSERT_TRUE(FileOutcomeFromName(row.name, read));
        EXPECT_EQ(read, row.outcome);
    }

    const struct {
        RunEnd end;
        const char* name;
    } ends[] = {
        {RunEnd::NotStarted, "not started"}, {RunEnd::Completed, "completed"},
        {RunEnd::Cancelled, "cancelled"},    {RunEnd::StoppedAnswering, "stopped answering"},
        {RunEnd::SetupFailed, "failed"},
    };
    for (const auto& row : ends) {
        SCOPED_TRACE(row.name);
        EXPECT_STREQ(RunEndName(row.end), row.name);
        RunEnd read = RunEnd::Completed;
        ASSERT_TRUE(RunEndFromName(row.name, read));
        EXPECT_EQ(read, row.end);
    }
}

TEST(RunRecordTest, OtherSpellingsAreRefusedAndChangeNothing) {
    // Matching is exact: a capital letter or a trailing space is enough to refuse a name, and "not
    // started" is refused here because it belongs to RunEnd.
    for (const char* name : {"", "Sent", "not started", "skipped ", "not_sent", "ok"}) {
        SCOPED_TRACE(name);
        FileOutcome outcome = FileOutcome::Uncertain;
        EXPECT_FALSE(FileOutcomeFromName(name, outcome));
        EXPECT_EQ(outcome, FileOutcome::Uncertain);
    }
    // A format-1 report wrote a setup failure as "failed: CAUSE"; its reader splits that off.
    for (const char* name : {"", "Completed", "skipped", "failed: refused", "stopped"}) {
        SCOPED_TRACE(name);
        // None of the names above spells Cancelled, so a reader that stores some other value
        // before refusing is noticed.
        RunEnd end = RunEnd::Cancelled;
        EXPECT_FALSE(RunEndFromName(name, end));
        EXPECT_EQ(end, RunEnd::Cancelled);
    }
}

TEST(RunRecordTest, CountsAndAllSent) {
    RunRecord record;
    EXPECT_TRUE(record.AllSent()) << "an empty run has nothing left to send";
    // The fourth file keeps its default outcome, which is the one NotStarted counted below: 2
    // sent, 1 failed and 1 not started make 4.
    record.files.resize(4);
    record.files[0].outcome = FileOutcome::Sent;
    record.files[1].outcome = FileOutcome::Failed;
    record.files[2].outcome = FileOutcome::Sent;
    EXPECT_EQ(record.Count(FileOutcome::Sent), 2u);
    EXPECT_EQ(record.Count(FileOutcome::Failed), 1u);
    EXPECT_EQ(record.Count(FileOutcome::NotStarted), 1u);
    EXPECT_EQ(record.Count(FileOutcome::Uncertain), 0u);
    EXPECT_FALSE(record.AllSent());

    for (FileRecord& file : record.files) {
        file.outcome = FileOutcome::Sent;
    }
    EXPECT_TRUE(record.AllSent());
    // Every file is Sent at this point, so the unreadable entry alone turns AllSent to false.
    record.unreadable.push_back({"/data/locked", "Permission denied"});
    EXPECT_FALSE(record.AllSent()) << "a run that could not read a folder is not complete";
}

TEST(RunRecordTest, RecordsOfTakeTheSizeOnDiskOfRegularFilesOnly) {
    TempFolder folder;
    const std::string small = folder.WriteFile("small.dcm", "0123456789");
    const std::string empty = folder.WriteFile("empty.dcm", "");
    // The size is above 4,294,967,296, so a size cut to 32 bits anywhere on the way would show up
    // as 705,032,704.
    const std::string big = folder.WriteSparse("big.dcm", 5'000'000'000ull);
    const std::string link = folder.MakeLink("link.dcm", small);
    const std::string sub = folder.MakeDir("sub");
    const std::string missing = folder.Path("missing.dcm");

    // The link must report the 10 bytes of the file it leads to. The folder and the missing path
    // still get a record, but with no size.
    const struct {
        std::string path;
        bool known;
        uint64_t size;
    } rows[] = {
        {small, true, 10}, {empty, true, 0}, {big, true, 5'000'000'000ull},
        {link, true, 10},  {sub, false, 0},  {missing, false, 0},
        {small, true, 10},  // a path listed twice stays twice
    };
    std::vector<std::string> paths;
    for (const auto& row : rows) {
        paths.push_back(row.path);
    }
    const std::vector<FileRecord> records = RecordsOf(paths);
    // Stops the test on a mismatch, because the loop reads rows and records by the same index.
    ASSERT_EQ(records.size(), paths.size());
    for (size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(rows[i].path);
        EXPECT_EQ(records[i].path, rows[i].path);
        EXPECT_EQ(records[i].outcome, FileOutcome::NotStarted);
        EXPECT_EQ(records[i].tries, 0);
        // An unknown size is an unset optional, not 0, which keeps the empty file apart from the
        // missing one. The assertion also has to come before the dereference below.
        ASSERT_EQ(records[i].size.has_value(), rows[i].known);
        if (rows[i].known) {
            EXPECT_EQ(*records[i].size, rows[i].size);
        }
    }
}

TEST(TransferSettingsTest, FrontEndsDefaults) {
    const TransferSettings window = TransferSettings::ForWindow();
    EXPECT_EQ(window.parallel, 1);
    EXPECT_EQ(window.tries, 3);
    // The first try is not a retry, so 3 tries are 2 retries.
    EXPECT_EQ(window.Retries(), 2);
    EXPECT_EQ(window.giveUpAfter, 5);
    const TransferSettings terminal = TransferSettings::ForTerminal();
    EXPECT_EQ(terminal.parallel, 4);
    EXPECT_EQ(terminal.tries, 3);
    EXPECT_EQ(terminal.giveUpAfter, 5);
}

TEST(TransferSettingsTest, RetriesBecomeTriesWithinTheLimits) {
    // Retries are turned into tries by adding one and then held within 1 to 10: 50 ends as 10
    // tries, which reads back as 9 retries, and -3 ends as 1 try and 0 retries.
    const struct {
        const char* name;
        int retries;
        int tries;
    } rows[] = {
        {"none", 0, 1},      {"default", 2, 3}, {"highest", 9, 10}, {"above the limit", 50, 10},
        {"negative", -3, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TransferSettings settings = TransferSettings::ForTerminal();
        settings.SetRetries(row.retries);
        EXPECT_EQ(settings.tries, row.tries);
        EXPECT_EQ(settings.Retries(), row.tries - 1);
    }
}

TEST(TransferSettingsTest, ClampedHoldsEveryValueWithinItsLimits) {
    // Values stand in the order parallel, tries, giveUpAfter. The first two have an upper limit,
    // 64 and 10, while giveUpAfter keeps its 99 and is only raised from -1 to 0, a value of its
    // own that must survive.
    const struct {
        const char* name;
        TransferSettings given;
        TransferSettings expected;
    } rows[] = {
        {"within", {3, 4, 2}, {3, 4, 2}},
        {"too low", {0, 0, -1}, {1, 1, 0}},
        {"too high", {99, 99, 99}, {64, 10, 99}},
        {"never give up", {1, 1, 0}, {1, 1, 0}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const TransferSettings clamped = row.given.Clamped();
        EXPECT_EQ(clamped.parallel, row.expected.parallel);
        EXPECT_EQ(clamped.tries, row.expected.tries);
        EXPECT_EQ(clamped.giveUpAfter, row.expected.giveUpAfter);
    }
    // The setter applies the limits by itself, with no call to Clamped: 0 becomes 1 and 65 becomes
    // 64.
    TransferSettings settings;
    settings.SetParallel(0);
    EXPECT_EQ(settings.parallel, 1);
    settings.SetParallel(65);
    EXPECT_EQ(settings.parallel, 64);
}

}  // namespace
