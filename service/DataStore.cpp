#include "DataStore.h"

#include "Secrets.h"

namespace {

// With WAL, synchronous = NORMAL still keeps every committed row across a crash or restart of
// the service; only a power cut can lose the last commits. The default (FULL) syncs the log on
// every insert, a large share of each small upload's time, and buys nothing more: the stored files
// themselves are not synced either, so a power cut can lose an answered upload in any case.
const char* const kSchema = R"sql(
PRAGMA journal_mode = WAL;
PRAGMA synchronous = NORMAL;
PRAGMA foreign_keys = ON;
CREATE TABLE IF NOT EXISTS accounts (
    name TEXT PRIMARY KEY,
    password_hash TEXT NOT NULL,
    created TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE TABLE IF NOT EXISTS access_codes (
    code TEXT PRIMARY KEY,
    account TEXT UNIQUE REFERENCES accounts(name),
    created TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE TABLE IF NOT EXISTS uploads (
    id INTEGER PRIMARY KEY,
    code TEXT NOT NULL REFERENCES access_codes(code),
    client_filename TEXT NOT NULL,
    content_type TEXT NOT NULL,
    stored_name TEXT NOT NULL UNIQUE,
    size INTEGER NOT NULL,
    received TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE TABLE IF NOT EXISTS registrations (
    id INTEGER PRIMARY KEY,
    code TEXT NOT NULL REFERENCES access_codes(code),
    file TEXT NOT NULL,
    expire_days TEXT NOT NULL,
    study_uid TEXT NOT NULL,
    series_uid TEXT NOT NULL,
    series_no TEXT NOT NULL,
    patient_id TEXT NOT NULL,
    received TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE INDEX IF NOT EXISTS uploads_by_code ON uploads(code);
CREATE INDEX IF NOT EXISTS registrations_by_code ON registrations(code);
)sql";

// Only "1" to "99" count as days; "-1" (no expiry) and anything else a client sends are no
// request. The index of the days asked holds only these rows, and SQLite uses it only for a query
// whose WHERE names them alike, so index and query share this text; unqualified to fit both (in
// the query the name is the innermost table's, `d`).
const std::string kValidDays = "(expire_days GLOB '[1-9]' OR expire_days GLOB '[1-9][0-9]')";
const std::string kDaysAsked = "CAST(expire_days AS INTEGER)";

// Every upload and registration asks for its code's expiry. With these the first registration and
// the most days asked are each one step down an index, rather than a pass over all of the code's
// registrations, which made a long run slow down as its files accumulated. Made at every open, so
// a data folder from before them gets them, filled from the rows already there.
const std::string kExpiryIndexes =
    "CREATE INDEX IF NOT EXISTS registrations_first_by_code ON registrations(code, received);"
    "CREATE INDEX IF NOT EXISTS registrations_days_by_code ON registrations(code, " +
    kDaysAsked + ") WHERE " + kValidDays + ";";

// A vCD code's expiry, for the code row `c`: the first registration's time plus the most valid
// days asked for. NULL when no day was asked, or for an account's code.
const std::string kExpiryOfCode =
    "(CASE WHEN c.account IS NULL THEN"
    " (SELECT datetime(MIN(r.received), '+' || ("
    "   SELECT MAX(" +
    kDaysAsked + ") FROM registrations d WHERE d.code = c.code AND " + kValidDays +
    ") || ' days')"
    "  FROM registrations r WHERE r.code = c.code)"
    " END)";

const std::string kCodeSummariesSql =
    "SELECT c.code, COALESCE(c.account, ''), c.created,"
    " (SELECT COUNT(*) FROM uploads u WHERE u.code = c.code),"
    " (SELECT COALESCE(SUM(u.size), 0) FROM uploads u WHERE u.code = c.code),"
    " (SELECT COUNT(*) FROM registrations r WHERE r.code = c.code), " +
    kExpiryOfCode + " FROM access_codes c ORDER BY c.created, c.code";
const std::string kExpiryOfSql =
    "SELECT " + kExpiryOfCode + " FROM access_codes c WHERE c.code = ?1";
const std::string kExpiredCodesSql =
    "SELECT code FROM (SELECT c.code, " + kExpiryOfCode +
    " AS expires FROM access_codes c WHERE EXISTS (SELECT 1 FROM uploads u WHERE u.code = c.code))"
    " WHERE expires <= ?1 ORDER BY code";

const int kCodeDigits = 12;
const int kCodeAttempts = 16;

}  // namespace

std::string NewAccessCode() {
    return "Q" + RandomDigits(kCodeDigits);
}

bool DataStore::Open(const std::string& databasePath, std::string& error) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_db.Open(databasePath, error) && m_db.ExecFixed(kSchema, error) &&
           m_db.ExecFixed(kExpiryIndexes.c_str(), error);
}

AddAccountResult DataStore::AddAccount(const std::string& name, const std::string& passwordHash) {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::string error;
    if (!m_db.ExecFixed("BEGIN IMMEDIATE", error)) {
        return AddAccountResult::Failed;
    }
    Statement insert(m_db, "INSERT INTO accounts (name, password_hash) VALUES (?1, ?2)");
    insert.Bind(1, name).Bind(2, passwordHash);
    bool added = insert.Run();
    bool exists = !added && insert.ConstraintFailed();
    if (!added || !InsertNewCode(name)) {
        m_db.ExecFixed("ROLLBACK", error);
        return exists ? AddAccountResult::Exists : AddAccountResult::Failed;
    }
    return m_db.ExecFixed("COMMIT", error) ? AddAccountResult::Added : AddAccountResult::Failed;
}

std::string DataStore::PasswordHash(const std::string& name) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Statement query(m_db, "SELECT password_hash FROM accounts WHERE name = ?1");
    query.Bind(1, name);
    return query.NextRow() ? query.Text(0) : std::string();
}

std::optional<std::string> DataStore::AccountAccessCode(const std::string& name) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Statement query(m_db, "SELECT code FROM access_codes WHERE account = ?1");
    query.Bind(1, name);
    if (!query.NextRow()) {
        return std::nullopt;
    }
    return query.Text(0);
}

std::optional<std::string> DataStore::CreateVcdCode() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return InsertNewCode(std::string());
}

std::optional<std::string> DataStore::InsertNewCode(const std::string& account) {
    for (int attempt = 0; attempt < kCodeAttempts; ++attempt) {
        std::string code = NewAccessCode();
        Statement insert(m_db, "INSERT INTO access_codes (code, account) VALUES (?1, ?2)");
        insert.Bind(1, code);
        if (account.empty()) {
            insert.BindNull(2);
        } else {
            insert.Bind(2, account);
        }
        if (insert.Run()) {
            return code;
        }
        if (!insert.ConstraintFailed()) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

bool DataStore::CodeExists(const std::string& code) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Statement query(m_db, "SELECT 1 FROM access_codes WHERE code = ?1");
    query.Bind(1, code);
    return query.NextRow();
}

bool DataStore::AddUpload(const std::string& code, const StoredUpload& upload) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Statement insert(m_db,
                     "INSERT INTO uploads (code, client_filename, content_type, stored_name, size)"
                     " VALUES (?1, ?2, ?3, ?4, ?5)");
    insert.Bind(1, code)
        .Bind(2, upload.clientFilename)
        .Bind(3, upload.contentType)
        .Bind(4, upload.storedName)
        .Bind(5, upload.size);
    return insert.Run();
}

bool DataStore::AddRegistration(const std::string& code, const Registration& registration) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Statement insert(m_db,
                     "INSERT INTO registrations (code, file, expire_days, study_uid, series_uid,"
                     " series_no, patient_id, received) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7,"
                     " COALESCE(NULLIF(?8, ''), datetime('now')))");
    insert.Bind(1, code)
        .Bind(2, registration.file)
        .Bind(3, registration.expireDays)
        .Bind(4, registration.studyUid)
        .Bind(5, registration.seriesUid)
        .Bind(6, registration.seriesNo)
        .Bind(7, registration.patientId)
        .Bind(8, registration.received);
    return insert.Run();
}

std::vector<StoredUpload> DataStore::Uploads(const std::string& code) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Statement query(m_db,
                    "SELECT client_filename, content_type, stored_name, size, received"
                    " FROM uploads WHERE code = ?1 ORDER BY id");
    query.Bind(1, code);
    std::vector<StoredUpload> uploads;
    while (query.NextRow()) {
        uploads.push_back(
            {query.Text(0), query.Text(1), query.Text(2), query.Int(3), query.Text(4)});
    }
    return uploads;
}

std::vector<Registration> DataStore::Registrations(const std::string& code) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Statement query(m_db,
                    "SELECT file, expire_days, study_uid, series_uid, series_no, patient_id,"
                    " received FROM registrations WHERE code = ?1 ORDER BY id");
    query.Bind(1, code);
    std::vector<Registration> registrations;
    while (query.NextRow()) {
        registrations.push_back({query.Text(0), query.Text(1), query.Text(2), query.Text(3),
                                 query.Text(4), query.Text(5), query.Text(6)});
    }
    return registrations;
}

std::vector<CodeSummary> DataStore::CodeSummaries() {
    std::lock_guard<std::mutex> lock(m_mutex);
    Statement query(m_db, kCodeSummariesSql.c_str());
    std::vector<CodeSummary> codes;
    while (query.NextRow()) {
        codes.push_back({query.Text(0), query.Text(1), query.Text(2), query.Int(3), query.Int(4),
                         query.Int(5), query.Text(6)});
    }
    return codes;
}

std::string DataStore::ExpiryOf(const std::string& code) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Statement query(m_db, kExpiryOfSql.c_str());
    query.Bind(1, code);
    return query.NextRow() ? query.Text(0) : std::string();
}

std::vector<std::string> DataStore::ExpiredCodesWithFiles(const std::string& now) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Statement query(m_db, kExpiredCodesSql.c_str());
    query.Bind(1, now);
    std::vector<std::string> codes;
    while (query.NextRow()) {
        codes.push_back(query.Text(0));
    }
    return codes;
}

bool DataStore::RemoveUpload(const std::string& storedName) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Statement remove(m_db, "DELETE FROM uploads WHERE stored_name = ?1");
    remove.Bind(1, storedName);
    return remove.Run();
}
