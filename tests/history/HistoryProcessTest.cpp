// The history store shared by programs: one killed while it writes, two writing at once,
// programs opening a new store at the same moment, and the locks that show others a store is in
// use.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "history/HistoryStore.h"
#include "history/HistoryTestRecords.h"
#include "support/DataFolder.h"
#include "testkit/PrivateHome.h"
#include "testkit/SelfChild.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRunsEach = 25;
constexpr int kFilesEach = 4;
// New stores that programs open together, one after the other.
constexpr int kFreshStores = 40;
constexpr int kOpeners = 2;

FileRecord SentFile(const std::string& path) {
    FileRecord file;
    file.path = path;
    file.size = 100;
    file.bytesSent = 100;
    file.outcome = FileOutcome::Sent;
    file.tries = 1;
    return file;
}

// argument: the folder where the parent and the child signal each other.
const bool kKilledWriter = RegisterChildRole("history-killed", [](const std::string& argument) {
    CHistoryStore store;
    std::string error;
    std::int64_t id = 0;
    RunRecord record = TestRun("KEPT-CODE", {"/s/1.dcm", "/s/2.dcm"});
    if (!store.Open(UserDataFolder(), error) || !store.AddRun(record, id, error) ||
        !store.UpdateFile(id, 0, SentFile("/s/1.dcm"), error)) {
        return 1;
    }
    SignalFile(fs::path(argument) / "written");
    // Killed here, mid-run: the second file never ends and the run never ends.
    WaitForFile(fs::path(argument) / "never");
    return 0;
});

// argument: "<folder>|<name>": writes kRunsEach runs with all their files once told to start.
const bool kWriter = RegisterChildRole("history-writer", [](const std::string& argument) {
    const size_t bar = argument.find('|');
    const fs::path folder = argument.substr(0, bar);
    const std::string name = argument.substr(bar + 1);
    CHistoryStore store;
    std::string error;
    if (!store.Open(UserDataFolder(), error)) {
        return 1;
    }
    SignalFile(folder / ("ready-" + name));
    if (!WaitForFile(folder / "go")) {
        return 1;
    }
    for (int run = 0; run < kRunsEach; ++run) {
        std::vector<std::string> paths;
        for (int i = 0; i < kFilesEach; ++i) {
            paths.push_back("/" + name + "/" + std::to_string(run) + "/" + std::to_string(i));
        }
        std::int64_t id = 0;
        if (!store.AddRun(TestRun(name + "-" + std::to_string(run), paths), id, error)) {
            return 2;
        }
        for (int i = 0; i < kFilesEach; ++i) {
            if (!store.UpdateFile(id, static_cast<size_t>(i), SentFile(paths[i]), error)) {
                return 3;
            }
        }
    }
    return 0;
});

// argument: "<folder>|<index>": opens each new store below the folder at the moment the other
// openers open it too, and goes on to the next whatever happened, so that a failure stops
// nobody. Every failure is told.
const bool kOpener = RegisterChildRole("history-opener", [](const std::string& argument) {
    const size_t bar = argument.find('|');
    const fs::path folder = argument.substr(0, bar);
    const int index = std::stoi(argument.substr(bar + 1));
    bool allOpened = true;
    for (int i = 0; i < kFreshStores; ++i) {
        const std::string name = std::to_string(i);
        if (!MeetAt(folder / "lines" / name, index, kOpeners)) {
            return 1;
        }
        CHistoryStore store;
        std::string error;
        if (!store.Open((folder / "stores" / name).string(), error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            allOpened = false;
        }
    }
    return allOpened ? 0 : 2;
});

// SQLite's locks that tell another program a store in write-ahead-log mode is in use, as its unix
// build takes them: a shared lock on byte 128 of the -shm index, after the eight locks of the log
// (a program that finds it free takes the index for stale and rebuilds it), and one on the 510
// bytes of the database from 0x40000002 while the file is open.
struct InUseLock {
    const char* suffix;
    off_t start;
    off_t length;
};
constexpr InUseLock kInUseLocks[] = {{"-shm", 128, 1}, {"", 0x40000002, 510}};

// argument: the database's path. Succeeds when another program holds each lock above; a
// program's own locks never stand in its way, so only another one can tell.
const bool kLockProbe = RegisterChildRole("history-lock-probe", [](const std::string& db) {
    bool allHeld = true;
    for (const InUseLock& lock : kInUseLocks) {
        const std::string path = db + lock.suffix;
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct flock wanted {};
        wanted.l_type = F_WRLCK;
        wanted.l_whence = SEEK_SET;
        wanted.l_start = lock.start;
        wanted.l_len = lock.length;
        if (fd == -1 || ::fcntl(fd, F_GETLK, &wanted) != 0 || wanted.l_type == F_UNLCK) {
            std::fprintf(stderr, "Nobody holds %s from byte %lld\n", path.c_str(),
                         static_cast<long long>(lock.start));
            allHeld = false;
        }
        if (fd != -1) {
            ::close(fd);
        }
    }
    return allHeld ? 0 : 1;
});

class HistoryProcessTest : public TempEnvTest {};

TEST_F(HistoryProcessTest, AKilledWriterLeavesTheCodeAndTheFilesThatWent) {
    {
        SelfChild child("history-killed", root.string());
        ASSERT_TRUE(WaitForFile(root / "written"));
        child.Kill();
        EXPECT_EQ(child.Wait(), -1);
    }
    CHistoryStore store;
    std::string error;
    ASSERT_TRUE(store.Open(UserDataFolder(), error)) << error;
    std::vector<HistoryEntry> entries;
    ASSERT_TRUE(store.List(entries, error)) << error;
    ASSERT_EQ(entries.size(), 1u);
    const RunRecord& run = entries[0].record;
    EXPECT_EQ(run.accessCode, "KEPT-CODE");
    EXPECT_EQ(run.end, RunEnd::NotStarted);
    ASSERT_EQ(run.files.size(), 2u);
    EXPECT_EQ(run.files[0].outcome, FileOutcome::Sent);
    EXPECT_EQ(run.files[1].outcome, FileOutcome::NotStarted);
}

TEST_F(HistoryProcessTest, TwoProgramsWritingAtOnceLoseNothing) {
    SelfChild first("history-writer", root.string() + "|first");
    SelfChild second("history-writer", root.string() + "|second");
    ASSERT_TRUE(WaitForFile(root / "ready-first"));
    ASSERT_TRUE(WaitForFile(root / "ready-second"));
    SignalFile(root / "go");
    EXPECT_EQ(first.Wait(), 0);
    EXPECT_EQ(second.Wait(), 0);

    CHistoryStore store;
    std::string error;
    ASSERT_TRUE(store.Open(UserDataFolder(), error)) << error;
    std::vector<HistoryEntry> entries;
    ASSERT_TRUE(store.List(entries, error)) << error;
    EXPECT_EQ(entries.size(), static_cast<size_t>(2 * kRunsEach));
    for (const HistoryEntry& entry : entries) {
        ASSERT_EQ(entry.record.files.size(), static_cast<size_t>(kFilesEach))
            << entry.record.accessCode;
        EXPECT_EQ(entry.record.Count(FileOutcome::Sent), static_cast<uint32_t>(kFilesEach))
            << entry.record.accessCode;
    }
}

// The first program to use a new store makes it a write-ahead log; another one opening it at that
// moment waits for that as for any write, and is not turned away.
TEST_F(HistoryProcessTest, ProgramsOpeningANewStoreTogetherAllOpenIt) {
    std::vector<std::unique_ptr<SelfChild>> openers;
    for (int i = 0; i < kOpeners; ++i) {
        openers.push_back(
            std::make_unique<SelfChild>("history-opener", root.string() + "|" + std::to_string(i)));
    }
    for (auto& opener : openers) {
        EXPECT_EQ(opener->Wait(), 0);
    }
}

struct InUseCase {
    const char* name;
    bool secondStore;
};

void PrintTo(const InUseCase& c, std::ostream* out) {
    *out << c.name;
}

class HistoryInUseTest : public HistoryProcessTest,
                         public ::testing::WithParamInterface<InUseCase> {};

// While a program has the store open, another one sees it in use, so that it never rebuilds the
// index under it; also once the same program has opened and closed a second store on the same
// files, as the History dialog does while the window keeps the last run's store.
TEST_P(HistoryInUseTest, AnOpenStoreShowsOtherProgramsItIsInUse) {
    CHistoryStore store;
    std::string error;
    ASSERT_TRUE(store.Open(UserDataFolder(), error)) << error;
    if (GetParam().secondStore) {
        CHistoryStore second;
        ASSERT_TRUE(second.Open(UserDataFolder(), error)) << error;
    }
    SelfChild probe("history-lock-probe", UserDataFolder() + "/" + CHistoryStore::kFileName);
    EXPECT_EQ(probe.Wait(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, HistoryInUseTest,
                         ::testing::Values(InUseCase{"one_store", false},
                                           InUseCase{"after_a_second_store", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
