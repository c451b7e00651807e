#pragma once

#include <cstdint>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

// One SQLite connection. Every statement goes through Statement, which only takes values as
// bound parameters, so no outside text ever becomes part of an SQL command.
class SqliteDb {
public:
    SqliteDb() = default;
    ~SqliteDb();
    SqliteDb(const SqliteDb&) = delete;
    SqliteDb& operator=(const SqliteDb&) = delete;

    bool Open(const std::string& path, std::string& error);
    // Runs fixed SQL text (schema, pragmas); never called with outside input.
    bool ExecFixed(const char* sql, std::string& error);
    std::string LastError() const;
    sqlite3* Handle() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
};

class Statement {
public:
    Statement(const SqliteDb& db, const char* sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool Ok() const { return m_stmt != nullptr; }
    Statement& Bind(int index, const std::string& text);
    Statement& Bind(int index, std::int64_t number);
    Statement& BindNull(int index);

    // True while a row is available; Done() tells whether the statement finished cleanly.
    bool NextRow();
    bool Run();  // steps to the end; false on any error
    bool Done() const { return m_done; }
    bool ConstraintFailed() const { return m_constraint; }

    std::string Text(int column) const;
    std::int64_t Int(int column) const;

private:
    sqlite3_stmt* m_stmt = nullptr;
    bool m_bindFailed = false;
    bool m_done = false;
    bool m_constraint = false;
};
