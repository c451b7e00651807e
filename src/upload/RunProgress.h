#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "upload/RunRecord.h"

// The bytes of a run as they go, for a front end's progress: how much of the run's total was
// sent, at what rate, how long the rest should take, and which file is under way. The worker's
// threads tell it through the reporter's calls; the front end reads a snapshot whenever it
// redraws. Time is passed in, so the figures are tested without waiting.
class RunProgress {
public:
    using Clock = std::chrono::steady_clock;

    struct Snapshot {
        std::string currentFile;  // the path of the file announced last; empty before the first
        std::uint64_t bytesSent = 0;
        std::uint64_t bytesTotal = 0;
        double bytesPerSecond = 0;          // 0 until a byte has gone
        std::optional<double> secondsLeft;  // unknown until a byte has gone
    };

    // The run's files with their sizes as it began (OnRunStarted).
    void Begin(const RunRecord& record, Clock::time_point now);
    // The file numbered `index` (from 1, as announced) is about to be sent.
    void Announce(std::uint32_t index);
    // Bytes of the file numbered `index` sent so far (OnUploadBytesSent).
    void Sent(std::uint32_t index, std::uint64_t sent);
    // The file at `index` (from 0, in the record) has ended with what it sent.
    void Ended(std::uint32_t index, const FileRecord& file);

    Snapshot Take(Clock::time_point now) const;

private:
    mutable std::mutex m_lock;
    std::vector<std::uint64_t> m_sizes;
    std::vector<std::uint64_t> m_sent;  // per file, never above its size
    std::uint64_t m_nSent = 0;          // the sum of m_sent
    std::uint64_t m_nTotal = 0;
    std::uint32_t m_nCurrent = 0;
    std::vector<std::string> m_paths;
    Clock::time_point m_start;
};

// The line shown under a progress bar: "IM3.dcm  1.2 MB of 5.6 MB  350 kB/s  12 s left", the
// parts not yet known left out.
std::string ProgressLine(const RunProgress::Snapshot& snapshot);
// A duration as people read it: "12 s", "3 min 20 s", "2 h 5 min".
std::string FormatDuration(double seconds);
