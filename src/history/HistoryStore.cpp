/*
 * Keeps recorded runs and their files in two SQLite tables, turning records into bound parameters
 * and rows back into records. Opening must succeed first: it secures the file, checks its version,
 * sets the journal mode and creates the tables, and a failure at any step leaves the store closed.
 * A run is added together with its files, which are then updated by run id and position, and
 * closed by a last update of the run's row. The methods share one connection and take no lock, so
 * callers on several threads must serialise them.
 */
#include "history/HistoryStore.h"

#include <cstdio>

#include "history/HistoryDb.h"
#include "support/DataFolder.h"
#include "support/FileSystem.h"

namespace {

// Raised when the layout changes; a file from a newer program is left alone.
constexpr int kSchemaVersion = 1;

// Runs at every open, so each table is created only if absent. Tables and version number arrive in
// one transaction, so a file never carries the number without its tables. The number set here has
// to stay equal to kSchemaVersion.
constexpr const char* kSchema =
    "BEGIN IMMEDIATE;"
    "CREATE TABLE IF NOT EXISTS runs("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " started TEXT NOT NULL, ended TEXT NOT NULL DEFAULT '', last_at INTEGER NOT NULL,"
    " service_url TEXT NOT NULL, real_address TEXT NOT NULL DEFAULT '',"
    " account TEXT NOT NULL DEFAULT '', access_code TEXT NOT NULL DEFAULT '',"
    " expire_days INTEGER NOT NULL DEFAULT -1, run_end TEXT NOT NULL,"
    " setup_failure TEXT NOT NULL DEFAULT '');"
    "CREATE TABLE IF NOT EXISTS files("
    " run_id INTEGER NOT NULL REFERENCES runs(id) ON DELETE CASCADE,"
    " position INTEGER NOT NULL, path TEXT NOT NULL, size INTEGER,"
    " bytes_sent INTEGER NOT NULL DEFAULT 0, outcome TEXT NOT NULL,"
    " reason TEXT NOT NULL DEFAULT '', tries INTEGER NOT NULL DEFAULT 0,"
    " seconds REAL NOT NULL DEFAULT 0, PRIMARY KEY(run_id, position));"
    "PRAGMA user_version = 1;"
    "COMMIT;";

// Gives the time that pruning compares: the end if it parses, else the start, else the present. A
// run just added usually has an empty end, which fails to parse, so its start counts until EndRun
// stores a later time.
std::time_t LastActivity(const RunRecord& record) {
    std::time_t at = 0;
    if (ParseUtcIsoTime(record.ended, at) || ParseUtcIsoTime(record.started, at)) {
        return at;
    }
    return std::time(nullptr);
}

// The words the reader of a failure needs: what was being done, then SQLite's reason.
bool Fail(const char* what, const HistoryDb& db, std::string& error) {
    // The reason is whatever the connection reported last, so call this before running anything
    // else on it. The constant false lets callers write Run() || Fail(...).
    error = std::string(what) + ": " + db.LastError();
    return false;
}

// Shared by the INSERT and the UPDATE, which therefore number their parameters alike: 1 is the run
// id, 2 the position, and the caller binds both. Adding a column means changing both statements,
// this function and the reading side together.
void BindFile(HistoryStatement& statement, const FileRecord& file) {
    // From the third parameter on: path, size, bytes sent, outcome, reason, tries, seconds.
    statement.Bind(3, file.path);
    // An absent size is stored as NULL, which keeps it distinct from the 0 of an empty file;
    // FileFromRow makes the same distinction when reading.
    if (file.size) {
        statement.Bind(4, static_cast<std::int64_t>(*file.size));
    } else {
        statement.BindNull(4);
    }
    statement.Bind(5, static_cast<std::int64_t>(file.bytesSent))
        .Bind(6, std::string(FileOutcomeName(file.outcome)))
        .Bind(7, file.reason)
        .Bind(8, static_cast<std::int64_t>(file.tries))
        .Bind(9, file.seconds);
}

// Column numbers follow the order of kRunColumns and start at 0, unlike bound parameters, which
// start at 1. The files are left empty here for ReadFiles to fill.
HistoryEntry EntryFromRow(const HistoryStatement& row) {
    HistoryEntry entry;
    entry.id = row.Int(0);
    RunRecord& record = entry.record;
    record.started = row.Text(1);
    record.ended = row.Text(2);
    record.serviceUrl = row.Text(3);
    record.realAddress = row.Text(4);
    record.account = row.Text(5);
    record.accessCode = row.Text(6);
    record.expireDays = static_cast<int>(row.Int(7));
    // A name that is not recognised becomes NotStarted instead of failing, so one odd row does not
    // make the whole list unreadable.
    if (!RunEndFromName(row.Text(8), record.end)) {
        record.end = RunEnd::NotStarted;
    }
    record.setupFailure = row.Text(9);
    return entry;
}

// Column 0 is the run id, which ReadFiles uses itself to find the entry the file belongs to.
FileRecord FileFromRow(const HistoryStatement& row) {
    // Columns from the second on: path, size, bytes sent, outcome, reason, tries, seconds.
    FileRecord file;
    file.path = row.Text(1);
    if (!row.IsNull(2)) {
        file.size = static_cast<uint64_t>(row.Int(2));
    }
    file.bytesSent = static_cast<uint64_t>(row.Int(3));
    if (!FileOutcomeFromName(row.Text(4), file.outcome)) {
        file.outcome = FileOutcome::NotStarted;
    }
    file.reason = row.Text(5);
    file.tries = static_cast<int>(row.Int(6));
    file.seconds = row.Real(7);
    return file;
}

constexpr const char* kRunColumns =
    "SELECT id, started, ended, service_url, real_address, account, access_code, expire_days,"
    " run_end, setup_failure FROM runs";

// Matches on both halves of the primary key, so it changes one row at most. If no row matches,
// SQLite still reports success.
const char* const kUpdateFileSql =
    "UPDATE files SET path = ?3, size = ?4, bytes_sent = ?5, outcome = ?6, reason = ?7,"
    " tries = ?8, seconds = ?9 WHERE run_id = ?1 AND position = ?2";

}  // namespace

CHistoryStore::CHistoryStore() = default;
CHistoryStore::~CHistoryStore() = default;

bool CHistoryStore::IsOpen() const {
    return m_db != nullptr;
}

bool CHistoryStore::Open(const std::string& folder, std::string& error, int busyMilliseconds) {
    // Any earlier connection is closed first, so a failed reopening leaves the store closed and
    // not on the old file.
    m_db.reset();
    if (!MakePrivateFolder(folder, error)) {
        return false;
    }
    m_strPath = folder + kPathSeparator + kFileName;
    // Made here first, for its user alone: SQLite would make it with the umask's mode, and it
    // gives the -wal and -shm files it makes the database's own mode. So the files are narrowed
    // here only, before this connection takes any lock on them.
    if (!MakeOwnerOnlyFile(m_strPath, true, error) || !KeepPrivate(error)) {
        return false;
    }
    // Held locally until the file is open, so that IsOpen stays false if opening fails. It becomes
    // the member before the version check because the helpers below work through m_db.
    auto db = std::make_unique<HistoryDb>();
    if (!db->Open(m_strPath, busyMilliseconds, error)) {
        return false;
    }
    m_db = std::move(db);
    // Has to come before the switch to write-ahead logging, which itself writes to the file.
    if (!CheckVersion(error)) {
        m_db.reset();
        return false;
    }
    // Each change is its own transaction in the log, synced as it commits: a killed program or
    // a power cut keeps every code and outcome written before it.
    if (!m_db->UseWriteAheadLog(error) ||
        !m_db->ExecFixed("PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON;", error)) {
        error = "Cannot open the history " + m_strPath + ": " + error;
        m_db.reset();
        return false;
    }
    if (!MakeSchema(error)) {
        m_db.reset();
        return false;
    }
    return true;
}

// Companions left by an earlier program keep whatever mode they were given; narrow them too.
bool CHistoryStore::KeepPrivate(std::string& error) {
    return MakeOwnerOnlyFile(m_strPath + "-wal", false, error) &&
           MakeOwnerOnlyFile(m_strPath + "-shm", false, error);
}

// Read before anything is written: a file that is not a database, or one from a newer program,
// is left exactly as it was.
bool CHistoryStore::CheckVersion(std::string& error) {
    const std::string version = m_db->PragmaValue("PRAGMA user_version", error);
    if (version.empty()) {
        error = "Cannot read the history " + m_strPath + ": " + error;
        return false;
    }
    if (std::stoi(version) > kSchemaVersion) {
        error = "The history " + m_strPath + " was written by a newer version of the program";
        return false;
    }
    return true;
}

bool CHistoryStore::MakeSchema(std::string& error) {
    // A failing command stops the script with its transaction possibly still open, so it is rolled
    // back. The rollback has its own error string because it fails too when BEGIN was what failed,
    // and the first reason must survive.
    if (!m_db->ExecFixed(kSchema, error)) {
        std::string ignored;
        m_db->ExecFixed("ROLLBACK", ignored);
        error = "Cannot prepare the history " + m_strPath + ": " + error;
        return false;
    }
    return true;
}

bool CHistoryStore::AddRun(const RunRecord& record, std::int64_t& id, std::string& error) {
    if (!m_db) {
        error = "The history is not open";
        return false;
    }
    // Takes the write lock at the start, so waiting for another writer happens here and not
    // halfway through the inserts.
    if (!m_db->ExecFixed("BEGIN IMMEDIATE", error)) {
        return false;
    }
    HistoryStatement run(*m_db,
                         "INSERT INTO runs(started, ended, last_at, service_url, real_address,"
                         " account, access_code, expire_days, run_end, setup_failure)"
                         " VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)");
    run.Bind(1, record.started)
        .Bind(2, record.ended)
        .Bind(3, static_cast<std::int64_t>(LastActivity(record)))
        .Bind(4, record.serviceUrl)
        .Bind(5, record.realAddress)
        .Bind(6, record.account)
        .Bind(7, record.accessCode)
        .Bind(8, static_cast<std::int64_t>(record.expireDays))
        .Bind(9, std::string(RunEndName(record.end)))
        .Bind(10, record.setupFailure);
    bool ok = run.Run();
    // Read before the file rows go in, since each of those inserts changes the connection's last
    // id. The caller may use id only when the method returns true.
    id = m_db->LastInsertId();
    // The index in the record becomes the file's position, the key later updates use. The loop
    // stops at the first failure, and EndWrite then undoes the run's row as well.
    for (std::size_t i = 0; ok && i < record.files.size(); ++i) {
        HistoryStatement file(*m_db,
                              "INSERT INTO files(run_id, position, path, size, bytes_sent,"
                              " outcome, reason, tries, seconds)"
                              " VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
        file.Bind(1, id).Bind(2, static_cast<std::int64_t>(i));
        BindFile(file, record.files[i]);
        ok = file.Run();
    }
    return EndWrite(ok, "Cannot add the run to the history", error);
}

bool CHistoryStore::UpdateFile(std::int64_t id, std::size_t index, const FileRecord& file,
                               std::string& error) {
    if (!m_db) {
        error = "The history is not open";
        return false;
    }
    // With no BEGIN around it, this statement is its own transaction and is committed when it
    // finishes.
    HistoryStatement statement(*m_db, kUpdateFileSql);
    statement.Bind(1, id).Bind(2, static_cast<std::int64_t>(index));
    BindFile(statement, file);
    return statement.Run() || Fail("Cannot record the file in the history", *m_db, error);
}

bool CHistoryStore::UpdateFiles(std::int64_t id,
                                const std::vector<std::pair<std::size_t, FileRecord>>& files,
                                std::string& error) {
    if (!m_db) {
        error = "The history is not open";
        return false;
    }
    if (!m_db->ExecFixed("BEGIN IMMEDIATE", error)) {
        return false;
    }
    // All the files share one commit and thus one wait for the disk. If one update fails, none of
    // the batch is kept.
    bool ok = true;
    for (std::size_t i = 0; ok && i < files.size(); ++i) {
        HistoryStatement statement(*m_db, kUpdateFileSql);
        statement.Bind(1, id).Bind(2, static_cast<std::int64_t>(files[i].first));
        BindFile(statement, files[i].second);
        ok = statement.Run();
    }
    return EndWrite(ok, "Cannot record the files in the history", error);
}

// Ends a write begun with BEGIN IMMEDIATE: committed when every step went, else undone.
bool CHistoryStore::EndWrite(bool ok, const char* failure, std::string& error) {
    if (ok && m_db->ExecFixed("COMMIT", error)) {
        return true;
    }
    // The reason is taken before the rollback, which would replace it in the connection. This also
    // ends the transaction after a failed COMMIT, so the next BEGIN can work.
    Fail(failure, *m_db, error);
    std::string ignored;
    m_db->ExecFixed("ROLLBACK", ignored);
    return false;
}

bool CHistoryStore::EndRun(std::int64_t id, const RunRecord& record, std::string& error) {
    if (!m_db) {
        error = "The history is not open";
        return false;
    }
    // Writes only what can change by the end of a run. Start, service, account and access code
    // stay as AddRun stored them, and file rows are not touched even though the record carries
    // files.
    HistoryStatement statement(*m_db,
                               "UPDATE runs SET ended = ?2, last_at = ?3, run_end = ?4,"
                               " setup_failure = ?5, real_address = ?6 WHERE id = ?1");
    statement.Bind(1, id)
        .Bind(2, record.ended)
        .Bind(3, static_cast<std::int64_t>(LastActivity(record)))
        .Bind(4, std::string(RunEndName(record.end)))
        .Bind(5, record.setupFailure)
        .Bind(6, record.realAddress);
    return statement.Run() || Fail("Cannot record the run's end in the history", *m_db, error);
}

bool CHistoryStore::List(std::vector<HistoryEntry>& entries, std::string& error) {
    entries.clear();
    if (!m_db) {
        error = "The history is not open";
        return false;
    }
    // One read transaction, so that a writer between the two queries cannot split an entry.
    if (!m_db->ExecFixed("BEGIN", error)) {
        return false;
    }
    // Newest first, and ReadFiles relies on this descending order.
    HistoryStatement runs(*m_db, (std::string(kRunColumns) + " ORDER BY id DESC").c_str());
    while (runs.NextRow()) {
        entries.push_back(EntryFromRow(runs));
    }
    // NextRow returns false both at the end and on an error; Done tells them apart, so a list cut
    // short is not taken for a complete one.
    const bool ok = runs.Done() && ReadFiles(entries, error);
    std::string ignored;
    // Nothing was written, so this only closes the read transaction. It runs after a failure too,
    // because an open transaction would make the next BEGIN fail.
    m_db->ExecFixed("COMMIT", ignored);
    return ok || Fail("Cannot read the history", *m_db, error);
}

bool CHistoryStore::ReadFiles(std::vector<HistoryEntry>& entries, std::string& error) {
    HistoryStatement files(*m_db,
                           "SELECT run_id, path, size, bytes_sent, outcome, reason, tries,"
                           " seconds FROM files ORDER BY run_id DESC, position");
    // Both lists descend by run id, so one pass pairs them and the index never moves back. With
    // entries 7, 5, 3 and a file of run 5, it steps past 7, which has no files left, and stops at
    // 5. A row whose run is not listed is skipped.
    std::size_t at = 0;
    while (files.NextRow()) {
        const std::int64_t runId = files.Int(0);
        while (at < entries.size() && entries[at].id > runId) {
            ++at;
        }
        if (at < entries.size() && entries[at].id == runId) {
            entries[at].record.files.push_back(FileFromRow(files));
        }
    }
    if (!files.Done()) {
        error = m_db->LastError();
        return false;
    }
    return true;
}

// Reads the whole history and picks one entry from it; the caller's entry is assigned only when
// the id is found.
bool CHistoryStore::Find(std::int64_t id, HistoryEntry& entry, std::string& error) {
    std::vector<HistoryEntry> entries;
    if (!List(entries, error)) {
        return false;
    }
    for (HistoryEntry& candidate : entries) {
        if (candidate.id == id) {
            entry = std::move(candidate);
            return true;
        }
    }
    error = "no run " + std::to_string(id) + " in the history";
    return false;
}

bool CHistoryStore::Prune(int days, std::time_t now, std::string& error) {
    if (!m_db) {
        error = "The history is not open";
        return false;
    }
    HistoryStatement statement(*m_db, "DELETE FROM runs WHERE last_at < ?1");
    // The cutoff is in seconds: 30 days before 1700000000 is 1697408000, and a run last active
    // exactly then is kept. File rows go with their run through ON DELETE CASCADE, which works
    // only because Open turns foreign keys on.
    statement.Bind(1, static_cast<std::int64_t>(now) - static_cast<std::int64_t>(days) * 86400);
    return statement.Run() || Fail("Cannot delete old runs from the history", *m_db, error);
}

bool CHistoryStore::Clear(std::string& error) {
    if (!m_db) {
        error = "The history is not open";
        return false;
    }
    // The files go by the same cascade. AUTOINCREMENT keeps counting after the rows are gone, so
    // an old id is not given to a later run.
    HistoryStatement statement(*m_db, "DELETE FROM runs");
    return statement.Run() || Fail("Cannot clear the history", *m_db, error);
}

// Accepts only the form with a closing Z and leaves out untouched on failure, which lets
// LastActivity try one text after another.
bool ParseUtcIsoTime(const std::string& text, std::time_t& out) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    char zone = 0;
    int used = 0;
    // The count of 7 leaves out %n, which stores how many characters were read; comparing that
    // with the length rejects trailing text. Second 60 is let through for leap seconds and lands
    // on the next minute's first second.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c%n", &year, &month, &day, &hour,
                    &minute, &second, &zone, &used) != 7 ||
        zone != 'Z' || static_cast<std::size_t>(used) != text.size() || month < 1 || month > 12 ||
        day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) {
        return false;
    }
    // Days since the epoch from the civil date (Howard Hinnant's algorithm): no time zone or
    // locale is involved, as timegm would need on one system and _mkgmtime on another.
    const int y = year - (month <= 2 ? 1 : 0);
    // Eras are 400-year blocks. Subtracting 399 from a negative year makes the division round
    // down, so yoe stays within 0 to 399.
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    // Years are counted from March, which puts the leap day last, so month lengths follow one
    // formula. For the epoch day, y is 1969, era 4, yoe 369, doy 306 and doe 135080, and 584388 +
    // 135080 - 719468 gives 0.
    const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const long long days = static_cast<long long>(era) * 146097 + doe - 719468;
    out = static_cast<std::time_t>(days * 86400 + hour * 3600 + minute * 60 + second);
    return true;
}
