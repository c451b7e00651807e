#include "history/HistoryDb.h"

#include <sqlite3.h>

#include <chrono>

HistoryDb::~HistoryDb() {
    sqlite3_close_v2(m_db);
}

bool HistoryDb::Open(const std::string& path, int busyMilliseconds, std::string& error) {
    // The worker's threads take turns on one connection; the library serialises them.
    const int flags =
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX | SQLITE_OPEN_NOFOLLOW;
    if (sqlite3_open_v2(path.c_str(), &m_db, flags, nullptr) != SQLITE_OK) {
        error = LastError();
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        return false;
    }
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, busyMilliseconds);
    m_busyMilliseconds = busyMilliseconds;
    return true;
}

bool HistoryDb::UseWriteAheadLog(std::string& error) {
    // The switch writes the file's header from inside a read of its own. When another program
    // holds the write lock then (most often because it is making the same switch), SQLite
    // answers "busy" at once rather than wait, as two readers each waiting to write would wait
    // for ever. So the wait happens here, where this connection holds nothing: a write
    // transaction, let go as soon as it is had, waits for the other program like any write
    // does. The switch is then tried again, and is usually found made already.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(m_busyMilliseconds);
    for (;;) {
        if (PragmaValue("PRAGMA journal_mode=WAL", error) == "wal") {
            return true;
        }
        if (!LastWasBusy() || std::chrono::steady_clock::now() >= deadline ||
            !ExecFixed("BEGIN IMMEDIATE", error)) {
            return false;
        }
        std::string ignored;
        ExecFixed("ROLLBACK", ignored);
    }
}

bool HistoryDb::LastWasBusy() const {
    return (sqlite3_extended_errcode(m_db) & 0xff) == SQLITE_BUSY;
}

bool HistoryDb::ExecFixed(const char* sql, std::string& error) {
    char* message = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        error = message != nullptr ? message : LastError();
        sqlite3_free(message);
        return false;
    }
    return true;
}

std::string HistoryDb::PragmaValue(const char* sql, std::string& error) {
    HistoryStatement statement(*this, sql);
    std::string value;
    if (statement.NextRow()) {
        value = statement.Text(0);
    }
    if (!statement.Run() || value.empty()) {
        error = LastError();
        return std::string();
    }
    return value;
}

std::string HistoryDb::LastError() const {
    return m_db != nullptr ? sqlite3_errmsg(m_db) : "cannot open the database";
}

std::int64_t HistoryDb::LastInsertId() const {
    return sqlite3_last_insert_rowid(m_db);
}

HistoryStatement::HistoryStatement(const HistoryDb& db, const char* sql) {
    if (sqlite3_prepare_v2(db.Handle(), sql, -1, &m_stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
    }
}

HistoryStatement::~HistoryStatement() {
    sqlite3_finalize(m_stmt);
}

HistoryStatement& HistoryStatement::Bind(int index, const std::string& text) {
    // The bytes go in as they are, with their length: a file name is data whatever it holds.
    if (m_stmt == nullptr ||
        sqlite3_bind_text(m_stmt, index, text.data(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT) != SQLITE_OK) {
        m_bindFailed = true;
    }
    return *this;
}

HistoryStatement& HistoryStatement::Bind(int index, std::int64_t number) {
    if (m_stmt == nullptr || sqlite3_bind_int64(m_stmt, index, number) != SQLITE_OK) {
        m_bindFailed = true;
    }
    return *this;
}

HistoryStatement& HistoryStatement::Bind(int index, double number) {
    if (m_stmt == nullptr || sqlite3_bind_double(m_stmt, index, number) != SQLITE_OK) {
        m_bindFailed = true;
    }
    return *this;
}

HistoryStatement& HistoryStatement::BindNull(int index) {
    if (m_stmt == nullptr || sqlite3_bind_null(m_stmt, index) != SQLITE_OK) {
        m_bindFailed = true;
    }
    return *this;
}

bool HistoryStatement::NextRow() {
    if (m_stmt == nullptr || m_bindFailed || m_done) {
        return false;
    }
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) {
        return true;
    }
    m_done = rc == SQLITE_DONE;
    if (!m_done) {
        // Stepping stops here; a later Run reports the failure instead of trying again.
        m_bindFailed = true;
    }
    return false;
}

bool HistoryStatement::Run() {
    while (NextRow()) {
    }
    return m_done;
}

std::string HistoryStatement::Text(int column) const {
    const unsigned char* text = sqlite3_column_text(m_stmt, column);
    const int size = sqlite3_column_bytes(m_stmt, column);
    return text != nullptr
               ? std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(size))
               : std::string();
}

std::int64_t HistoryStatement::Int(int column) const {
    return sqlite3_column_int64(m_stmt, column);
}

double HistoryStatement::Real(int column) const {
    return sqlite3_column_double(m_stmt, column);
}

bool HistoryStatement::IsNull(int column) const {
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}
