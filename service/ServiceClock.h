#pragma once

#include <chrono>
#include <string>

// The service's idea of the time, for the rules that count days (a vCD's expiry). The system's
// clock, or in the tests' build a file that holds the time as seconds since 1970, read on every
// question, so that a test moves the time by writing the file instead of waiting.
class ServiceClock {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    ServiceClock() = default;
    explicit ServiceClock(std::string timeFile) : m_timeFile(std::move(timeFile)) {}

    TimePoint Now() const;

private:
    std::string m_timeFile;  // empty: the system's clock
};

// UTC as the database keeps it and SQLite's datetime() writes it: "2026-12-15 13:40:12".
std::string DatabaseTime(ServiceClock::TimePoint when);
