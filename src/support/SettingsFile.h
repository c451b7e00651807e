#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The text form of one settings key: one value a line, "name=number:7" or "name=text:"abc"".
// Names and texts are escaped (\\, \", \xHH) so that no value can break a line or the '='
// between name and value, and so that empty data ("") stays distinct from a zero byte
// ("\x00"). Lines starting with '#' and blank lines are comments.
struct SettingValue {
    std::string name;
    bool isNumber = false;
    uint32_t number = 0;
    std::string text;  // the raw data bytes of a text value (may hold zero bytes)
};

struct SettingsDocument {
    std::vector<SettingValue> values;  // in file order; names compare without ASCII case

    const SettingValue* Find(const std::string& name) const;
    // Replaces the value of that name in place, or appends it.
    void Set(const SettingValue& value);
};

// False with a reason in `error` when some line is not a setting.
bool ParseSettings(const std::string& content, SettingsDocument& out, std::string& error);
std::string FormatSettings(const SettingsDocument& doc);
