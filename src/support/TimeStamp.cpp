/*
 * Turns clock readings into text. Local readings pass through CurrentLocalTime, which asks the
 * source installed by SetLocalTimeSource or, without one, the system clock; one mutex guards that
 * source. UtcIsoTime depends only on the time it is given.
 */
#include "support/TimeStamp.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

bool BreakDownLocalTime(std::time_t t, std::tm& out) {
#ifdef _WIN32
    return localtime_s(&out, &t) == 0;
#else
    return localtime_r(&t, &out) != nullptr;
#endif
}

std::string UtcIsoTime(std::time_t t) {
    std::tm parts{};
#ifdef _WIN32
    const bool ok = gmtime_s(&parts, &t) == 0;
#else
    const bool ok = gmtime_r(&t, &parts) != nullptr;
#endif
    char text[32];
    if (!ok || std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts) == 0) {
        return std::string();
    }
    return text;
}

namespace {

std::mutex g_sourceLock;
LocalTimeSource g_source;

LocalTime SystemLocalTime() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    std::tm parts{};
    BreakDownLocalTime(seconds, parts);
    LocalTime t;
    // tm counts years from 1900 and months from 0: 126 and 11 become 2026 and 12.
    t.year = parts.tm_year + 1900;
    t.month = parts.tm_mon + 1;
    t.day = parts.tm_mday;
    t.hour = parts.tm_hour;
    t.minute = parts.tm_min;
    t.second = parts.tm_sec;
    // Milliseconds since the epoch, cut to the part below a second: 12345 gives 345.
    t.millisecond =
        static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    return t;
}

}  // namespace

void SetLocalTimeSource(LocalTimeSource source) {
    std::lock_guard<std::mutex> guard(g_sourceLock);
    g_source = std::move(source);
}

LocalTime CurrentLocalTime() {
    std::lock_guard<std::mutex> guard(g_sourceLock);
    // The source runs with the lock held, so it must not call CurrentLocalTime or
    // SetLocalTimeSource itself: std::mutex is not recursive.
    return g_source ? g_source() : SystemLocalTime();
}

std::string GetTimeStampString() {
    const LocalTime t = CurrentLocalTime();
    char text[64];
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d%02d", t.year, t.month, t.day, t.hour,
                  t.minute, t.second, t.millisecond);
    return text;
}
