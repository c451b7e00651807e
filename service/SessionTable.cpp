/*
 * Keeps login sessions in a map under one mutex, and picks single cookies out of a header. Open
 * gives a session a fixed twelve hours; AccountOf checks that deadline without extending it, and
 * expired entries stay until the next Open sweeps them.
 */
#include "SessionTable.h"

#include "Secrets.h"

namespace {

const auto kSessionLifetime = std::chrono::hours(12);
const size_t kMaxSessions = 10000;

}  // namespace

std::string SessionTable::Open(const std::string& account, const std::string& oldToken) {
    std::string token = RandomHex(32);
    auto now = Clock::now();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sessions.erase(oldToken);
    DropExpired(now);
    if (m_sessions.size() >= kMaxSessions) {
        // The map is ordered by token, so a full table loses an arbitrary session, not the oldest.
        m_sessions.erase(m_sessions.begin());
    }
    m_sessions[token] = {account, now + kSessionLifetime};
    return token;
}

std::optional<std::string> SessionTable::AccountOf(const std::string& token) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_sessions.find(token);
    if (token.empty() || found == m_sessions.end() || found->second.expires < Clock::now()) {
        return std::nullopt;
    }
    return found->second.account;
}

// The caller must hold m_mutex.
void SessionTable::DropExpired(Clock::time_point now) {
    for (auto it = m_sessions.begin(); it != m_sessions.end();) {
        it = it->second.expires < now ? m_sessions.erase(it) : std::next(it);
    }
}

std::string CookieValue(const std::string& header, const std::string& name) {
    size_t start = 0;
    while (start < header.size()) {
        size_t end = header.find(';', start);
        if (end == std::string::npos) {
            end = header.size();
        }
        size_t first = header.find_first_not_of(' ', start);
        std::string pair = first < end ? header.substr(first, end - first) : std::string();
        // Including the equals sign keeps a longer name with the same beginning from matching.
        if (pair.compare(0, name.size() + 1, name + "=") == 0) {
            return pair.substr(name.size() + 1);
        }
        start = end + 1;
    }
    return {};
}
