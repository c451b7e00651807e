// The history store against real SQLite files in a private home: what it keeps, how long, the
// modes of its files, and what it does with files it cannot use.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "history/HistoryDb.h"
#include "history/HistoryStore.h"
#include "history/HistoryTestRecords.h"
#include "testkit/PrivateHome.h"
#include "testkit/TempFolder.h"

namespace fs = std::filesystem;

namespace {

unsigned ModeOf(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

class HistoryStoreTest : public TempEnvTest {
protected:
    std::string Folder() const { return (root / "data" / "cirrolift").string(); }
    std::string DbPath() const { return Folder() + "/" + CHistoryStore::kFileName; }

    void OpenStore(CHistoryStore& store) {
        std::string error;
        ASSERT_TRUE(store.Open(Folder(), error)) << error;
    }
};

TEST_F(HistoryStoreTest, KeepsARunAsItGoesAndListsNewestFirst) {
    CHistoryStore store;
    OpenStore(store);
    std::string error;
    std::int64_t first = 0, second = 0;
    RunRecord vcd = TestRun("CODE-ONE", {"/a/one.dcm", "/a/two.dcm"});
    ASSERT_TRUE(store.AddRun(vcd, first, error)) << error;
    RunRecord account = TestRun("", {"/b/three.dcm"});
    account.account = "doctor";
    ASSERT_TRUE(store.AddRun(account, second, error)) << error;

    FileRecord sent = vcd.files[0];
    sent.outcome = FileOutcome::Sent;
    sent.bytesSent = 1234;
    sent.tries = 2;
    sent.seconds = 0.5;
    ASSERT_TRUE(store.UpdateFile(first, 0, sent, error)) << error;
    FileRecord failed = vcd.files[1];
    failed.outcome = FileOutcome::Failed;
    failed.reason = "the service answered 500";
    ASSERT_TRUE(store.UpdateFile(first, 1, failed, error)) << error;
    vcd.ended = "2026-12-15T10:05:00Z";
    vcd.end = RunEnd::Completed;
    vcd.realAddress = "http://127.0.0.1:1/real/";
    ASSERT_TRUE(store.EndRun(first, vcd, error)) << error;

    std::vector<HistoryEntry> entries;
    ASSERT_TRUE(store.List(entries, error)) << error;
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].id, second);
    EXPECT_EQ(entries[0].record.account, "doctor");
    const RunRecord& kept = entries[1].record;
    EXPECT_EQ(entries[1].id, first);
    EXPECT_EQ(kept.accessCode, "CODE-ONE");
    EXPECT_EQ(kept.end, RunEnd::Completed);
    EXPECT_EQ(kept.ended, "2026-12-15T10:05:00Z");
    EXPECT_EQ(kept.realAddress, "http://127.0.0.1:1/real/");
    EXPECT_EQ(kept.expireDays, 7);
    ASSERT_EQ(kept.files.size(), 2u);
    EXPECT_EQ(kept.files[0].outcome, FileOutcome::Sent);
    EXPECT_EQ(kept.files[0].bytesSent, 1234u);
    EXPECT_EQ(kept.files[0].tries, 2);
    EXPECT_EQ(kept.files[0].size, std::optional<uint64_t>(100));
    EXPECT_EQ(kept.files[1].outcome, FileOutcome::Failed);
    EXPECT_EQ(kept.files[1].reason, "the service answered 500");
    EXPECT_EQ(kept.files[1].path, "/a/two.dcm");

    HistoryEntry found;
    ASSERT_TRUE(store.Find(first, found, error)) << error;
    EXPECT_EQ(found.record.accessCode, "CODE-ONE");
    EXPECT_FALSE(store.Find(second + 1, found, error));
    EXPECT_EQ(error, "no run " + std::to_string(second + 1) + " in the history");
}

TEST_F(HistoryStoreTest, TextsAreDataNotCommands) {
    CHistoryStore store;
    OpenStore(store);
    std::string error;
    std::int64_t id = 0;
    const std::string odd = "/x/it's'); DROP TABLE runs; --\n\xff.dcm";
    RunRecord record = TestRun("A'B", {odd});
    record.unreadable.push_back({"/gone", "no such folder"});
    ASSERT_TRUE(store.AddRun(record, id, error)) << error;
    HistoryEntry entry;
    ASSERT_TRUE(store.Find(id, entry, error)) << error;
    EXPECT_EQ(entry.record.accessCode, "A'B");
    ASSERT_EQ(entry.record.files.size(), 1u);
    EXPECT_EQ(entry.record.files[0].path, odd);
    EXPECT_EQ(entry.record.files[0].size, record.files[0].size);
    std::vector<HistoryEntry> entries;
    ASSERT_TRUE(store.List(entries, error)) << error;
    EXPECT_EQ(entries.size(), 1u);
}

struct RetentionCase {
    const char* name;
    int days;
    std::vector<const char*> lastActivity;  // each entry's end, or start when it never ended
    std::vector<bool> kept;
};

void PrintTo(const RetentionCase& c, std::ostream* out) {
    *out << c.name;
}

class HistoryRetentionTest : public HistoryStoreTest,
                             public ::testing::WithParamInterface<RetentionCase> {};

// "Now" is 2026-12-31T12:00:00Z.
TEST_P(HistoryRetentionTest, DeletesWhatIsOlderThanTheSetting) {
    const RetentionCase& c = GetParam();
    CHistoryStore store;
    OpenStore(store);
    std::string error;
    std::vector<std::int64_t> ids;
    for (const char* at : c.lastActivity) {
        RunRecord record = TestRun("CODE", {"/f.dcm"});
        record.started = "2026-01-01T00:00:00Z";
        record.ended = at;
        ids.push_back(0);
        ASSERT_TRUE(store.AddRun(record, ids.back(), error)) << error;
    }
    std::time_t now = 0;
    ASSERT_TRUE(ParseUtcIsoTime("2026-12-31T12:00:00Z", now));
    ASSERT_TRUE(store.Prune(c.days, now, error)) << error;
    for (size_t i = 0; i < ids.size(); ++i) {
        HistoryEntry entry;
        EXPECT_EQ(store.Find(ids[i], entry, error), c.kept[i]) << c.lastActivity[i];
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HistoryRetentionTest,
    ::testing::Values(
        RetentionCase{"thirty_days_by_default",
                      30,
                      {"2026-12-31T11:00:00Z", "2026-12-01T12:00:00Z", "2026-12-01T11:59:59Z",
                       "2025-06-01T00:00:00Z"},
                      {true, true, false, false}},
        RetentionCase{
            "one_day", 1, {"2026-12-30T12:00:01Z", "2026-12-30T11:00:00Z"}, {true, false}},
        RetentionCase{
            "a_year", 365, {"2026-01-01T00:00:00Z", "2025-12-31T00:00:00Z"}, {true, false}},
        // An entry that never ended is as old as its start.
        RetentionCase{"never_ended_counts_from_its_start", 30, {""}, {false}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HistoryStoreTest, ClearEmptiesItAndNumbersAreNotGivenAgain) {
    CHistoryStore store;
    OpenStore(store);
    std::string error;
    std::int64_t before = 0, after = 0;
    ASSERT_TRUE(store.AddRun(TestRun("OLD", {"/a.dcm"}), before, error)) << error;
    ASSERT_TRUE(store.Clear(error)) << error;
    std::vector<HistoryEntry> entries;
    ASSERT_TRUE(store.List(entries, error)) << error;
    EXPECT_TRUE(entries.empty());
    ASSERT_TRUE(store.AddRun(TestRun("NEW", {"/b.dcm"}), after, error)) << error;
    EXPECT_GT(after, before);
    // No orphaned file rows come back under a new entry.
    HistoryEntry entry;
    ASSERT_TRUE(store.Find(after, entry, error));
    ASSERT_EQ(entry.record.files.size(), 1u);
    EXPECT_EQ(entry.record.files[0].path, "/b.dcm");
}

// How the place looks before the store opens it, and what modes it must end with.
struct ModeCase {
    const char* name;
    std::function<void(const std::string& folder, const std::string& db)> prepare;
    mode_t umask;
    unsigned folderMode;
};

void PrintTo(const ModeCase& c, std::ostream* out) {
    *out << c.name;
}

class HistoryModeTest : public HistoryStoreTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(HistoryModeTest, FilesAreTheUsersAloneWhateverTheFolder) {
    const ModeCase& c = GetParam();
    c.prepare(Folder(), DbPath());
    const mode_t old = ::umask(c.umask);
    {
        CHistoryStore store;
        std::string error;
        const bool opened = store.Open(Folder(), error);
        std::int64_t id = 0;
        const bool added = opened && store.AddRun(TestRun("C", {"/a.dcm"}), id, error);
        ::umask(old);
        ASSERT_TRUE(added) << error;
        EXPECT_EQ(ModeOf(Folder()), c.folderMode);
        EXPECT_EQ(ModeOf(DbPath()), 0600u);
        // Both companions exist while the connection is open.
        EXPECT_EQ(ModeOf(DbPath() + "-wal"), 0600u);
        EXPECT_EQ(ModeOf(DbPath() + "-shm"), 0600u);
    }
}

void Nothing(const std::string&, const std::string&) {}

void OpenFolder(const std::string& folder, const std::string&) {
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms(0755));
}

// An earlier program left everything readable by all, the companions included.
void LooseFiles(const std::string& folder, const std::string& db) {
    {
        CHistoryStore store;
        std::string error;
        ASSERT_TRUE(store.Open(folder, error)) << error;
    }
    fs::permissions(folder, fs::perms(0755));
    WriteFile(db + "-wal", "");
    WriteFile(db + "-shm", "");
    for (const std::string& path : {db, db + "-wal", db + "-shm"}) {
        fs::permissions(path, fs::perms(0666));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HistoryModeTest,
                         ::testing::Values(ModeCase{"new_home", Nothing, 022, 0700},
                                           ModeCase{"umask_open_to_all", Nothing, 0, 0700},
                                           ModeCase{"folder_open_to_all", OpenFolder, 022, 0755},
                                           ModeCase{"files_left_open_to_all", LooseFiles, 0, 0755}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HistoryStoreTest, ALinkInPlaceOfTheDatabaseIsNotFollowed) {
    TempFolder elsewhere;
    const std::string target = elsewhere.WriteFile("target", "someone else's");
    fs::permissions(target, fs::perms(0644));
    fs::create_directories(Folder());
    fs::create_symlink(target, DbPath());
    CHistoryStore store;
    std::string error;
    EXPECT_FALSE(store.Open(Folder(), error));
    EXPECT_NE(error.find(DbPath()), std::string::npos) << error;
    EXPECT_EQ(ReadFile(target), "someone else's");
    EXPECT_EQ(ModeOf(target), 0644u);
}

// Files the store cannot use: it says why and leaves them as they are, since they may still
// hold the only copy of a code.
struct UnusableCase {
    const char* name;
    std::function<void(const std::string& db)> spoil;
    const char* errorHas;
};

void PrintTo(const UnusableCase& c, std::ostream* out) {
    *out << c.name;
}

class HistoryUnusableTest : public HistoryStoreTest,
                            public ::testing::WithParamInterface<UnusableCase> {};

TEST_P(HistoryUnusableTest, RefusesAndKeepsTheFile) {
    const UnusableCase& c = GetParam();
    fs::create_directories(Folder());
    c.spoil(DbPath());
    const std::string before = ReadFile(DbPath());
    CHistoryStore store;
    std::string error;
    EXPECT_FALSE(store.Open(Folder(), error));
    EXPECT_NE(error.find(c.errorHas), std::string::npos) << error;
    EXPECT_FALSE(store.IsOpen());
    std::int64_t id = 0;
    EXPECT_FALSE(store.AddRun(TestRun("C", {"/a.dcm"}), id, error));
    EXPECT_EQ(ReadFile(DbPath()), before);
}

void Garbage(const std::string& db) {
    WriteFile(db, std::string(4096, 'x'));
}

void FromANewerProgram(const std::string& db) {
    HistoryDb raw;
    std::string error;
    ASSERT_TRUE(raw.Open(db, 1000, error)) << error;
    ASSERT_TRUE(raw.ExecFixed("PRAGMA user_version = 99", error)) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HistoryUnusableTest,
    ::testing::Values(UnusableCase{"not_a_database", Garbage, "not a database"},
                      UnusableCase{"newer_layout", FromANewerProgram, "newer version"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HistoryStoreTest, AStoreLockedTooLongFailsInsteadOfWaitingForEver) {
    CHistoryStore store;
    std::string error;
    ASSERT_TRUE(store.Open(Folder(), error, 50)) << error;
    HistoryDb other;
    ASSERT_TRUE(other.Open(DbPath(), 0, error)) << error;
    ASSERT_TRUE(other.ExecFixed("BEGIN EXCLUSIVE", error)) << error;
    std::int64_t id = 0;
    EXPECT_FALSE(store.AddRun(TestRun("C", {"/a.dcm"}), id, error));
    EXPECT_NE(error.find("locked"), std::string::npos) << error;
    ASSERT_TRUE(other.ExecFixed("COMMIT", error)) << error;
    EXPECT_TRUE(store.AddRun(TestRun("C", {"/a.dcm"}), id, error)) << error;
}

}  // namespace
