#pragma once

#include <cstddef>
#include <string>

#include "DataStore.h"
#include "ServiceClock.h"

// A vCD's files are kept for the days its registrations asked for, counted from its first
// registration; then the service stops showing them and removes them, each removal logged on
// standard error. Codes without days, and every account's code, keep their files.
class CodeExpiry {
public:
    CodeExpiry(DataStore& store, std::string filesDir, ServiceClock clock)
        : m_store(store), m_filesDir(std::move(filesDir)), m_clock(std::move(clock)) {}

    const ServiceClock& Clock() const { return m_clock; }

    // The code's expiry has passed.
    bool HasExpired(const std::string& code) const;
    // Removes the files of every expired code; the number removed.
    std::size_t Sweep() const;
    // Removes the files of one code whose expiry has passed; the number removed.
    std::size_t RemoveFilesOf(const std::string& code) const;

private:
    DataStore& m_store;
    std::string m_filesDir;
    ServiceClock m_clock;
};
