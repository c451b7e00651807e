#include "ServiceClock.h"

#include <ctime>
#include <fstream>

ServiceClock::TimePoint ServiceClock::Now() const {
    if (m_timeFile.empty()) {
        return std::chrono::system_clock::now();
    }
    // A file that cannot be read leaves the system's time, so a test that forgot it sees the
    // ordinary behaviour rather than 1970.
    std::ifstream in(m_timeFile);
    long long seconds = 0;
    if (!(in >> seconds)) {
        return std::chrono::system_clock::now();
    }
    return TimePoint(std::chrono::seconds(seconds));
}

std::string DatabaseTime(ServiceClock::TimePoint when) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &utc);
    return text;
}
