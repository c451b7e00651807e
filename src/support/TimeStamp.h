#pragma once

#include <ctime>
#include <functional>
#include <string>

// A local wall-clock reading, broken down.
struct LocalTime {
    int year = 0;
    int month = 0;  // 1..12
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

// The clock every time stamp is taken from. Tests replace it; an empty function restores the
// system clock.
using LocalTimeSource = std::function<LocalTime()>;
void SetLocalTimeSource(LocalTimeSource source);
LocalTime CurrentLocalTime();

// Breaks `t` down in local time, thread-safely; false when it cannot be.
bool BreakDownLocalTime(std::time_t t, std::tm& out);

// "%04d%02d%02d%02d%02d%02d%02d" of the current local time: the millisecond takes two digits
// below 100 and three from 100 on, so the text is 16 or 17 characters long.
std::string GetTimeStampString();

// `t` as UTC in ISO 8601 with seconds, e.g. "2026-12-15T13:22:05Z", for records that are read
// on other machines; empty when it cannot be broken down.
std::string UtcIsoTime(std::time_t t);
