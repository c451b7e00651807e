#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The text form of one settings key: one value a line, "name=number:7" or "name=text:"abc"".
// Names and texts are escaped (\\, \", \xHH) so that no value can break a line or the '='
// between name and value, and so that empty data ("") stays distinct from a zero byte
// ("\x00"). Lines starting with '#' and blank lines are comments, kept as they are. A line
// that is none of these is kept too, turned into a comment, so a typo never costs the text.
struct SettingValue {
    std::string name;
    bool isNumber = false;
    uint32_t number = 0;
    std::string text;  // the raw data bytes of a text value (may hold zero bytes)
};

// One line of the file: a value, or a comment kept verbatim.
struct SettingsLine {
    bool isValue = false;
    SettingValue value;
    std::string comment;  // the whole line, without its line end
};

struct SettingsDocument {
    std::vector<SettingsLine> lines;  // in file order; names compare without ASCII case

    const SettingValue* Find(const std::string& name) const;
    // Replaces the value of that name in place, or appends it.
    void Set(const SettingValue& value);
};

// Reads every line it can. False with the unparsable lines named in `error` ("line 3 is not a
// setting") when some line is not a setting; those lines are in `out` as comments.
bool ParseSettings(const std::string& content, SettingsDocument& out, std::string& error);
std::string FormatSettings(const SettingsDocument& doc);
