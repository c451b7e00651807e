// The reporter that records runs in the history, driven as the worker drives it: what lands in
// the store at each step, and that the front end's own reporter hears everything unchanged.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "history/HistoryReporter.h"
#include "history/HistoryStore.h"
#include "history/HistoryTestRecords.h"
#include "testkit/PrivateHome.h"
#include "testkit/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// The front end's reporter: what reached it, in order.
class HeardReporter : public UploadReporter {
public:
    // One line for each call, in order of arrival, so a test can compare the whole sequence at
    // once.
    std::vector<std::string> heard;

    // Only the name is kept; the two numbers are not checked by these tests.
    void SendUploadMessage(UploadMessage message, uint32_t, uint32_t) override {
        heard.push_back(UploadMessageName(message));
    }
    void OnRunStarted(const RunRecord& record) override {
        heard.push_back("started " + record.accessCode);
    }
    void OnRunAccessCode(const std::string& code) override { heard.push_back("code " + code); }
    void OnRunFileEnded(uint32_t index, const FileRecord& file) override {
        heard.push_back("file " + std::to_string(index) + " " + FileOutcomeName(file.outcome));
    }
    void OnRunEnded(const RunRecord& record) override {
        heard.push_back(std::string("ended ") + RunEndName(record.end));
    }
};

// Gives a copy of one of the run's files as it looks after a single try. The run itself stays
// unchanged, so a test that ends the run with final outcomes must put these copies into it.
FileRecord Ended(const RunRecord& run, size_t index, FileOutcome outcome) {
    FileRecord file = run.files[index];
    file.outcome = outcome;
    file.tries = 1;
    return file;
}

// Drives a reporter over a store in a folder of the test's own and reads the result back through a
// separate store, so the checks see what was written and not what the reporter remembers.
class HistoryReporterTest : public TempEnvTest {
protected:
    // Only named here, not created: some tests check that the reporter never makes it.
    std::string Folder() const { return (root / "history").string(); }

    // Opens a new store on each call, also while the reporter under test is still alive, so it
    // sees only what has been committed by then.
    std::vector<HistoryEntry> Entries() {
        CHistoryStore store;
        std::string error;
        std::vector<HistoryEntry> entries;
        EXPECT_TRUE(store.Open(Folder(), error)) << error;
        EXPECT_TRUE(store.List(entries, error)) << error;
        return entries;
    }

    // The reporter is built directly in the caller's variable, without a copy. Its failure
    // callback writes into this fixture, and each test declares inner first so that it outlives
    // the reporter.
    HistoryReporter Make(HeardReporter& inner, bool enabled = true) {
        HistorySettings settings;
        settings.enabled = enabled;
        return HistoryReporter(
            inner, settings, [this](const std::string& text) { failures.push_back(text); },
            Folder());
    }

    // The texts the reporter passed to its failure callback; empty means it had nothing to
    // complain about.
    std::vector<std::string> failures;
};

TEST_F(HistoryReporterTest, KeepsTheCodeAtOnceAndEachFileAsItEnds) {
    HeardReporter inner;
    HistoryReporter reporter = Make(inner);
    // The run starts without a code, which arrives later through OnRunAccessCode. That is why the
    // first line heard below is "started " with nothing after it.
    RunRecord run = TestRun("", {"/a.dcm", "/b.dcm"});
    reporter.OnRunStarted(run);
    reporter.SendUploadMessage(UploadMessage::DEVEDAZIDID_UWM_SETUP_UPLOAD_MSG, 2, 0);
    // Nothing is worth keeping before the code: not even the folder is made.
    EXPECT_FALSE(fs::exists(Folder()));

    reporter.OnRunAccessCode("Q777");
    EXPECT_TRUE(reporter.CodeSaved());
    // Read without a Flush: the code must be in the store by the time OnRunAccessCode returns.
    std::vector<HistoryEntry> entries = Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].record.accessCode, "Q777");
    EXPECT_EQ(entries[0].id, reporter.EntryId());

    reporter.OnRunFileEnded(0, Ended(run, 0, FileOutcome::Sent));
    // A file's end may still be waiting to be written when its call returns, so Flush comes before
    // the store is read.
    reporter.Flush();
    EXPECT_EQ(Entries()[0].record.files[0].outcome, FileOutcome::Sent);
    // Not flushed this time: the end of the run has to bring this outcome to the store as well.
    reporter.OnRunFileEnded(1, Ended(run, 1, FileOutcome::Failed));
    run.accessCode = "Q777";
    run.end = RunEnd::Completed;
    run.ended = "2026-12-15T10:01:00Z";
    // Both copies are made before the assignment replaces the list they are taken from.
    run.files = {Ended(run, 0, FileOutcome::Sent), Ended(run, 1, FileOutcome::Failed)};
    reporter.OnRunEnded(run);
    reporter.SendUploadMessage(UploadMessage::DEVEDAZIDID_UWM_PROCESS_TERMINATED_UPLOAD_MSG, 2, 1);

    entries = Entries();
    // Still one entry: the end of the run updates the entry made for the code and adds no second
    // one.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].record.end, RunEnd::Completed);
    EXPECT_EQ(entries[0].record.ended, "2026-12-15T10:01:00Z");
    EXPECT_EQ(entries[0].record.files[1].outcome, FileOutcome::Failed);
    EXPECT_TRUE(failures.empty());
    EXPECT_EQ(inner.heard,
              (std::vector<std::string>{"started ", "DEVEDAZIDID_UWM_SETUP_UPLOAD_MSG", "code Q777",
                                        "file 0 sent", "file 1 failed", "ended completed",
                                        "DEVEDAZIDID_UWM_PROCESS_TERMINATED_UPLOAD_MSG"}));
}

TEST_F(HistoryReporterTest, FilesEndingFasterThanTheDiskTakesThemAreAllKept) {
    std::vector<std::string> paths;
    for (int i = 0; i < 300; ++i) {
        paths.push_back("/study/IM" + std::to_string(i) + ".dcm");
    }
    const RunRecord run = TestRun("", paths);
    HeardReporter inner;
    {
        // No Flush and no OnRunEnded in this block, so the reporter's destruction alone must write
        // out whatever still waits. With 300 files ending in a tight loop, a lost one shows in the
        // count below.
        HistoryReporter reporter = Make(inner);
        reporter.OnRunStarted(run);
        reporter.OnRunAccessCode("Q300");
        for (std::size_t i = 0; i < paths.size(); ++i) {
            reporter.OnRunFileEnded(static_cast<uint32_t>(i), Ended(run, i, FileOutcome::Sent));
        }
        // Gone without the run's end, as when the front end fails in the middle of a run.
    }
    const std::vector<HistoryEntry> entries = Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].record.Count(FileOutcome::Sent), paths.size());
    EXPECT_TRUE(failures.empty());
}

TEST_F(HistoryReporterTest, AnAccountRunIsKeptWithoutItsCode) {
    HeardReporter inner;
    HistoryReporter reporter = Make(inner);
    // Here the code is in the record from the start and is also announced later, so both ways into
    // the store are covered.
    RunRecord run = TestRun("ACCOUNT-CODE", {"/a.dcm"});
    run.account = "doctor";
    reporter.OnRunStarted(run);
    reporter.OnRunAccessCode("ACCOUNT-CODE");
    run.end = RunEnd::Cancelled;
    reporter.OnRunEnded(run);
    // An entry exists, yet no code was saved with it, and the reporter must tell the two apart.
    EXPECT_FALSE(reporter.CodeSaved());
    const std::vector<HistoryEntry> entries = Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].record.account, "doctor");
    EXPECT_EQ(entries[0].record.accessCode, "");
    EXPECT_EQ(entries[0].record.end, RunEnd::Cancelled);
    // Nowhere in the file either.
    EXPECT_EQ(ReadFile(Folder() + "/history.db").find("ACCOUNT-CODE"), std::string::npos);
    // SQLite in write-ahead-log mode puts new pages into this file before they reach the database,
    // so a code could be here while the database itself shows none.
    EXPECT_EQ(ReadFile(Folder() + "/history.db-wal").find("ACCOUNT-CODE"), std::string::npos);
}

TEST_F(HistoryReporterTest, ARunWithoutACodeOrWithRecordingOffLeavesNothing) {
    // Two ways to leave nothing: recording is on but the run fails before any code comes, or a
    // code comes while recording is off.
    for (const bool enabled : {true, false}) {
        HeardReporter inner;
        HistoryReporter reporter = Make(inner, enabled);
        RunRecord run = TestRun("", {"/a.dcm"});
        reporter.OnRunStarted(run);
        if (!enabled) {
            reporter.OnRunAccessCode("Q1");
        }
        run.end = RunEnd::SetupFailed;
        run.setupFailure = "connection refused";
        reporter.OnRunEnded(run);
        EXPECT_FALSE(fs::exists(Folder())) << enabled;
        EXPECT_FALSE(reporter.CodeSaved());
        EXPECT_TRUE(failures.empty());
        // The inner reporter hears the end in both cases, even with recording off. SetupFailed
        // goes by the name "failed".
        EXPECT_EQ(inner.heard.back(), "ended failed");
    }
}

TEST_F(HistoryReporterTest, AnUnusableStoreIsToldOnceAndTheRunGoesOn) {
    // 2048 times 'x' lacks the header of an SQLite database, so the store cannot be used.
    WriteFile(Folder() + "/history.db", std::string(2048, 'x'));
    HeardReporter inner;
    HistoryReporter reporter = Make(inner);
    RunRecord run = TestRun("", {"/a.dcm", "/b.dcm"});
    reporter.OnRunStarted(run);
    reporter.OnRunAccessCode("Q9");
    reporter.OnRunFileEnded(0, Ended(run, 0, FileOutcome::Sent));
    reporter.OnRunFileEnded(1, Ended(run, 1, FileOutcome::Sent));
    run.end = RunEnd::Completed;
    reporter.OnRunEnded(run);
    // The code, two files and the end all come after the store proved unusable, yet only one
    // failure is told.
    ASSERT_EQ(failures.size(), 1u);
    // rfind with position 0 can match only at the start, so this checks the prefix and leaves the
    // reason after it open.
    EXPECT_EQ(failures[0].rfind("The history could not be written: ", 0), 0u) << failures[0];
    EXPECT_FALSE(reporter.CodeSaved());
    EXPECT_EQ(inner.heard, (std::vector<std::string>{"started ", "code Q9", "file 0 sent",
                                                     "file 1 sent", "ended completed"}));
    // The foreign file must stay byte for byte as it was, neither repaired nor replaced.
    EXPECT_EQ(ReadFile(Folder() + "/history.db"), std::string(2048, 'x'));
}

TEST_F(HistoryReporterTest, CompletingARunMarksItsOwnEntry) {
    std::int64_t id = 0;
    RunRecord first = TestRun("Q5", {"/a.dcm", "/b.dcm", "/c.dcm"});
    // The earlier run sent only /a.dcm, which leaves the files at 1 and 2 to complete. The store
    // is closed again before the reporter comes in.
    first.files[0].outcome = FileOutcome::Sent;
    {
        CHistoryStore store;
        std::string error;
        ASSERT_TRUE(store.Open(Folder(), error)) << error;
        ASSERT_TRUE(store.AddRun(first, id, error)) << error;
    }
    HeardReporter inner;
    HistoryReporter reporter = Make(inner);
    // Called before the run starts. The list maps the new run's positions to those in the old
    // entry: new file 0, /b.dcm, is old file 1, and new file 1, /c.dcm, is old file 2.
    reporter.Complete(id, {1, 2});
    RunRecord again = TestRun("Q5", {"/b.dcm", "/c.dcm"});
    reporter.OnRunStarted(again);
    reporter.OnRunAccessCode("Q5");
    EXPECT_TRUE(reporter.CodeSaved());
    // The files end in reverse order, so the outcomes must be placed by index and not by arrival.
    reporter.OnRunFileEnded(1, Ended(again, 1, FileOutcome::Sent));
    reporter.OnRunFileEnded(0, Ended(again, 0, FileOutcome::Sent));
    again.end = RunEnd::Completed;
    again.ended = "2026-12-16T09:00:00Z";
    reporter.OnRunEnded(again);

    const std::vector<HistoryEntry> entries = Entries();
    ASSERT_EQ(entries.size(), 1u);
    const RunRecord& kept = entries[0].record;
    EXPECT_EQ(kept.started, first.started);
    EXPECT_EQ(kept.ended, "2026-12-16T09:00:00Z");
    // One file from the first run and two from this one. Without the mapping, new index 0 would
    // mark /a.dcm again and the count would stop at 2.
    EXPECT_EQ(kept.Count(FileOutcome::Sent), 3u);
    EXPECT_EQ(kept.files[2].path, "/c.dcm");
}

}  // namespace
