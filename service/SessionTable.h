#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>

// Login sessions, known by the random token of the session cookie. Kept in memory only: a
// restart of the service logs everybody out.
class SessionTable {
public:
    static constexpr const char* kCookieName = "cirrolift_session";

    // A new session for the account; the old token (if any) stops working, so that a token
    // planted before the login cannot ride on it.
    std::string Open(const std::string& account, const std::string& oldToken);
    std::optional<std::string> AccountOf(const std::string& token);

private:
    using Clock = std::chrono::steady_clock;
    struct Session {
        std::string account;
        Clock::time_point expires;
    };
    void DropExpired(Clock::time_point now);

    std::mutex m_mutex;
    std::map<std::string, Session> m_sessions;
};

// The value of one cookie from a Cookie header, or empty.
std::string CookieValue(const std::string& header, const std::string& name);
