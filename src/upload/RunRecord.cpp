/*
 * Converts run and file outcomes to and from their spellings, and builds and completes the
 * per-file records of a run. One table for each enum serves both directions, so a name and its
 * parsing cannot drift apart. RecordsOf makes the list before the run, and
 * GiveUnstartedTheirReason fills its gaps once the run's end is known.
 */
#include "upload/RunRecord.h"

#include <algorithm>
#include <iterator>

#include "support/FileSystem.h"
#include "upload/UploadTexts.h"

namespace {

struct OutcomeName {
    FileOutcome outcome;
    const char* name;
};
// These words are stored and read back, so changing one makes entries written with the old word
// unreadable to FileOutcomeFromName.
constexpr OutcomeName kOutcomeNames[] = {
    {FileOutcome::Sent, "sent"},
    {FileOutcome::Failed, "failed"},
    {FileOutcome::NotStarted, "skipped"},
    {FileOutcome::Uncertain, "uncertain"},
};

struct EndName {
    RunEnd end;
    const char* name;
};
constexpr EndName kEndNames[] = {
    {RunEnd::NotStarted, "not started"}, {RunEnd::Completed, "completed"},
    {RunEnd::Cancelled, "cancelled"},    {RunEnd::StoppedAnswering, "stopped answering"},
    {RunEnd::SetupFailed, "failed"},
};

}  // namespace

const char* FileOutcomeName(FileOutcome outcome) {
    for (const OutcomeName& entry : kOutcomeNames) {
        if (entry.outcome == outcome) {
            return entry.name;
        }
    }
    // Reached only by a value absent from the table; read back, it becomes Failed.
    return "failed";
}

bool FileOutcomeFromName(const std::string& name, FileOutcome& outcome) {
    for (const OutcomeName& entry : kOutcomeNames) {
        // The match is exact, case included: "Sent" is not recognised.
        if (name == entry.name) {
            outcome = entry.outcome;
            return true;
        }
    }
    return false;
}

const char* RunEndName(RunEnd end) {
    for (const EndName& entry : kEndNames) {
        if (entry.end == end) {
            return entry.name;
        }
    }
    return "failed";
}

bool RunEndFromName(const std::string& name, RunEnd& end) {
    for (const EndName& entry : kEndNames) {
        if (name == entry.name) {
            end = entry.end;
            return true;
        }
    }
    return false;
}

uint32_t RunRecord::Count(FileOutcome outcome) const {
    return static_cast<uint32_t>(
        std::count_if(files.begin(), files.end(),
                      [outcome](const FileRecord& file) { return file.outcome == outcome; }));
}

bool RunRecord::AllSent() const {
    // A record with neither files nor unreadable paths passes, as 0 equals 0.
    return unreadable.empty() && Count(FileOutcome::Sent) == files.size();
}

// Call it after `end` and, for a failed setup, `setupFailure` are set, since the reason is built
// from them.
void GiveUnstartedTheirReason(RunRecord& record) {
    std::string reason;
    switch (record.end) {
        case RunEnd::Cancelled:
            reason = kReasonCancelled;
            break;
        case RunEnd::StoppedAnswering:
            reason = kReasonStoppedAnswering;
            break;
        case RunEnd::SetupFailed:
            reason = kReasonNotSent + record.setupFailure;
            break;
        default:
            return;
    }
    for (FileRecord& file : record.files) {
        // A reason already present is kept, so a second call changes nothing.
        if (file.outcome == FileOutcome::NotStarted && file.reason.empty()) {
            file.reason = reason;
        }
    }
}

std::vector<FileRecord> RecordsOf(const std::vector<std::string>& paths) {
    std::vector<FileRecord> records;
    records.reserve(paths.size());
    for (const std::string& path : paths) {
        FileRecord record;
        record.path = path;
        uint64_t size = 0;
        // An empty file gets a size of 0, while one whose size can't be read keeps it unset. Both
        // stay in the list, so records match `paths` by position.
        if (RegularFileSize(path, size)) {
            record.size = size;
        }
        records.push_back(std::move(record));
    }
    return records;
}
