#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "upload/RunProgress.h"

namespace {

using std::chrono::seconds;

// A run of two files (1,000 and 3,000 bytes) seen at each step: the bytes never pass a file's
// size, a failed file keeps only what it got across, and the rate and time left come with the
// first byte.
TEST(RunProgress, FollowsTheBytesOfTheRun) {
    RunRecord record;
    record.files.resize(2);
    record.files[0].path = "/study/IM1.dcm";
    record.files[0].size = 1000;
    record.files[1].path = "/study/IM2.dcm";
    record.files[1].size = 3000;
    const RunProgress::Clock::time_point start;
    RunProgress progress;
    progress.Begin(record, start);

    FileRecord sent;
    sent.outcome = FileOutcome::Sent;
    FileRecord failed;
    failed.outcome = FileOutcome::Failed;
    failed.bytesSent = 100;
    const struct {
        const char* label;
        std::function<void()> step;
        int at;  // seconds after the start
        std::string line;
    } steps[] = {
        {"before the first file", [] {}, 0, "0 B of 4.0 kB"},
        {"the first file under way",
         [&] {
             progress.Announce(1);
             progress.Sent(1, 500);
         },
         1, "IM1.dcm  500 B of 4.0 kB  500 B/s  7 s left"},
        {"the first file sent", [&] { progress.Ended(0, sent); }, 2,
         "IM1.dcm  1.0 kB of 4.0 kB  500 B/s  6 s left"},
        {"more than the second file's size",
         [&] {
             progress.Announce(2);
             progress.Sent(2, 5000);
         },
         4, "IM2.dcm  4.0 kB of 4.0 kB  1.0 kB/s  0 s left"},
        {"the second file failed", [&] { progress.Ended(1, failed); }, 4,
         "IM2.dcm  1.1 kB of 4.0 kB  275 B/s  11 s left"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.label);
        s.step();
        EXPECT_EQ(ProgressLine(progress.Take(start + seconds(s.at))), s.line);
    }
}

TEST(RunProgress, DurationsReadAsPeopleSayThem) {
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {0, "0 s"}, {59.4, "59 s"}, {60, "1 min 0 s"}, {200, "3 min 20 s"}, {7500, "2 h 5 min"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatDuration(c.seconds), c.text) << c.seconds;
    }
}

}  // namespace
