#pragma once
// Reading what cirrolift-upload printed and the report it wrote, for tests that run the program.

#include <nlohmann/json.hpp>

#include <string>

// How many times `what` stands in `text` (overlaps counted).
inline size_t Count(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++count;
    }
    return count;
}

// The access code from the program's "Access code: CODE" line; empty when there is none.
inline std::string AccessCodeIn(const std::string& out) {
    const std::string prefix = "Access code: ";
    const size_t at = out.find(prefix);
    if (at == std::string::npos) {
        return std::string();
    }
    const size_t end = out.find('\n', at);
    return out.substr(at + prefix.size(), end - at - prefix.size());
}

// The report's entry for one file; empty when it lists no such path.
inline nlohmann::json FileEntry(const nlohmann::json& report, const std::string& path) {
    for (const nlohmann::json& file : report.at("files")) {
        if (file.at("path") == path) {
            return file;
        }
    }
    return nlohmann::json::object();
}
