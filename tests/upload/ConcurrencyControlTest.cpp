// The choice of how many files to keep in flight, in-process with made-up times: single events
// where the rule is exact, and whole runs over a model link where what counts is the share of
// the link the choice reaches.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "upload/ConcurrencyControl.h"

namespace {

using Clock = ConcurrencyControl::Clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

const Clock::time_point t0 = Clock::time_point() + std::chrono::hours(1);

Clock::duration Seconds(double value) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(value));
}

// A wide-area link with one round-trip time and one bottleneck shared by every file in flight.
// A file takes two round trips (its upload and its registration) and its bytes' time on the
// bottleneck. With n in flight, the bottleneck is either busy only while it carries bytes, so
// that files pass at once while n fit into the round trips (a sharp knee), or busy with every
// file for the whole of its time (a soft knee: each file more adds its bytes' time to all). Real
// links lie between. A service that slows down when crowded adds `crowdCost` per file in flight
// past `comfortable`.
struct Link {
    double rtt;  // seconds
    double kib;  // file size
    bool soft = false;
    double mbit = 100;  // bottleneck
    int comfortable = 1 << 20;
    double crowdCost = 0;   // seconds
    int accepts = 1 << 20;  // files at once past which the service answers 503 at once

    double FileSeconds(int inFlight) const {
        const double bytesTime = kib * 1024 * 8 / (mbit * 1e6);
        const double shared = soft ? 2 * rtt + inFlight * bytesTime
                                   : std::max(2 * rtt + bytesTime, inFlight * bytesTime);
        return shared + std::max(inFlight - comfortable, 0) * crowdCost;
    }
    // The best files per second at any level up to `highest`.
    double BestRate(int highest) const {
        double best = 0;
        for (int n = 1; n <= highest; ++n) {
            best = std::max(best, n / FileSeconds(n));
        }
        return best;
    }
};

struct Outcome {
    double filesPerSecond = 0;  // over the second half of the files
    double wholeRun = 0;        // files per second over the whole run, the climb included
    std::vector<int> levels;    // each level the control chose, in order
    int refused = 0;            // 503 answers, each of which sends its file again later
};

struct Flight {
    Clock::time_point start;
    bool refused;
};

// An engine that keeps as many files in flight as the control allows (at most `supply` at
// once, as at the end of a list), with the files' times spread by up to `jitter` either way.
Outcome Drive(ConcurrencyControl& control, const Link& link, int files, double jitter = 0.1,
              int supply = 1 << 20) {
    std::mt19937 random(7);
    std::multimap<Clock::time_point, Flight> ends;
    Clock::time_point now = t0;
    Clock::time_point halfway = t0;
    Outcome run;
    run.levels.push_back(control.Level());
    int started = 0;
    int ended = 0;
    while (ended < files) {
        while (started < files && control.InFlight() < supply && control.MayStart(now)) {
            control.FileStarted(now);
            const double spread = 1 - jitter + 2 * jitter * (random() / double(random.max()));
            const bool refused = control.InFlight() > link.accepts;
            const double seconds = refused ? 2 * link.rtt : link.FileSeconds(control.InFlight());
            ends.emplace(now + Seconds(seconds * spread), Flight{now, refused});
            ++started;
        }
        if (ends.empty()) {
            now = std::max(now, control.HoldUntil());
            continue;
        }
        now = ends.begin()->first;
        const Flight flight = ends.begin()->second;
        ends.erase(ends.begin());
        if (flight.refused) {
            control.ServiceBusy(now, seconds(1));
            control.FileEnded(now, flight.start, false);
            ++run.refused;
            --started;
            continue;
        }
        control.FileEnded(now, flight.start, true);
        if (++ended == files / 2) {
            halfway = now;
        }
        if (control.Level() != run.levels.back()) {
            run.levels.push_back(control.Level());
        }
    }
    run.filesPerSecond = (files - files / 2) / std::chrono::duration<double>(now - halfway).count();
    run.wholeRun = files / std::chrono::duration<double>(now - t0).count();
    return run;
}

// The control as the engine makes it for a run of the link's files, which knows their size and
// may leap to more files in flight once its first files are sent; or, as a run whose
// files could not be measured, one that climbs from a few.
ConcurrencyControl ControlFor(const Link& link, bool sized) {
    return ConcurrencyControl(ConcurrencyControl::Tuning{},
                              sized ? static_cast<std::uint64_t>(link.kib * 1024) : 0);
}

std::string Levels(const std::vector<int>& levels) {
    std::string text;
    for (const int level : levels) {
        text += (text.empty() ? "" : " ") + std::to_string(level);
    }
    return text;
}

struct LinkCase {
    const char* name;
    Link link;
    double share;   // of the best rate the model allows at up to 64 in flight
    int highestOk;  // the level must end at or below this (noise may keep a raise that brings
                    // little: that costs memory, not speed)
};

const LinkCase kLinkCases[] = {
    // Large files: a few in flight fill the link; more only queue.
    {"LargeFilesNearby", {0.010, 512}, 0.9, 24},
    {"LargeFilesAt50ms", {0.050, 512}, 0.9, 32},
    {"LargeFilesAt150ms", {0.150, 512}, 0.9, 32},
    {"LargeFilesAt50msSoft", {0.050, 512, true}, 0.8, 64},
    {"LargeFilesAt150msSoft", {0.150, 512, true}, 0.8, 64},
    // Round trips are the limit: the level must climb far past four.
    {"MediumFilesAt50ms", {0.050, 128}, 0.9, 64},
    {"MediumFilesAt50msSoft", {0.050, 128, true}, 0.8, 64},
    {"SmallFilesAt50ms", {0.050, 16}, 0.9, 64},
    {"SmallFilesAt150ms", {0.150, 16}, 0.9, 64},
    // A service that slows down past 12 (24) at once: the best is to stay near that.
    {"CrowdedService", {0.010, 16, false, 100, 12, 0.010}, 0.8, 24},
    {"CrowdedServiceFarAway", {0.050, 16, false, 100, 24, 0.020}, 0.75, 40},
    // A slow uplink, where small files leap to far more than it needs.
    {"SmallFilesOnASlowUplink", {0.050, 16, false, 10}, 0.9, 64},
    {"MediumFilesOnASlowUplinkSoft", {0.050, 128, true, 10}, 0.8, 64},
};

class ConcurrencyControlLinkTest : public testing::TestWithParam<LinkCase> {};

TEST_P(ConcurrencyControlLinkTest, ReachesMostOfWhatTheLinkAllows) {
    const LinkCase& c = GetParam();
    for (const bool sized : {false, true}) {
        ConcurrencyControl control = ControlFor(c.link, sized);
        const Outcome run = Drive(control, c.link, 4000);
        SCOPED_TRACE(std::string(sized ? "with" : "without") +
                     " the files' size, levels: " + Levels(run.levels));
        EXPECT_GE(run.filesPerSecond, c.share * c.link.BestRate(64));
        EXPECT_LE(control.Level(), c.highestOk);
        EXPECT_LE(*std::max_element(run.levels.begin(), run.levels.end()), 64);
    }
}

INSTANTIATE_TEST_SUITE_P(Links, ConcurrencyControlLinkTest, testing::ValuesIn(kLinkCases),
                         [](const testing::TestParamInfo<LinkCase>& info) {
                             return std::string(info.param.name);
                         });

struct ShortRunCase {
    const char* name;
    Link link;
    int files;
    double share;       // of the best rate at up to 64 in flight, over the whole run
    double shareSized;  // the same, with the files' size known (as it is to the engine)
};

// Runs so short that the climb from a few files in flight is most of them: small files far away
// want 64 at once, and 300 of them are sent in two dozen round trips at that level. Known to be
// small, they are there after the first few requests.
const ShortRunCase kShortRunCases[] = {
    {"SmallFilesAt50ms", {0.050, 16}, 300, 0.42, 0.7},
    {"SmallFilesAt50msSoft", {0.050, 16, true}, 300, 0.5, 0.75},
    {"MediumFilesAt50ms", {0.050, 128}, 300, 0.93, 0.93},
    {"LargeFilesAt150ms", {0.150, 512}, 300, 0.95, 0.95},
};

class ConcurrencyControlShortRunTest : public testing::TestWithParam<ShortRunCase> {};

TEST_P(ConcurrencyControlShortRunTest, ClimbsWithinAFewRoundTrips) {
    const ShortRunCase& c = GetParam();
    for (const bool sized : {false, true}) {
        ConcurrencyControl control = ControlFor(c.link, sized);
        const Outcome run = Drive(control, c.link, c.files);
        SCOPED_TRACE(std::string(sized ? "with" : "without") +
                     " the files' size, levels: " + Levels(run.levels));
        EXPECT_GE(run.wholeRun, (sized ? c.shareSized : c.share) * c.link.BestRate(64));
    }
}

INSTANTIATE_TEST_SUITE_P(Links, ConcurrencyControlShortRunTest, testing::ValuesIn(kShortRunCases),
                         [](const testing::TestParamInfo<ShortRunCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(ConcurrencyControlTest, BacksOffToWhatAServiceAccepts) {
    // Small files far away would want 64 at once; the service answers 503 past 16.
    Link link{0.150, 16};
    link.accepts = 16;
    for (const bool sized : {false, true}) {
        ConcurrencyControl control = ControlFor(link, sized);
        const Outcome run = Drive(control, link, 4000);
        SCOPED_TRACE(std::string(sized ? "with" : "without") +
                     " the files' size, levels: " + Levels(run.levels));
        EXPECT_LE(control.Level(), 16);
        EXPECT_GE(run.filesPerSecond, 0.75 * 16 / link.FileSeconds(16));
        EXPECT_LT(run.refused, 4000 / 20) << "refusals stay rare once the limit is known";
    }
}

struct LeapCase {
    const char* name;
    std::uint64_t bytesPerFile;
    int level;  // once the first four files are sent: the leap, else what the slow start made
};

TEST(ConcurrencyControlTest, LeapsToTwoMebibytesInFlightOnceTheFirstFilesAreSent) {
    const LeapCase cases[] = {
        {"16 KiB", 16 << 10, 64}, {"128 KiB", 128 << 10, 16}, {"700 KiB", 700 << 10, 5},
        {"100 bytes", 100, 64},   {"8 MiB", 8 << 20, 5},      {"not known", 0, 5},
    };
    for (const LeapCase& c : cases) {
        SCOPED_TRACE(c.name);
        ConcurrencyControl control(ConcurrencyControl::Tuning{}, c.bytesPerFile);
        for (int i = 0; i < 4; ++i) {
            control.FileStarted(t0);
        }
        for (int i = 0; i < 3; ++i) {
            control.FileEnded(t0 + milliseconds(100), t0, true);
        }
        EXPECT_EQ(control.Level(), 5);
        control.FileEnded(t0 + milliseconds(100), t0, true);
        EXPECT_EQ(control.Level(), c.level);
    }
}

TEST(ConcurrencyControlTest, TheLeapWaitsForEveryOneOfTheFirstFiles) {
    // A service that takes three connections: three lanes send file after file while the fourth
    // lane's refusal is still on its way. Files after the first do not stand for it.
    ConcurrencyControl control(ConcurrencyControl::Tuning{}, 16 << 10);
    for (int i = 0; i < 4; ++i) {
        control.FileStarted(t0);
    }
    Clock::time_point now = t0;
    for (int round = 1; round <= 3; ++round) {
        const Clock::time_point started = now;
        now += milliseconds(10);
        for (int lane = 0; lane < 3; ++lane) {
            control.FileEnded(now, round == 1 ? t0 : started, true);
            control.FileStarted(now);
        }
    }
    EXPECT_LE(control.Level(), 8);
    control.RequestFailed(now);
    control.FileEnded(now, t0, false);
    EXPECT_LE(control.Level(), 4);
}

TEST(ConcurrencyControlTest, AFailureAmongTheFirstFilesLeavesNoLeap) {
    ConcurrencyControl control(ConcurrencyControl::Tuning{}, 16 << 10);
    for (int i = 0; i < 4; ++i) {
        control.FileStarted(t0);
    }
    control.RequestFailed(t0 + milliseconds(50));
    for (int i = 0; i < 4; ++i) {
        control.FileEnded(t0 + milliseconds(100), t0, true);
    }
    EXPECT_EQ(control.Level(), 2);
}

TEST(ConcurrencyControlTest, ALeapWhoseFilesWaitedForRoundTripsOnlyIsKept) {
    // Small files far away: 64 at once still take their two round trips and no more, so fewer
    // would send fewer, and the level stays where it leapt.
    const Link link{0.150, 16};
    ConcurrencyControl control = ControlFor(link, true);
    const Outcome run = Drive(control, link, 4000);
    SCOPED_TRACE("levels: " + Levels(run.levels));
    const auto leap = std::find(run.levels.begin(), run.levels.end(), 64);
    ASSERT_NE(leap, run.levels.end());
    EXPECT_EQ(*std::min_element(leap, run.levels.end()), 64);
}

TEST(ConcurrencyControlTest, StartsWithAFewAndWaitsForRoom) {
    ConcurrencyControl control;
    EXPECT_EQ(control.Level(), 4);
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(control.MayStart(t0));
        control.FileStarted(t0);
    }
    EXPECT_FALSE(control.MayStart(t0));
    control.FileEnded(t0 + milliseconds(10), t0, true);
    EXPECT_TRUE(control.MayStart(t0 + milliseconds(10)));
}

TEST(ConcurrencyControlTest, InTheSlowStartEachFileSentMakesRoomForOneMoreUpToADoubling) {
    ConcurrencyControl control;
    for (int i = 0; i < 4; ++i) {
        control.FileStarted(t0);
    }
    // Each file sent is followed by two starts, as the engine fills the room at once.
    const Clock::time_point first = t0 + milliseconds(100);
    for (int i = 0; i < 4; ++i) {
        control.FileEnded(first, t0, true);
        EXPECT_EQ(control.Level(), 5 + i);
        while (control.MayStart(first)) {
            control.FileStarted(first);
        }
    }
    // The measure under way began at 4 and has not counted its files yet: no more room.
    control.FileEnded(first + milliseconds(50), first, true);
    EXPECT_EQ(control.Level(), 8);
}

TEST(ConcurrencyControlTest, ClimbsWhileTheRateGrowsAndTakesBackGrowthThatBringsNothing) {
    // 64 KiB files at 50 ms on a link that carries 15 of them in two round trips: the 16th fills
    // it (no jitter: exact). The climb outruns the rates, which lag it by a file's time; once they
    // stop growing it gives back at least the last doubling, but keeps what fills the link.
    const Link link{0.050, 64, false, 64 * 1024 * 8 / (0.100 / 15) / 1e6};
    ConcurrencyControl control;
    const Outcome run = Drive(control, link, 600, 0);
    SCOPED_TRACE("levels: " + Levels(run.levels));
    const auto peak = std::max_element(run.levels.begin(), run.levels.end());
    ASSERT_NE(peak + 1, run.levels.end());
    for (auto level = run.levels.begin(); level != peak; ++level) {
        EXPECT_EQ(*(level + 1), *level + 1) << "one more per file sent";
    }
    EXPECT_GT(*peak, 16);
    EXPECT_LE(*(peak + 1), (*peak + 1) / 2);
    EXPECT_GE(*(peak + 1), 16);
}

TEST(ConcurrencyControlTest, ALevelTheEngineCannotFillIsNotRaised) {
    ConcurrencyControl control;
    const Outcome run = Drive(control, Link{0.150, 16}, 400, 0.1, 3);
    EXPECT_EQ(Levels(run.levels), "4");
}

struct BusyCase {
    const char* name;
    std::optional<Clock::duration> retryAfter;
    Clock::duration hold;
};

TEST(ConcurrencyControlTest, ABusyServiceHalvesTheLevelAndHoldsNewStartsForItsRetryAfter) {
    const BusyCase cases[] = {
        {"no Retry-After", std::nullopt, seconds(0)},
        {"Retry-After 5 s", seconds(5), seconds(5)},
        {"Retry-After 0", seconds(0), seconds(0)},
        {"a day, held to the longest hold", std::chrono::hours(24), seconds(30)},
        {"negative", seconds(-3), seconds(0)},
    };
    for (const BusyCase& c : cases) {
        SCOPED_TRACE(c.name);
        ConcurrencyControl::Tuning tuning;
        tuning.initial = 16;
        ConcurrencyControl control(tuning);
        control.FileStarted(t0);
        control.ServiceBusy(t0, c.retryAfter);
        EXPECT_EQ(control.Level(), 8);
        EXPECT_EQ(control.HoldUntil() > t0, c.hold > seconds(0));
        if (c.hold > seconds(0)) {
            EXPECT_FALSE(control.MayStart(t0 + c.hold - milliseconds(1)));
        }
        EXPECT_TRUE(control.MayStart(t0 + c.hold));
    }
}

TEST(ConcurrencyControlTest, FailuresOfWorkUnderWayCutOnceAndNewWorkMayCutAgain) {
    ConcurrencyControl::Tuning tuning;
    tuning.initial = 32;
    ConcurrencyControl control(tuning);
    for (int i = 0; i < 32; ++i) {
        control.FileStarted(t0);
    }
    // A restarted service resets every connection at once.
    for (int i = 0; i < 32; ++i) {
        control.RequestFailed(t0 + milliseconds(1));
        control.FileEnded(t0 + milliseconds(1), t0, false);
    }
    EXPECT_EQ(control.Level(), 16);
    for (int i = 0; i < 15; ++i) {
        control.FileStarted(t0 + milliseconds(2));
    }
    control.RequestFailed(t0 + milliseconds(3));
    EXPECT_EQ(control.Level(), 16) << "failures before a level's worth of new files: no cut";
    control.FileStarted(t0 + milliseconds(4));
    control.ServiceBusy(t0 + milliseconds(5), std::nullopt);
    EXPECT_EQ(control.Level(), 8);
}

// Keeps the level's files in flight and ends `files` of them evenly over `seconds`, each followed
// by a start, as an engine at a steady rate does.
Clock::time_point SendSteadily(ConcurrencyControl& control, std::deque<Clock::time_point>& flying,
                               Clock::time_point now, int files, double seconds) {
    for (int i = 0; i < files; ++i) {
        while (static_cast<int>(flying.size()) < control.Level()) {
            control.FileStarted(now);
            flying.push_back(now);
        }
        now += Seconds(seconds / files);
        control.FileEnded(now, flying.front(), true);
        flying.pop_front();
    }
    return now;
}

TEST(ConcurrencyControlTest, ADipWhileTheServiceEndedAConnectionIsNotAFall) {
    for (const bool disturbed : {true, false}) {
        SCOPED_TRACE(disturbed ? "a connection ended" : "nothing ended");
        ConcurrencyControl::Tuning tuning;
        tuning.initial = 8;
        tuning.highest = 8;
        ConcurrencyControl control(tuning);
        std::deque<Clock::time_point> flying;
        // 40 files a second: two measures of the slow start (8 files each; nothing can grow at the
        // top), then three of 8 files left over from the one before and 16 of its own.
        Clock::time_point now = SendSteadily(control, flying, t0, 16 + 3 * 24, 2.2);
        ASSERT_EQ(control.Level(), 8);
        // Half the rate for one measure: its files waited for a new connection, or the link is
        // worse.
        if (disturbed) {
            control.MeasureDisturbed();
        }
        SendSteadily(control, flying, now, 24, 1.2);
        EXPECT_EQ(control.Level(), disturbed ? 8 : 6);
    }
}

TEST(ConcurrencyControlTest, NeverGoesBelowOneFile) {
    ConcurrencyControl control;
    Clock::time_point now = t0;
    for (int i = 0; i < 10; ++i) {
        control.FileStarted(now);
        control.RequestFailed(now);
        control.FileEnded(now, now, false);
        now += seconds(1);
    }
    EXPECT_EQ(control.Level(), 1);
    EXPECT_TRUE(control.MayStart(now));
}

TEST(ConcurrencyControlTest, AfterACutTheLevelGrowsByStepsOnly) {
    ConcurrencyControl::Tuning tuning;
    tuning.initial = 16;
    tuning.holdMeasures = 0;
    ConcurrencyControl control(tuning);
    control.FileStarted(t0);
    control.RequestFailed(t0);
    control.FileEnded(t0, t0, false);
    ASSERT_EQ(control.Level(), 8);
    // Round trips are the limit, so every raise pays: steps of a quarter, not doublings.
    const Outcome run = Drive(control, Link{0.150, 16}, 200, 0);
    ASSERT_GE(run.levels.size(), 3u) << Levels(run.levels);
    EXPECT_EQ(Levels({run.levels.begin(), run.levels.begin() + 3}), "8 10 12");
}

}  // namespace
