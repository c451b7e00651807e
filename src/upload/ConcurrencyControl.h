#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

// How many files to keep in flight when the person leaves the number to the program. Over a
// wide-area link every file costs two round trips (its upload, then its registration), so the
// number that fills the link grows with the round-trip time and shrinks with the file size: a
// handful for large files near the service, dozens for small ones far away. No fixed number
// fits both, so the number is found while the files go, by watching how many files per second
// end sent:
//
//  - It starts at `initial`. Once those first files have all been sent with no request failed,
//    it leaps to as many files as carry `initialBytes` together (from the files' mean size), when
//    that is more: a small file costs as many round trips as a large one and next to nothing on
//    the link, so a run of small files that climbed from a few would spend most of its time
//    climbing. Two mebibytes in flight are what a 100 Mbit/s link carries during a file's two
//    round trips of 80 ms; on a slow uplink they are more than it needs, which costs a queue
//    for a while, not speed, and the measures below correct. The first files go before the
//    leap, each to its end, because each file in flight may be a connection of its own: a
//    service that takes only a few connections, or answers 503 past a few, has then refused one
//    of only a few. Any few answers would not do: one connection the service took can bring
//    several before another's refusal arrives.
//  - It goes on in a slow start like TCP's: every file sent makes room for one more,
//    up to twice the level the measure under way began with, so that the level doubles in about
//    one file's time while the rate of sent files grows by `growth` or more from one measure to
//    the next.
//  - Once the growth during a measure brings too little, the slow start ends. Its rates lag a
//    level that climbs this fast, so the level goes back to what the best rate seen
//    needs in flight (that rate times the shortest time a file took, and half again), between
//    half the level that measure began with and all of it; at `highest` it stays. After a leap
//    that the climb did not pass, no measure has seen fewer files in flight: when the files
//    there took over twice as long as the quickest, they waited for each other, and a service
//    that slows down when crowded would send more with fewer. The level then halves while a half
//    sends as many files per second (within `growth`), down to `initial`, and the first half
//    that sends fewer goes back. It holds there for `holdMeasures` measures; then it tries a step
//    of a quarter more, kept only when that grows the rate again. Each step in a row that brings
//    too little doubles the hold after it, up to 8 times `holdMeasures`.
//  - When the rate falls by `fall` or more at an unchanged level, it lowers the level by a
//    quarter.
//  - A request that fails at the transport level (refused, reset, timed out) or with a server
//    error halves the level, and so does an answer 429 or 503 from a service that is busy; the
//    latter's Retry-After (up to `longestHold`) also holds every new start until it has passed.
//    After either, growth goes on only by steps, and stays an eighth below the level of the cut
//    for 8 times `holdMeasures` measures; then it may step past it again. Failures of requests
//    that were under way before a cut do not cut again: another cut needs as many new files
//    started as the level allows.
//
// After the slow start, a measure begins when the last file started before the level last changed
// has ended (a file stalled then delays it until it ends or fails), and counts files sent until it
// has at least max(`filesPerLevel` x level, `fewestFiles`) and spans at least `shortestSpan`:
// files started together end together, so a shorter measure would see their rhythm more than
// their rate. In the slow start a measure follows the one before at once, and one level's worth
// of files (the level it began with) is enough: it judges a level that is still growing, where a
// wait and a second level's worth would cost the time the slow start is there to save.
// A measure in which the engine did not keep the level full (the end of the list, a hold) says
// nothing of the level: it only becomes the rate to compare the next one with, and in the slow
// start the level does not grow during it. One during which the service ended a connection
// gracefully (HTTP/2 servers do after so many requests: nginx every 1,000) is not even that:
// its files waited for a new connection, a dip that would read as a fall, so it is dropped and
// the next measure judges what it would have.
//
// Pure rules with the time passed in and no lock: the engine calls it under its own lock.
//
// For the transfer engine:
//  - Before starting a file, ask MayStart(now). When it is false because of a hold, wait until
//    HoldUntil() (or a cancel); when the level is full, wait until a file ends. Retries of a
//    request also wait until HoldUntil() when it lies further ahead than their own pause.
//  - Call FileStarted(now) when a file starts and FileEnded(now, started, sent) exactly once for
//    each started file when it ends, however it ends (sent, failed, cancelled), with the time
//    that file's FileStarted was given.
//  - Call RequestFailed(now) for every try that fails at the transport level or with a 5xx other
//    than 503, and ServiceBusy(now, retryAfter) for every 429 or 503, retried or not. Answers that
//    refuse one file (a 4xx) say nothing about the load and are not reported. A file that tries
//    again waits for room under the level and then calls TryStarted().
//  - After any of these calls the level may have changed: wake lanes that wait for room. With a
//  fixed number of transfers, do not use this class at all.
class ConcurrencyControl {
public:
    using Clock = std::chrono::steady_clock;

    struct Tuning {
        int initial = 4;
        std::uint64_t initialBytes = 2 << 20;  // in flight after the leap
        int lowest = 1;
        int highest = 64;
        double growth = 0.05;   // a raise is kept when the rate grows by this share or more
        double fall = 0.20;     // an unchanged level is lowered when the rate falls by this share
        int filesPerLevel = 2;  // a measure counts at least this many files per file in flight
                                // (one in the slow start)
        int fewestFiles = 8;
        Clock::duration shortestSpan = std::chrono::milliseconds(200);
        int holdMeasures = 3;
        Clock::duration longestHold = std::chrono::seconds(30);
    };

    ConcurrencyControl();
    // `bytesPerFile`: the mean size of the run's files, 0 when not known.
    explicit ConcurrencyControl(const Tuning& tuning, std::uint64_t bytesPerFile = 0);

    // Files that may be in flight now.
    int Level() const { return m_level; }
    int InFlight() const { return m_inFlight; }
    // No file starts before this; in the past when nothing holds.
    Clock::time_point HoldUntil() const { return m_holdUntil; }
    bool MayStart(Clock::time_point now) const;

    void FileStarted(Clock::time_point now);
    // A file in flight tries a request again after a failure, under the level of the moment:
    // like a file that starts, it lets a failure after it cut the level again.
    void TryStarted() { ++m_startsSinceCut; }
    // `started` is the time the file's FileStarted was given.
    void FileEnded(Clock::time_point now, Clock::time_point started, bool sent);
    // The service ended a connection gracefully: the measure under way says nothing of the level.
    void MeasureDisturbed() { m_disturbed = true; }
    void RequestFailed(Clock::time_point now);
    void ServiceBusy(Clock::time_point now, std::optional<Clock::duration> retryAfter);

private:
    void StartMeasure(Clock::time_point now);
    bool OneOfTheFirst(Clock::time_point started) const;
    void Judge(double rate, bool full);
    void EndSlowStart();
    void TakeBack(int level);
    void Lower(double basis);
    void Raise();
    void Cut(Clock::time_point now);

    Tuning m_tuning;
    int m_level;
    const int m_leap;      // the level the files' size asks for, once the first have gone
    bool m_leapt = false;  // the level leapt there
    std::vector<Clock::time_point> m_firstStarts;  // of the run's first `initial` files
    int m_firstSent = 0;                           // of those, the ones sent
    int m_inFlight = 0;
    Clock::time_point m_holdUntil{};

    bool m_slowStart = true;          // until growth brings too little, or a cut
    bool m_justRaised = false;        // the measure under way judges a raise
    int m_before = 0;                 // the level before that raise (or that descent step)
    bool m_justLowered = false;       // the measure under way judges a step of the descent
    double m_descentBasis = 0;        // files per second the step must keep
    std::optional<double> m_compare;  // files per second of the last measure, if comparable
    int m_holdLeft = 0;               // measures to wait before the next step up
    int m_holdNext;                   // the wait after the next step that brings too little
    static constexpr int kLongestHoldFactor = 8;
    bool m_cut = false;  // a cut happened; another needs new files started
    int m_startsSinceCut = 0;
    int m_ceiling = 0;  // the level at the last cut, if raises still stay below it
    int m_measuresSinceCut = 0;
    static constexpr int kCeilingHoldFactor = 8;
    static constexpr double kCrowdedFactor = 2;

    // What the slow start has seen, to know where to end it.
    double m_bestRate = 0;                                // files per second, its best measure
    Clock::duration m_shortest = Clock::duration::max();  // the quickest file sent

    // The measure under way.
    bool m_measuring = false;
    int m_measureLevel = 0;           // the level it began with
    Clock::time_point m_changedAt{};  // files started before this are of the level before
    int m_oldLeft = 0;                // of those, the ones still in flight
    Clock::time_point m_measureFrom{};
    int m_sent = 0;
    bool m_full = true;
    bool m_disturbed = false;  // the service ended a connection during it
};
