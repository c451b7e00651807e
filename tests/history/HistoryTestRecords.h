#pragma once

#include <string>
#include <vector>

#include "upload/RunRecord.h"

// A vCD run as it stands when its code is known: started, every file not started yet and 100
// bytes on disk, an expiry of 7 days.
inline RunRecord TestRun(const std::string& code, const std::vector<std::string>& paths) {
    RunRecord record;
    record.started = "2026-12-15T10:00:00Z";
    record.serviceUrl = "http://127.0.0.1:1/";
    record.accessCode = code;
    record.expireDays = 7;
    for (const std::string& path : paths) {
        FileRecord file;
        file.path = path;
        file.size = 100;
        record.files.push_back(file);
    }
    return record;
}
