#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>

// Slows down guessing of passwords. After a few wrong passwords in a row, for one account or
// from one client address, the next try must wait, longer after each further failure; a right
// password starts both afresh. A try that comes too early is refused at once without checking
// the password, so waiting costs the service nothing: no thread sleeps and no lock is held.
class LoginThrottle {
public:
    using Clock = std::chrono::steady_clock;

    // How long the account and the address must still wait; zero when they may try now.
    std::chrono::seconds WaitBefore(const std::string& account, const std::string& address,
                                    Clock::time_point now);
    // Records a wrong password; returns the wait it imposes (zero for the first few).
    std::chrono::seconds Failed(const std::string& account, const std::string& address,
                                Clock::time_point now);
    void Succeeded(const std::string& account, const std::string& address);

    // The wait after this many wrong passwords in a row, of which the first `free` cost none.
    static std::chrono::seconds DelayAfter(int failures, int free);
    // An account is guessed at by one person at most; an address may be an office's shared
    // one, so it is allowed more.
    static constexpr int kFreeForAccount = 3;
    static constexpr int kFreeForAddress = 10;

private:
    struct Record {
        int failures = 0;
        Clock::time_point until;
        Clock::time_point last;
    };
    using Records = std::map<std::string, Record>;
    static std::chrono::seconds Left(const Records& records, const std::string& key,
                                     Clock::time_point now);
    static std::chrono::seconds Count(Records& records, const std::string& key, int free,
                                      Clock::time_point now);

    std::mutex m_mutex;
    Records m_accounts;
    Records m_addresses;
};
