/*
 * Keeps running byte totals for an upload and turns them into one line of progress text. Begin
 * loads sizes and paths and zeroes the counters, then Announce, Sent and Ended adjust them, and
 * Take copies them into a Snapshot with a rate and a time left. ProgressLine formats that copy
 * without touching the shared state. A single mutex guards the members, so calls may come from
 * several threads. Begin must come first, since until then there are no files and the other calls
 * ignore their index.
 */
#include "upload/RunProgress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "support/TextRules.h"
#include "upload/UploadTexts.h"

namespace {

std::string Format(const char* format, const std::string& value) {
    // The extra character is for the terminating zero; the two characters of a %s that the value
    // replaces are spare room.
    std::vector<char> text(std::string(format).size() + value.size() + 1);
    std::snprintf(text.data(), text.size(), format, value.c_str());
    return text.data();
}

std::string Format(const char* format, const std::string& first, const std::string& second) {
    std::vector<char> text(std::string(format).size() + first.size() + second.size() + 1);
    std::snprintf(text.data(), text.size(), format, first.c_str(), second.c_str());
    return text.data();
}

// The name without its folders: the line is short, and the list shows the whole path.
std::string NameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

void RunProgress::Begin(const RunRecord& record, Clock::time_point now) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_sizes.clear();
    m_paths.clear();
    m_nTotal = 0;
    for (const FileRecord& file : record.files) {
        // A file of unknown size adds 0 to the total, and Sent later caps its bytes at 0, so it
        // never moves the figures.
        m_sizes.push_back(file.size.value_or(0));
        m_paths.push_back(file.path);
        m_nTotal += m_sizes.back();
    }
    m_sent.assign(m_sizes.size(), 0);
    m_nSent = 0;
    m_nCurrent = 0;
    m_start = now;
}

void RunProgress::Announce(std::uint32_t index) {
    std::lock_guard<std::mutex> hold(m_lock);
    if (index >= 1 && index <= m_sizes.size()) {
        m_nCurrent = index;
    }
}

void RunProgress::Sent(std::uint32_t index, std::uint64_t sent) {
    std::lock_guard<std::mutex> hold(m_lock);
    if (index < 1 || index > m_sizes.size()) {
        return;
    }
    // A file that grew since the run began counts no more than its size then, so the figures
    // never pass the total.
    const std::uint64_t now = std::min(sent, m_sizes[index - 1]);
    // `sent` is a running count for the file, not an increment, so its previous share is swapped
    // for the new one. With 500 in all and 100 for this file, a report of 300 gives 500 - 100 +
    // 300 = 700. A lower report brings the sum down.
    m_nSent = m_nSent - m_sent[index - 1] + now;
    m_sent[index - 1] = now;
}

void RunProgress::Ended(std::uint32_t index, const FileRecord& file) {
    std::lock_guard<std::mutex> hold(m_lock);
    // This index counts from 0, unlike the one in Announce and Sent, hence the different check.
    if (index >= m_sizes.size()) {
        return;
    }
    // Only what reached the service counts: a failed file's bytes are taken back.
    const std::uint64_t now = file.outcome == FileOutcome::Sent
                                  ? m_sizes[index]
                                  : std::min(file.bytesSent, m_sizes[index]);
    m_nSent = m_nSent - m_sent[index] + now;
    m_sent[index] = now;
}

RunProgress::Snapshot RunProgress::Take(Clock::time_point now) const {
    std::lock_guard<std::mutex> hold(m_lock);
    Snapshot snapshot;
    if (m_nCurrent >= 1) {
        snapshot.currentFile = m_paths[m_nCurrent - 1];
    }
    snapshot.bytesSent = m_nSent;
    snapshot.bytesTotal = m_nTotal;
    const double seconds = std::chrono::duration<double>(now - m_start).count();
    if (m_nSent > 0 && seconds > 0) {
        // The rate is the mean since Begin. 2,000,000 of 6,000,000 bytes after 4 s give 500,000 a
        // second and 8 s left.
        snapshot.bytesPerSecond = static_cast<double>(m_nSent) / seconds;
        snapshot.secondsLeft =
            static_cast<double>(m_nTotal - std::min(m_nSent, m_nTotal)) / snapshot.bytesPerSecond;
    }
    return snapshot;
}

std::string FormatDuration(double seconds) {
    // Rounding comes before the unit is chosen, so 59.6 becomes 60 and reads "1 min 0 s", never
    // "60 s". Negative input counts as 0.
    const auto whole = static_cast<long long>(std::llround(std::max(0.0, seconds)));
    char text[64];
    if (whole < 60) {
        std::snprintf(text, sizeof text, "%lld s", whole);
    } else if (whole < 3600) {
        std::snprintf(text, sizeof text, "%lld min %lld s", whole / 60, whole % 60);
    } else {
        std::snprintf(text, sizeof text, "%lld h %lld min", whole / 3600, whole % 3600 / 60);
    }
    return text;
}

std::string ProgressLine(const RunProgress::Snapshot& snapshot) {
    std::string line = EscapeControlChars(NameOf(snapshot.currentFile));
    const auto add = [&line](const std::string& part) {
        // No gap is put first when the file name is empty, as before the first announcement.
        line += line.empty() ? "" : "  ";
        line += part;
    };
    add(Format(kFormatBytesOf, FormatByteCount(snapshot.bytesSent),
               FormatByteCount(snapshot.bytesTotal)));
    if (snapshot.bytesPerSecond > 0) {
        add(Format(kFormatRate,
                   FormatByteCount(static_cast<std::uint64_t>(snapshot.bytesPerSecond))));
    }
    if (snapshot.secondsLeft) {
        add(Format(kFormatTimeLeft, FormatDuration(*snapshot.secondsLeft)));
    }
    return line;
}
