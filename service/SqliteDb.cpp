/*
 * Wraps an SQLite connection and its prepared statements. A Statement is prepared on construction,
 * takes its values through Bind and runs through NextRow or Run. A failed prepare or bind is
 * remembered and shows up as false from those two. Text and Int read the row NextRow has just
 * reached.
 */
#include "SqliteDb.h"

#include <sqlite3.h>

SqliteDb::~SqliteDb() {
    sqlite3_close_v2(m_db);
}

bool SqliteDb::Open(const std::string& path, std::string& error) {
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
    // A failed open usually still yields a handle, which LastError reads and the destructor
    // closes.
    if (sqlite3_open_v2(path.c_str(), &m_db, flags, nullptr) != SQLITE_OK) {
        error = LastError();
        return false;
    }
    // A second process (adduser) may write while the service runs: wait for its lock.
    sqlite3_busy_timeout(m_db, 5000);
    return true;
}

bool SqliteDb::ExecFixed(const char* sql, std::string& error) {
    char* message = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        error = message ? message : LastError();
        sqlite3_free(message);
        return false;
    }
    return true;
}

std::string SqliteDb::LastError() const {
    return m_db ? sqlite3_errmsg(m_db) : "cannot open the database";
}

Statement::Statement(const SqliteDb& db, const char* sql) {
    if (sqlite3_prepare_v2(db.Handle(), sql, -1, &m_stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
    }
}

Statement::~Statement() {
    sqlite3_finalize(m_stmt);
}

Statement& Statement::Bind(int index, const std::string& text) {
    // The bytes go in as they are, with their length: a NUL or invalid UTF-8 stays data.
    if (!m_stmt || sqlite3_bind_text(m_stmt, index, text.data(), static_cast<int>(text.size()),
                                     SQLITE_TRANSIENT) != SQLITE_OK) {
        m_bindFailed = true;
    }
    return *this;
}

Statement& Statement::Bind(int index, std::int64_t number) {
    if (!m_stmt || sqlite3_bind_int64(m_stmt, index, number) != SQLITE_OK) {
        m_bindFailed = true;
    }
    return *this;
}

Statement& Statement::BindNull(int index) {
    if (!m_stmt || sqlite3_bind_null(m_stmt, index) != SQLITE_OK) {
        m_bindFailed = true;
    }
    return *this;
}

bool Statement::NextRow() {
    if (!m_stmt || m_bindFailed || m_done) {
        return false;
    }
    int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) {
        return true;
    }
    m_done = rc == SQLITE_DONE;
    // The low byte is the primary code, so an extended code such as 2067 (2067 & 0xff = 19) counts
    // as a constraint too.
    m_constraint = (rc & 0xff) == SQLITE_CONSTRAINT;
    return false;
}

bool Statement::Run() {
    while (NextRow()) {
    }
    // Set only by SQLITE_DONE, so a failed step, prepare or bind gives false.
    return m_done;
}

std::string Statement::Text(int column) const {
    // The text is fetched before its size, because the fetch may convert the value. NULL becomes
    // an empty string.
    const unsigned char* text = sqlite3_column_text(m_stmt, column);
    int size = sqlite3_column_bytes(m_stmt, column);
    return text ? std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(size))
                : std::string();
}

std::int64_t Statement::Int(int column) const {
    return sqlite3_column_int64(m_stmt, column);
}
