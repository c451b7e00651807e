#include "LoginThrottle.h"

#include <algorithm>

namespace {

// A few typos cost nothing; after them each wait doubles, up to a minute, which keeps an
// attacker to about a guess a minute while an owner locked out by someone else waits little.
const std::chrono::seconds kLongestDelay(60);
// A run of failures older than this is forgotten, and so are records beyond this many.
const std::chrono::minutes kMemory(15);
const std::size_t kMaxRecords = 10000;

}  // namespace

std::chrono::seconds LoginThrottle::DelayAfter(int failures, int free) {
    if (failures <= free) {
        return std::chrono::seconds(0);
    }
    const int doublings = std::min(failures - free - 1, 6);
    return std::min(std::chrono::seconds(1 << doublings), kLongestDelay);
}

std::chrono::seconds LoginThrottle::Left(const Records& records, const std::string& key,
                                         Clock::time_point now) {
    auto it = records.find(key);
    if (it == records.end() || it->second.until <= now) {
        return std::chrono::seconds(0);
    }
    // Rounded up, so that a client that waits exactly this long is let in.
    return std::chrono::ceil<std::chrono::seconds>(it->second.until - now);
}

std::chrono::seconds LoginThrottle::Count(Records& records, const std::string& key, int free,
                                          Clock::time_point now) {
    if (records.size() >= kMaxRecords) {
        for (auto it = records.begin(); it != records.end();) {
            it = now - it->second.last > kMemory ? records.erase(it) : std::next(it);
        }
    }
    Record& record = records[key];
    if (now - record.last > kMemory) {
        record.failures = 0;
    }
    record.failures += 1;
    record.last = now;
    const std::chrono::seconds delay = DelayAfter(record.failures, free);
    record.until = now + delay;
    return delay;
}

std::chrono::seconds LoginThrottle::WaitBefore(const std::string& account,
                                               const std::string& address, Clock::time_point now) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::max(Left(m_accounts, account, now), Left(m_addresses, address, now));
}

std::chrono::seconds LoginThrottle::Failed(const std::string& account, const std::string& address,
                                           Clock::time_point now) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::max(Count(m_accounts, account, kFreeForAccount, now),
                    Count(m_addresses, address, kFreeForAddress, now));
}

void LoginThrottle::Succeeded(const std::string& account, const std::string& address) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_accounts.erase(account);
    m_addresses.erase(address);
}
