#pragma once

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

#include "cloud/RequestObserver.h"

class CPrivateFile;

// What --verbose shows on standard error and --log-file keeps, one line at a time: each request
// with its URL, status and time or the transport's own error text (-v), each wait before a retry
// (-vv), and in the log also what the run printed of its own (the access code, failed files, the
// outcome), every line stamped with the local time. Lines come from any of the run's threads.
// No line holds a form's fields: the password and the login form never reach it.
class CliLog : public RequestObserver {
public:
    CliLog(int verbosity, std::FILE* err = stderr);
    ~CliLog() override;

    // Starts the log file at `path`, replacing one that is there: its user's alone (it holds
    // access codes and file names) and made so that no planted link can redirect it. False with
    // the reason in `error`.
    bool OpenFile(const std::string& path, std::string& error);

    void OnRequestDone(const RequestRecord& record) override;
    void OnRetryWait(const RetryRecord& record) override;

    // A line that standard error shows from the given verbosity on, and the log always.
    void Write(int level, const std::string& line);
    // A line for the log alone: the terminal has already shown it in its own place.
    void Record(const std::string& line);

private:
    void ToFile(const std::string& line);

    std::mutex m_lock;
    int m_verbosity;
    std::FILE* m_err;
    std::unique_ptr<CPrivateFile> m_file;
};
