/*
 * Reads settings text into a list of lines and writes that list back. Parsing sorts lines into
 * values and comments: blank lines, comments and lines that do not parse are kept as comment text,
 * so rewriting the file loses none of them. Values pass through Set, which keeps one entry per
 * name whatever its case. Escape and Unescape are a pair: what one writes the other must read
 * back, so a change to either needs its match in the other.
 */
#include "support/SettingsFile.h"

#include <cstdio>

#include "support/TextRules.h"

namespace {

// ParseSettings drops a line only when it equals this text exactly; after a change here, the old
// header in existing files would be kept as a comment below the new one.
const char kHeader[] = "# Cirrolift settings. One value a line: name=number:N or name=text:\"...\"";
// Starts the comment that keeps a line which is not a setting.
const char kKeptPrefix[] = "# not a setting, kept as it was: ";

// Escapes every byte that could end a line, open a comment or split name from value.
std::string Escape(const std::string& raw, bool isName) {
    std::string out;
    for (const char ch : raw) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\\' || c == '"') {
            out += '\\';
            out += ch;
        } else if (c < 0x20 || c == 0x7f ||
                   (isName && (c == '=' || c == '#' || c == ' ' || c == ':'))) {
            char hex[8];
            // Always two digits, so the text after it cannot be taken for part of the code: the
            // name "a=b" becomes "a\x3db" and reads back as 3d, then "b".
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else {
            out += ch;
        }
    }
    return out;
}

// Gives -1 for anything but a hex digit, which Unescape uses to refuse a bad code.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    const char l = ToLowerAscii(c);
    return (l >= 'a' && l <= 'f') ? l - 'a' + 10 : -1;
}

// Reads escaped text from `pos` up to (not including) an unescaped `stop` byte or the end.
bool Unescape(const std::string& line, size_t& pos, char stop, std::string& out) {
    // Reaching the end without meeting the stop byte also counts as success; callers look at pos
    // to tell the two apart.
    while (pos < line.size() && line[pos] != stop) {
        const char c = line[pos++];
        if (c != '\\') {
            out += c;
            continue;
        }
        if (pos >= line.size()) {
            return false;
        }
        const char e = line[pos++];
        if (e == '\\' || e == '"') {
            out += e;
        } else if (e == 'x' && pos + 1 < line.size() && HexDigit(line[pos]) >= 0 &&
                   HexDigit(line[pos + 1]) >= 0) {
            out += static_cast<char>(HexDigit(line[pos]) * 16 + HexDigit(line[pos + 1]));
            pos += 2;
        } else {
            return false;
        }
    }
    return true;
}

bool ParseNumber(const std::string& digits, uint32_t& out) {
    // Ten digits are enough for 4294967295 and cannot overflow the 64-bit sum; longer input is
    // refused even when it only has leading zeros.
    if (digits.empty() || digits.size() > 10) {
        return false;
    }
    uint64_t n = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            return false;
        }
        n = n * 10 + static_cast<uint64_t>(c - '0');
    }
    // Ten digits can still be too large: 4294967296 ends here.
    if (n > 0xFFFFFFFFull) {
        return false;
    }
    out = static_cast<uint32_t>(n);
    return true;
}

std::string Trim(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) {
        return "";
    }
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

bool ParseValue(const std::string& rest, SettingValue& v) {
    static const std::string kNumber = "number:";
    static const std::string kText = "text:\"";
    if (rest.compare(0, kNumber.size(), kNumber) == 0) {
        v.isNumber = true;
        return ParseNumber(rest.substr(kNumber.size()), v.number);
    }
    if (rest.compare(0, kText.size(), kText) != 0) {
        return false;
    }
    size_t pos = kText.size();
    // When pos is at the end, the closing quote is missing and the value is refused.
    if (!Unescape(rest, pos, '"', v.text) || pos >= rest.size()) {
        return false;
    }
    return pos + 1 == rest.size();  // nothing after the closing quote
}

bool ParseLine(const std::string& line, SettingValue& v) {
    // '=' inside a name is always escaped, so the first bare one splits name from value; bare
    // spaces around it are layout only (spaces in names are escaped too).
    const size_t sep = line.find('=');
    if (sep == std::string::npos) {
        return false;
    }
    const std::string rawName = Trim(line.substr(0, sep));
    size_t pos = 0;
    // A name must be used up whole; a raw zero byte in it would stop Unescape early and fails the
    // line.
    if (!Unescape(rawName, pos, '\0', v.name) || pos != rawName.size()) {
        return false;
    }
    // Trimming touches only the layout around the value, since spaces within a text lie between
    // its quotes.
    return ParseValue(Trim(line.substr(sep + 1)), v);
}

}  // namespace

// The pointer leads into the document's own list, so a later Set or parse may change or invalidate
// what it points to.
const SettingValue* SettingsDocument::Find(const std::string& name) const {
    for (const SettingsLine& line : lines) {
        if (line.isValue && EqualsNoCase(line.value.name, name)) {
            return &line.value;
        }
    }
    return nullptr;
}

void SettingsDocument::Set(const SettingValue& value) {
    for (SettingsLine& line : lines) {
        if (line.isValue && EqualsNoCase(line.value.name, value.name)) {
            // The entry keeps its place and the spelling it first had: setting "WIDTH" over
            // "Width" changes the value only.
            const std::string keptName = line.value.name;
            line.value = value;
            line.value.name = keptName;
            return;
        }
    }
    SettingsLine line;
    line.isValue = true;
    line.value = value;
    lines.push_back(line);
}

namespace {

void AddComment(SettingsDocument& doc, std::string text) {
    SettingsLine line;
    line.comment = std::move(text);
    doc.lines.push_back(line);
}

}  // namespace

// False means that some lines were not settings, not that the document is unusable: every good
// line is in it and the bad ones are kept as comments. The error text is written only in that
// case.
bool ParseSettings(const std::string& content, SettingsDocument& out, std::string& error) {
    out.lines.clear();
    std::string badLines;
    size_t start = 0;
    int lineNo = 0;
    while (start < content.size()) {
        size_t end = content.find('\n', start);
        if (end == std::string::npos) {
            end = content.size();
        }
        std::string line = content.substr(start, end - start);
        // Without a final line break this goes one past the size, which ends the loop.
        start = end + 1;
        ++lineNo;
        // Takes off the carriage return of a CRLF ending, which would otherwise follow the closing
        // quote and spoil the value.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        const std::string trimmed = Trim(line);
        if (line == kHeader) {
            continue;  // written afresh at the top
        }
        if (trimmed.empty() || trimmed[0] == '#') {
            // The untrimmed line is stored, so its indentation survives a rewrite.
            AddComment(out, line);
            continue;
        }
        SettingValue v;
        if (!ParseLine(line, v)) {
            badLines += (badLines.empty() ? "" : ", ") + std::to_string(lineNo);
            // With the prefix the line starts with '#', so once written back it reads as a comment
            // and is not reported again.
            AddComment(out, kKeptPrefix + line);
            continue;
        }
        // When a name occurs twice, the later value wins but stays at the first one's position.
        out.Set(v);
    }
    if (badLines.empty()) {
        return true;
    }
    const bool several = badLines.find(',') != std::string::npos;
    error =
        (several ? "lines " : "line ") + badLines + (several ? " are" : " is") + " not a setting";
    return false;
}

// Writes the header, then the lines in their stored order, each ended by a line break. Line breaks
// inside names and texts are escaped, so a value always fills exactly one line.
std::string FormatSettings(const SettingsDocument& doc) {
    std::string out = std::string(kHeader) + "\n";
    for (const SettingsLine& line : doc.lines) {
        if (!line.isValue) {
            out += line.comment + '\n';
            continue;
        }
        const SettingValue& v = line.value;
        out += Escape(v.name, true);
        out += '=';
        if (v.isNumber) {
            out += "number:" + std::to_string(v.number);
        } else {
            out += "text:\"" + Escape(v.text, false) + "\"";
        }
        out += '\n';
    }
    return out;
}
