#include "upload/ConcurrencyControl.h"

#include <algorithm>
#include <cmath>

ConcurrencyControl::ConcurrencyControl() : ConcurrencyControl(Tuning{}) {}

namespace {

int LeapLevel(const ConcurrencyControl::Tuning& tuning, std::uint64_t bytesPerFile) {
    const std::uint64_t bySize = bytesPerFile > 0 ? tuning.initialBytes / bytesPerFile : 0;
    const auto highest = static_cast<std::uint64_t>(std::max(tuning.highest, 0));
    const int wanted = static_cast<int>(std::min(bySize, highest));
    return std::clamp(std::max(wanted, tuning.initial), tuning.lowest, tuning.highest);
}

}  // namespace

ConcurrencyControl::ConcurrencyControl(const Tuning& tuning, std::uint64_t bytesPerFile)
    : m_tuning(tuning),
      m_level(std::clamp(tuning.initial, tuning.lowest, tuning.highest)),
      m_leap(LeapLevel(tuning, bytesPerFile)),
      m_holdNext(tuning.holdMeasures) {}

bool ConcurrencyControl::MayStart(Clock::time_point now) const {
    return m_inFlight < m_level && now >= m_holdUntil;
}

void ConcurrencyControl::FileStarted(Clock::time_point now) {
    if (!m_measuring) {
        StartMeasure(now);
    }
    ++m_inFlight;
    ++m_startsSinceCut;
    if (m_firstStarts.size() < static_cast<std::size_t>(m_tuning.initial)) {
        m_firstStarts.push_back(now);
    }
}

void ConcurrencyControl::FileEnded(Clock::time_point now, Clock::time_point started, bool sent) {
    // The ending file still counts: a level is full when every lane was busy until it ended. In
    // the slow start the level grows under the lanes; the room it makes is not theirs to fill yet.
    if (m_inFlight < m_measureLevel) {
        m_full = false;
    }
    m_inFlight = std::max(m_inFlight - 1, 0);
    if (m_oldLeft > 0) {
        // Until the files started before the last change have ended, the ends mix both levels.
        // A file started at the very moment of the change is taken for one of them.
        if (started <= m_changedAt) {
            --m_oldLeft;
        }
        m_oldLeft = std::min(m_oldLeft, m_inFlight);
        if (m_oldLeft == 0) {
            m_measureFrom = now;
            m_sent = 0;
            m_full = true;
        }
        return;
    }
    if (sent) {
        m_shortest = std::min(m_shortest, now - started);
        ++m_sent;
        if (OneOfTheFirst(started) && ++m_firstSent == m_tuning.initial && m_slowStart && !m_cut &&
            m_leap > m_level) {
            // The first files have all gone, none refused: the service takes a few at once, and
            // the level leaps to what the files' size asks for. The measures start afresh there.
            m_level = m_leap;
            m_leapt = true;
            StartMeasure(now);
            return;
        }
        if (m_slowStart && m_full) {
            // Each file sent makes room for one more, up to twice the level the measure began
            // with: the level doubles in about one file's time, as no measure waits to judge it.
            m_level = std::min({m_level + 1, m_measureLevel * 2, m_tuning.highest});
        }
    }
    const Clock::duration span = now - m_measureFrom;
    const int filesPerLevel = m_slowStart || m_justLowered ? 1 : m_tuning.filesPerLevel;
    if (m_sent < std::max(m_measureLevel * filesPerLevel, m_tuning.fewestFiles) ||
        span < m_tuning.shortestSpan) {
        return;
    }
    Judge(m_sent / std::chrono::duration<double>(span).count(), m_full);
    StartMeasure(now);
}

// Whether a file that started at `started` was one of the run's first `initial`. Each of them
// went over a connection of its own, so all of them sent show that the service takes that many.
bool ConcurrencyControl::OneOfTheFirst(Clock::time_point started) const {
    return !m_leapt &&
           std::find(m_firstStarts.begin(), m_firstStarts.end(), started) != m_firstStarts.end();
}

void ConcurrencyControl::RequestFailed(Clock::time_point now) {
    Cut(now);
}

void ConcurrencyControl::ServiceBusy(Clock::time_point now,
                                     std::optional<Clock::duration> retryAfter) {
    if (retryAfter) {
        const Clock::duration hold =
            std::clamp(*retryAfter, Clock::duration::zero(), m_tuning.longestHold);
        m_holdUntil = std::max(m_holdUntil, now + hold);
    }
    Cut(now);
}

void ConcurrencyControl::StartMeasure(Clock::time_point now) {
    m_measuring = true;
    m_measureLevel = m_level;
    m_changedAt = now;
    // The slow start measures while its level grows: the files of the levels before belong to it.
    m_oldLeft = m_slowStart ? 0 : m_inFlight;
    m_measureFrom = now;
    m_sent = 0;
    m_full = true;
}

void ConcurrencyControl::Judge(double rate, bool full) {
    if (m_disturbed) {
        m_disturbed = false;
        return;
    }
    const std::optional<double> before = m_compare;
    const bool judgingRaise = m_justRaised;
    const bool judgingDescent = m_justLowered;
    ++m_measuresSinceCut;
    m_compare = rate;
    m_justRaised = false;
    m_justLowered = false;
    if (!full) {
        // The engine had no more files to start, or a hold kept them back: nothing to learn.
        return;
    }
    if (m_slowStart) {
        m_bestRate = std::max(m_bestRate, rate);
        if (before && rate < *before * (1 + m_tuning.growth)) {
            EndSlowStart();
        }
        return;
    }
    if (judgingDescent) {
        if (rate >= m_descentBasis * (1 - m_tuning.growth)) {
            Lower(std::max(rate, m_descentBasis));
        } else {
            TakeBack(m_before);
        }
        return;
    }
    if (judgingRaise && before) {
        if (rate >= *before * (1 + m_tuning.growth)) {
            m_holdNext = m_tuning.holdMeasures;
            Raise();
            return;
        }
        TakeBack(m_before);
        return;
    }
    if (before && rate <= *before * (1 - m_tuning.fall)) {
        m_level = std::max(m_tuning.lowest, m_level - std::max(1, m_level / 4));
        m_holdLeft = m_holdNext = m_tuning.holdMeasures;
        return;
    }
    if (m_holdLeft > 0) {
        --m_holdLeft;
        return;
    }
    Raise();
}

// The growth during the last measure brought too little. Files take a while to end, so a rate
// lags the level that a climb of a doubling per measure has reached: the level goes back to
// what the best rate seen needs in flight (that rate times the shortest time a file took, and
// half again for the unevenness of the files), never above the level that measure began with
// and never below half of it, the level whose growth was still seen to pay. Files that share a
// link end later the more of them are in flight, so the rates of a climb understate the link:
// large files would otherwise come back to too few. At the highest level nothing grew, so
// nothing is taken back.
//
// A leap was a guess from the files' size that no measure below it has checked: a service that
// slows down when crowded sends fewer files per second the more are in flight, which no climb
// from there shows. When the slow start ends without a level past the leap, and the files took
// on average over `kCrowdedFactor` times as long as the quickest, they waited for each other (at
// a full link or a crowded service), and fewer may send as many: the level descends by halves
// to `initial`, each half kept while it sends as many files per second (within `growth`), and
// the first that sends fewer goes back. Files that took about the quickest time at the leap's
// level waited for round trips only, and fewer would send fewer.
void ConcurrencyControl::EndSlowStart() {
    const std::optional<double> last = m_compare;
    if (m_measureLevel >= m_tuning.highest) {
        m_slowStart = false;
    } else {
        const double needed = 1.5 * m_bestRate * std::chrono::duration<double>(m_shortest).count();
        TakeBack(std::clamp(static_cast<int>(std::ceil(std::min<double>(needed, m_measureLevel))),
                            std::max(m_tuning.lowest, m_measureLevel / 2), m_measureLevel));
    }
    // Files at the level of the leap took as long on average as the level over the rate.
    const double quickest = std::chrono::duration<double>(m_shortest).count();
    if (m_leapt && m_measureLevel <= m_leap && last && *last > 0 &&
        m_measureLevel / *last > kCrowdedFactor * quickest) {
        Lower(*last);
    }
}

// Half the files in flight, judged by the next measure against `basis` files per second.
void ConcurrencyControl::Lower(double basis) {
    const int next = std::max({m_tuning.lowest, m_tuning.initial, m_level / 2});
    if (next >= m_level) {
        return;
    }
    m_before = m_level;
    m_level = next;
    m_justLowered = true;
    m_descentBasis = basis;
}

// More files in flight brought too little: the link or the service is the limit. Each further
// try that shows it again waits twice as long, since a try above the limit costs while it lasts.
void ConcurrencyControl::TakeBack(int level) {
    m_level = level;
    m_slowStart = false;
    m_compare.reset();  // the next measure is at the old level again
    m_holdLeft = m_holdNext;
    m_holdNext = std::min(m_holdNext * 2, m_tuning.holdMeasures * kLongestHoldFactor);
}

void ConcurrencyControl::Raise() {
    int next = m_level + std::max(1, m_level / 4);
    if (m_ceiling > 0) {
        // Stay a little below the level that last brought failures; only after a long calm, try
        // past it again by one step, as the service may have been busy with others then.
        const int safe = std::max(m_tuning.lowest, m_ceiling - std::max(1, m_ceiling / 8));
        if (m_level < safe) {
            next = std::min(next, safe);
        } else if (m_measuresSinceCut < m_tuning.holdMeasures * kCeilingHoldFactor) {
            next = m_level;
        } else {
            m_ceiling = 0;
        }
    }
    next = std::min(next, m_tuning.highest);
    if (next <= m_level) {
        m_holdLeft = m_tuning.holdMeasures;
        return;
    }
    m_before = m_level;
    m_level = next;
    m_justRaised = true;
}

void ConcurrencyControl::Cut(Clock::time_point now) {
    // Requests under way when the level was cut may still fail; they say nothing new.
    if (m_cut && m_startsSinceCut < m_level) {
        return;
    }
    m_cut = true;
    m_startsSinceCut = 0;
    m_measuresSinceCut = 0;
    m_ceiling = m_level;
    m_slowStart = false;
    m_justRaised = false;
    m_justLowered = false;
    m_level = std::max(m_tuning.lowest, m_level / 2);
    m_compare.reset();
    m_holdLeft = m_holdNext = m_tuning.holdMeasures;
    StartMeasure(now);
}
