#pragma once

#include <string>
#include <vector>

struct CliOptions;

// A value taken from the stored settings because the command line left it open.
struct SettingUsed {
    std::string name;  // the setting's name, as the window stores it
    std::string value;
};

// The values that the command line may leave to the stored settings, resolved.
struct CliSettings {
    std::string serviceUrl;
    std::string extension;
    // What came from the stored settings, so that nobody is surprised by a value they did not
    // type: shown under --verbose and recorded in the report.
    std::vector<SettingUsed> used;
};

// The command line's value, else the stored setting (unless --no-settings), else the default.
CliSettings ResolveCliSettings(const CliOptions& options);
