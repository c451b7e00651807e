#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "upload/RunRecord.h"

class HistoryDb;

// One run as the history keeps it. A run completed later from the history stays this one
// entry: the files sent then are marked in it, so one entry stands for one access code's study.
struct HistoryEntry {
    std::int64_t id = 0;
    RunRecord record;  // without the unreadable paths, which the history does not keep
};

// The history of runs: an SQLite file in a folder of the user's own. Every change is committed
// as it happens (write-ahead log, full sync), so a writer killed mid-run leaves everything it
// wrote before; two programs writing at once wait for each other's short locks and lose
// nothing. It holds vCD access codes and file names, never a password and never an account's
// code (that comes again with the login).
//
// Open it once per run; a method that fails says why in the system's or SQLite's words.
class CHistoryStore {
public:
    CHistoryStore();
    ~CHistoryStore();
    CHistoryStore(const CHistoryStore&) = delete;
    CHistoryStore& operator=(const CHistoryStore&) = delete;

    // The database's name within the folder.
    static constexpr const char* kFileName = "history.db";
    // How long a write waits for another program's lock before the history gives up.
    static constexpr int kBusyMilliseconds = 10000;

    // Opens the store in folder, making the folder (for its user alone) and the file when
    // missing. The file and its -wal and -shm companions are kept to the user (0600) whatever
    // the folder's mode. A write waits up to busyMilliseconds for another program's lock.
    bool Open(const std::string& folder, std::string& error,
              int busyMilliseconds = kBusyMilliseconds);
    bool IsOpen() const;

    // A new entry: the run as it stands (its code known) with all its files. Sets id.
    bool AddRun(const RunRecord& record, std::int64_t& id, std::string& error);
    // The file at index (0-based, in the entry's order) as it ended.
    bool UpdateFile(std::int64_t id, std::size_t index, const FileRecord& file, std::string& error);
    // Several files as they ended (index and record), in one commit: all or none.
    bool UpdateFiles(std::int64_t id, const std::vector<std::pair<std::size_t, FileRecord>>& files,
                     std::string& error);
    // The run's end: its end time, how it ended, the setup failure and the real address.
    bool EndRun(std::int64_t id, const RunRecord& record, std::string& error);

    // Every entry, newest first, with its files.
    bool List(std::vector<HistoryEntry>& entries, std::string& error);
    // One entry; false with "no run <id> in the history" when there is none.
    bool Find(std::int64_t id, HistoryEntry& entry, std::string& error);

    // Deletes the entries whose last activity (end, else start) is more than `days` days
    // before `now`.
    bool Prune(int days, std::time_t now, std::string& error);
    // Deletes every entry. Numbers are never given again, so an old number names nothing.
    bool Clear(std::string& error);

private:
    bool EndWrite(bool ok, const char* failure, std::string& error);
    bool CheckVersion(std::string& error);
    bool MakeSchema(std::string& error);
    bool KeepPrivate(std::string& error);
    bool ReadFiles(std::vector<HistoryEntry>& entries, std::string& error);

    std::string m_strPath;
    std::unique_ptr<HistoryDb> m_db;
};

// A record's time ("2026-12-15T13:36:10Z") as seconds since the epoch; false when it is not
// one.
bool ParseUtcIsoTime(const std::string& text, std::time_t& out);
