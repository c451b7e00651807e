/*
 * Formats request and retry records as single log lines, passing URLs, file names and failure
 * texts through escaping so that none can break the line.
 */
#include "cloud/RequestObserver.h"

#include <cstdio>

#include "cloud/RequestCause.h"
#include "support/TextRules.h"

namespace {

// The format must consume exactly one double; text beyond 31 characters is cut off.
std::string Seconds(double seconds, const char* format) {
    char text[32];
    std::snprintf(text, sizeof text, format, seconds);
    return text;
}

}  // namespace

std::string DescribeRequest(const RequestRecord& record) {
    std::string line = "POST " + UrlForDisplay(record.url);
    if (!record.file.empty()) {
        line += " (file " + EscapeControlChars(record.file) + ", body " +
                FormatByteCount(record.bodyBytes) + ")";
    }
    const double seconds = std::chrono::duration<double>(record.elapsed).count();
    // Status 0 stands for no answer, and only then is the failure text used. A 502 after 1500 ms
    // ends in "HTTP 502, 1.500 s".
    if (record.status != 0) {
        return line + ": HTTP " + std::to_string(record.status) + ", " + Seconds(seconds, "%.3f s");
    }
    return line + ": failed after " + Seconds(seconds, "%.3f s") + ": " +
           EscapeControlChars(record.failure);
}

std::string DescribeRetry(const RetryRecord& record) {
    const double seconds = std::chrono::duration<double>(record.wait).count();
    return "retry " + std::to_string(record.nextTry) + " of " + std::to_string(record.tries) +
           " of " + UrlForDisplay(record.url) + " in " + Seconds(seconds, "%.2f s") + ": " +
           EscapeControlChars(record.why);
}
