// The request log's line, in-process: the client's bytes can neither move a terminal's cursor
// nor forge a field or a line.
#include <gtest/gtest.h>

#include "RequestLog.h"

namespace {

TEST(RequestLogTest, ALineHasTimeClientRequestStatusSizesAndDuration) {
    RequestLogEntry entry;
    entry.when = std::chrono::system_clock::time_point(std::chrono::milliseconds(1797340812123));
    entry.peer = "127.0.0.1:53422";
    entry.method = "POST";
    entry.target = "/php/uploadC.php\n2026-01-01 forged";
    entry.status = 413;
    entry.bytesIn = 1234;
    entry.bytesOut = 42;
    entry.duration = std::chrono::milliseconds(12);
    EXPECT_EQ(FormatRequestLogLine(entry),
              "2026-12-15T13:20:12.123Z 127.0.0.1:53422 \"POST "
              "/php/uploadC.php\\x0a2026-01-01 forged\" 413 in=1234 out=42 12ms");
}

}  // namespace
