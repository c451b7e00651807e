#pragma once

// The timing the benchmarks share: best wall times of a few rounds, so that a busy machine
// distorts the figures least.
#include <chrono>
#include <cstddef>
#include <functional>

// One side's best time, and what its last round counted (files found, files read).
struct BestTime {
    double seconds = 1e300;
    std::size_t count = 0;
};

struct PairTimes {
    BestTime ours;
    BestTime peer;
    // Our speed over the peer's.
    double Ratio() const { return peer.seconds / ours.seconds; }
};

// Runs one round of the work and keeps its time when it is the best so far.
inline void TimeRound(const std::function<std::size_t()>& work, BestTime& best) {
    const auto start = std::chrono::steady_clock::now();
    best.count = work();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    best.seconds = took.count() < best.seconds ? took.count() : best.seconds;
}

// Ours and the peer's best of `rounds`, taken in turns: a load that comes or goes while the
// benchmark runs falls on both sides alike rather than on whichever ran then.
inline PairTimes BestOfTurns(const std::function<std::size_t()>& ours,
                             const std::function<std::size_t()>& peer, int rounds = 5) {
    PairTimes times;
    for (int round = 0; round < rounds; ++round) {
        TimeRound(ours, times.ours);
        TimeRound(peer, times.peer);
    }
    return times;
}
