/*
 * Builds the text of one request log line and leaves the writing to the caller.
 * FormatRequestLogLine puts the time from LogTimestamp first, then the entry's fields, with the
 * peer, method and target passed through Escaped.
 */
#include "RequestLog.h"

#include <cstdio>
#include <ctime>

#include "support/TextRules.h"

namespace {

std::string Escaped(const std::string& text) {
    return EscapeControlChars(text, EscapeMode::Log);
}

}  // namespace

std::string LogTimestamp(std::chrono::system_clock::time_point when) {
    // Split below into whole seconds for the calendar fields and a rest for the fraction: 1500 ms
    // gives second 1 and ".500".
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count();
    const std::time_t seconds = static_cast<std::time_t>(millis / 1000);
    std::tm utc{};
    // Fills the caller's own struct, unlike gmtime with its shared buffer, so threads may format
    // lines at once.
    gmtime_r(&seconds, &utc);
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                  static_cast<int>(millis % 1000));
    return text;
}

std::string FormatRequestLogLine(const RequestLogEntry& entry) {
    return LogTimestamp(entry.when) + " " + Escaped(entry.peer) + " \"" + Escaped(entry.method) +
           " " + Escaped(entry.target) + "\" " + std::to_string(entry.status) +
           " in=" + std::to_string(entry.bytesIn) + " out=" + std::to_string(entry.bytesOut) + " " +
           std::to_string(entry.duration.count()) + "ms";
}
