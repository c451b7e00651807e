#pragma once

#include <chrono>
#include <cstddef>
#include <string>

// One line of the service's request log, for whoever reads it on a terminal or in a file.
struct RequestLogEntry {
    std::chrono::system_clock::time_point when;
    std::string peer;  // "ADDRESS:PORT"
    std::string method;
    std::string target;
    int status = 0;
    std::size_t bytesIn = 0;   // the request, head and body
    std::size_t bytesOut = 0;  // the answer's body
    std::chrono::milliseconds duration{0};
};

// "2026-12-15T13:40:12.123Z 127.0.0.1:53422 "POST /php/uploadC.php" 200 in=1234 out=2 12ms".
// Method and target are the client's bytes: anything not printable ASCII, and the backslash
// and the double quote, appear as \xNN, so that no byte of theirs can move a terminal's cursor
// or forge a line.
std::string FormatRequestLogLine(const RequestLogEntry& entry);

// UTC with milliseconds: "2026-12-15T13:40:12.123Z".
std::string LogTimestamp(std::chrono::system_clock::time_point when);
