#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "SqliteDb.h"

// A file part that arrived through the upload endpoint. The client's file name is kept only as
// data; the bytes live under the data folder in a file named by the service.
struct StoredUpload {
    std::string clientFilename;
    std::string contentType;
    std::string storedName;
    std::int64_t size = 0;
    std::string received;  // UTC, "YYYY-MM-DD HH:MM:SS"
};

// One registration of a file under an access code, with the fields as the client sent them.
struct Registration {
    std::string file;
    std::string expireDays;
    std::string studyUid;
    std::string seriesUid;
    std::string seriesNo;
    std::string patientId;
    std::string received;  // set by the caller from the service's clock; empty: the database's
};

// One access code with what arrived under it.
struct CodeSummary {
    std::string code;
    std::string account;  // empty for a vCD
    std::string created;
    std::int64_t files = 0;
    std::int64_t bytes = 0;
    std::int64_t registrations = 0;
    std::string expires;  // when a vCD's files go (database time); empty: never
};

enum class AddAccountResult { Added, Exists, Failed };

// Everything the service knows: accounts, access codes, uploads and registrations, in one
// SQLite database. Safe to use from the server's threads at once.
class DataStore {
public:
    bool Open(const std::string& databasePath, std::string& error);

    AddAccountResult AddAccount(const std::string& name, const std::string& passwordHash);
    // Empty when there is no such account.
    std::string PasswordHash(const std::string& name);
    std::optional<std::string> AccountAccessCode(const std::string& name);

    // A fresh, unused vCD code, or nothing when none could be stored.
    std::optional<std::string> CreateVcdCode();
    bool CodeExists(const std::string& code);

    bool AddUpload(const std::string& code, const StoredUpload& upload);
    bool AddRegistration(const std::string& code, const Registration& registration);
    std::vector<StoredUpload> Uploads(const std::string& code);
    std::vector<Registration> Registrations(const std::string& code);
    // Every code, oldest first.
    std::vector<CodeSummary> CodeSummaries();

    // When the files of a vCD code expire, as database time: its first registration plus the
    // largest number of days (1 to 99) that any of its registrations asked for. Empty when none
    // asked, and always for an account's code, whose files stay.
    std::string ExpiryOf(const std::string& code);
    // The codes expired by `now` (database time) that still hold files.
    std::vector<std::string> ExpiredCodesWithFiles(const std::string& now);
    // Forgets one stored file's record; its bytes are the caller's to remove.
    bool RemoveUpload(const std::string& storedName);

private:
    // Inserts a new code owned by the account (empty: a vCD); retries on the rare collision.
    std::optional<std::string> InsertNewCode(const std::string& account);

    std::mutex m_mutex;
    SqliteDb m_db;
};

// The form of every code this service hands out: "Q" and 12 random digits.
std::string NewAccessCode();
