#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <string>

// Slows down guessing of passwords without letting anyone lock an owner out.
//
// Failures count per (address, account) pair and per address: after a few in a row the next
// try from there must wait, longer after each further failure. The account itself keeps only a
// rate: at most a few checks a minute from addresses that never logged in to it, so many
// addresses together still cannot guess fast, while an address that has logged in before is
// never held back by what others do. A try that comes too early is refused at once without
// checking the password, so waiting costs the service nothing.
//
// Every try admitted is counted as a failure at once, in the same step as the check of its
// wait, and a right password takes its count back: tries sent together count one by one.
class LoginThrottle {
public:
    using Clock = std::chrono::steady_clock;

    struct Rules {
        int freeForPair = 3;      // a few typos cost nothing
        int freeForAddress = 10;  // an address may be an office's shared one
        std::chrono::seconds longestWait{15 * 60};
        int accountChecksPerMinute = 6;   // from addresses that never logged in to the account
        std::size_t maxRecords = 10000;   // per table; keeps memory bounded
        std::chrono::minutes memory{15};  // a run of failures older than this is forgotten
    };

    enum class Verdict {
        Check,  // go ahead and check the password
        Wait,   // too early: refused without a check
        Full,   // no room to keep count of another client: refused without a check
    };
    struct Admission {
        Verdict verdict = Verdict::Check;
        std::chrono::seconds wait{0};     // for Wait and Full: when to try again
        std::chrono::seconds ifWrong{0};  // for Check: the wait a wrong password imposes
    };

    LoginThrottle() = default;
    explicit LoginThrottle(Rules rules) : m_rules(rules) {}

    Admission Admit(const std::string& account, const std::string& address, Clock::time_point now);
    // The password was right: its count is taken back, the pair starts afresh, and the address
    // is known to the account from now on.
    void Succeeded(const std::string& account, const std::string& address, Clock::time_point now);

    // The wait after this many failures in a row, of which the first `free` cost none: it
    // doubles from one second up to `longest`.
    static std::chrono::seconds DelayAfter(int failures, int free, std::chrono::seconds longest);

private:
    struct Failures {
        int count = 0;
        Clock::time_point until;
        Clock::time_point last;
    };
    struct AccountRate {
        std::deque<Clock::time_point> checks;  // within the last minute
    };
    template <typename Table>
    bool MakeRoom(Table& table, const std::string& key, Clock::time_point now);
    std::chrono::seconds Count(Failures& record, int free, Clock::time_point now) const;
    bool IsKnown(const std::string& account, const std::string& address) const;

    Rules m_rules;
    std::mutex m_mutex;
    std::map<std::string, Failures> m_pairs;
    std::map<std::string, Failures> m_addresses;
    std::map<std::string, AccountRate> m_accounts;
    std::map<std::string, Clock::time_point> m_known;  // pair -> last login
};
