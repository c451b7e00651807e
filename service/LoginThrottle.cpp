#include "LoginThrottle.h"

#include <algorithm>

namespace {

using std::chrono::seconds;
using Clock = LoginThrottle::Clock;
const std::chrono::minutes kRateWindow(1);

std::string PairKey(const std::string& account, const std::string& address) {
    // Addresses hold no line feed, so no two pairs share a key.
    return address + "\n" + account;
}

// Rounded up, so that a client that waits exactly this long is let in.
seconds Until(Clock::time_point when, Clock::time_point now) {
    return when <= now ? seconds(0) : std::chrono::ceil<seconds>(when - now);
}

}  // namespace

seconds LoginThrottle::DelayAfter(int failures, int free, seconds longest) {
    if (failures <= free) {
        return seconds(0);
    }
    const int doublings = std::min(failures - free - 1, 20);
    return std::min(seconds(1) * (1 << doublings), longest);
}

// A record may go when nothing it holds still counts: its wait is over and its run forgotten,
// or, when the table is full, merely its wait over. A record whose wait runs always stays.
template <typename Table>
bool LoginThrottle::MakeRoom(Table& table, const std::string& key, Clock::time_point now) {
    if (table.size() < m_rules.maxRecords || table.count(key)) {
        return true;
    }
    for (auto it = table.begin(); it != table.end();) {
        const auto& record = it->second;
        bool running;
        if constexpr (std::is_same_v<typename Table::mapped_type, Failures>) {
            running = record.until > now;
        } else {
            // A rate holds back only once it is used up; short of that it may go.
            const auto recent = std::count_if(record.checks.begin(), record.checks.end(),
                                              [&](auto when) { return now - when < kRateWindow; });
            running = recent >= m_rules.accountChecksPerMinute;
        }
        it = running ? std::next(it) : table.erase(it);
    }
    return table.size() < m_rules.maxRecords;
}

seconds LoginThrottle::Count(Failures& record, int free, Clock::time_point now) const {
    if (now - record.last > m_rules.memory) {
        record.count = 0;
    }
    record.count += 1;
    record.last = now;
    const seconds delay = DelayAfter(record.count, free, m_rules.longestWait);
    record.until = now + delay;
    return delay;
}

bool LoginThrottle::IsKnown(const std::string& account, const std::string& address) const {
    return m_known.count(PairKey(account, address)) > 0;
}

LoginThrottle::Admission LoginThrottle::Admit(const std::string& account,
                                              const std::string& address, Clock::time_point now) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::string pairKey = PairKey(account, address);
    Admission admission;
    auto pair = m_pairs.find(pairKey);
    auto from = m_addresses.find(address);
    seconds wait(0);
    if (pair != m_pairs.end()) {
        wait = std::max(wait, Until(pair->second.until, now));
    }
    if (from != m_addresses.end()) {
        wait = std::max(wait, Until(from->second.until, now));
    }
    const bool known = IsKnown(account, address);
    AccountRate* rate = nullptr;
    if (!known) {
        auto it = m_accounts.find(account);
        if (it != m_accounts.end()) {
            rate = &it->second;
            while (!rate->checks.empty() && now - rate->checks.front() >= kRateWindow) {
                rate->checks.pop_front();
            }
            if (static_cast<int>(rate->checks.size()) >= m_rules.accountChecksPerMinute) {
                wait = std::max(wait, Until(rate->checks.front() + kRateWindow, now));
            }
        }
    }
    if (wait.count() > 0) {
        return {Verdict::Wait, wait, seconds(0)};
    }
    if (!MakeRoom(m_pairs, pairKey, now) || !MakeRoom(m_addresses, address, now) ||
        (!known && !MakeRoom(m_accounts, account, now))) {
        // Whoever fills the table waits with everyone new; a minute frees what is not running.
        return {Verdict::Full, kRateWindow, seconds(0)};
    }
    admission.ifWrong = std::max(Count(m_pairs[pairKey], m_rules.freeForPair, now),
                                 Count(m_addresses[address], m_rules.freeForAddress, now));
    if (!known) {
        m_accounts[account].checks.push_back(now);
    }
    return admission;
}

void LoginThrottle::Succeeded(const std::string& account, const std::string& address,
                              Clock::time_point now) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::string pairKey = PairKey(account, address);
    m_pairs.erase(pairKey);
    auto from = m_addresses.find(address);
    if (from != m_addresses.end()) {
        Failures& record = from->second;
        record.count = std::max(record.count - 1, 0);
        record.until =
            record.last + DelayAfter(record.count, m_rules.freeForAddress, m_rules.longestWait);
    }
    if (m_known.size() >= m_rules.maxRecords && !m_known.count(pairKey)) {
        // The oldest login goes: it costs that owner only the account's rate, not a refusal.
        m_known.erase(std::min_element(m_known.begin(), m_known.end(),
                                       [](auto& a, auto& b) { return a.second < b.second; }));
    }
    m_known[pairKey] = now;
}
