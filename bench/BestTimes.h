#pragma once

// The timing the benchmarks share: best wall times of a few rounds, so that a busy machine
// distorts the figures least, and beside them the processor time the work took (this process's
// threads and the child processes it waited for), which a busy machine distorts far less.
#include <sys/resource.h>

#include <chrono>
#include <cstddef>
#include <functional>

// One side's best time, and what its last round counted (files found, files read).
struct BestTime {
    double seconds = 1e300;
    double cpuSeconds = 1e300;  // the least processor time of a round
    std::size_t count = 0;
};

struct PairTimes {
    BestTime ours;
    BestTime peer;
    // Our speed over the peer's.
    double Ratio() const { return peer.seconds / ours.seconds; }
    // The same in processor time: how much less work ours is than the peer's.
    double CpuRatio() const { return peer.cpuSeconds / ours.cpuSeconds; }
};

// User and system time so far of this process and of the children it has waited for.
inline double CpuSecondsSoFar() {
    double total = 0;
    for (const int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage usage{};
        ::getrusage(who, &usage);
        for (const timeval& time : {usage.ru_utime, usage.ru_stime}) {
            total += static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
        }
    }
    return total;
}

// Runs one round of the work and keeps its times when they are the best so far.
inline void TimeRound(const std::function<std::size_t()>& work, BestTime& best) {
    const double cpuBefore = CpuSecondsSoFar();
    const auto start = std::chrono::steady_clock::now();
    best.count = work();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    const double cpu = CpuSecondsSoFar() - cpuBefore;
    best.seconds = took.count() < best.seconds ? took.count() : best.seconds;
    best.cpuSeconds = cpu < best.cpuSeconds ? cpu : best.cpuSeconds;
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
