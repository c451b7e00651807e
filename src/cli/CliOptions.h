#pragma once

#include <optional>
#include <string>

// What the command line was given. Values that fall back on stored settings stay unset here.
struct CliOptions {
    std::optional<std::string> serviceUrl;
    std::string folder;
    bool recursive = false;
    std::optional<std::string> extension;
    bool dicomOnly = false;
    std::string file;
    std::string dicomDir;
    bool yes = false;
    std::optional<std::string> account;
    bool dryRun = false;
    bool quiet = false;
    int parallel = 4;  // files in flight at once
    int retries = 2;   // further tries of a request that met a passing fault
    bool help = false;
    bool version = false;
};

// Reads argv[1..]. Options take their value as the next argument or after "=". False with a
// reason in error for an unknown option, a missing value, a number out of its range or a stray
// argument.
bool ParseCliOptions(int argc, const char* const* argv, CliOptions& options, std::string& error);
