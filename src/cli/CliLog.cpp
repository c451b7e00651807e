#include "cli/CliLog.h"

#include <algorithm>
#include <cstdio>

#include "support/PrivateFile.h"
#include "support/TimeStamp.h"

namespace {

constexpr int kRequestLevel = 1;
constexpr int kRetryLevel = 2;

// "2026-12-15 13:20:01.123 ", local time.
std::string Stamp() {
    const LocalTime t = CurrentLocalTime();
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d ", t.year, t.month, t.day,
                  t.hour, t.minute, t.second, t.millisecond);
    return text;
}

}  // namespace

CliLog::CliLog(int verbosity, std::FILE* err) : m_verbosity(verbosity), m_err(err) {}

CliLog::~CliLog() = default;

bool CliLog::OpenFile(const std::string& path, std::string& error) {
    auto file = std::make_unique<CPrivateFile>();
    if (!file->Create(path) || !file->Commit()) {
        error = file->GetErrorText();
        return false;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    m_file = std::move(file);
    return true;
}

void CliLog::OnRequestDone(const RequestRecord& record) {
    Write(kRequestLevel, DescribeRequest(record));
}

void CliLog::OnRetryWait(const RetryRecord& record) {
    Write(kRetryLevel, DescribeRetry(record));
}

void CliLog::Write(int level, const std::string& line) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_verbosity >= level) {
        std::fprintf(m_err, "%s\n", line.c_str());
        std::fflush(m_err);
    }
    ToFile(line);
}

void CliLog::Record(const std::string& line) {
    std::lock_guard<std::mutex> guard(m_lock);
    ToFile(line);
}

// A log that can no longer be written loses its lines, never the upload: the run goes on.
void CliLog::ToFile(const std::string& text) {
    if (!m_file) {
        return;
    }
    // Each line of a message gets its own stamp, so that every line of the log starts with one.
    const std::string stamp = Stamp();
    std::string lines;
    for (std::size_t at = 0; at <= text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        lines += stamp + text.substr(at, end - at) + "\n";
        at = end + 1;
    }
    if (!m_file->Write(lines)) {
        std::fprintf(m_err, "%s\n", m_file->GetErrorText().c_str());
        m_file.reset();
    }
}
