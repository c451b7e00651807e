#pragma once

#include <cstdint>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

// The history's one SQLite connection. Statements take outside values only as bound
// parameters, so no path, code or address ever becomes part of an SQL command.
class HistoryDb {
public:
    HistoryDb() = default;
    ~HistoryDb();
    HistoryDb(const HistoryDb&) = delete;
    HistoryDb& operator=(const HistoryDb&) = delete;

    // Opens the file (never through a link), waiting up to busyMilliseconds for another
    // program's lock on every later statement.
    bool Open(const std::string& path, int busyMilliseconds, std::string& error);
    bool IsOpen() const { return m_db != nullptr; }
    // Runs fixed SQL text (schema, pragmas, transactions); never called with outside input.
    bool ExecFixed(const char* sql, std::string& error);
    // A pragma's one-value answer as text ("wal"), empty on failure with error set.
    std::string PragmaValue(const char* sql, std::string& error);
    // Puts the file in write-ahead-log mode, waiting like any statement for another program
    // that is writing it, that other program's own switch included.
    bool UseWriteAheadLog(std::string& error);
    std::string LastError() const;
    std::int64_t LastInsertId() const;
    sqlite3* Handle() const { return m_db; }

private:
    bool LastWasBusy() const;

    sqlite3* m_db = nullptr;
    int m_busyMilliseconds = 0;
};

// One prepared statement; a failure anywhere (prepare, bind, step) makes Run false and leaves
// the reason in the connection's LastError.
class HistoryStatement {
public:
    HistoryStatement(const HistoryDb& db, const char* sql);
    ~HistoryStatement();
    HistoryStatement(const HistoryStatement&) = delete;
    HistoryStatement& operator=(const HistoryStatement&) = delete;

    HistoryStatement& Bind(int index, const std::string& text);
    HistoryStatement& Bind(int index, std::int64_t number);
    HistoryStatement& Bind(int index, double number);
    HistoryStatement& BindNull(int index);

    // True while a row is available; Done() tells whether the statement finished cleanly.
    bool NextRow();
    bool Run();  // steps to the end; false on any error
    bool Done() const { return m_done; }

    std::string Text(int column) const;
    std::int64_t Int(int column) const;
    double Real(int column) const;
    bool IsNull(int column) const;

private:
    sqlite3_stmt* m_stmt = nullptr;
    bool m_bindFailed = false;
    bool m_done = false;
};
