#include "scan/FolderScan.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "scan/FolderListing.h"
#include "support/FileSystem.h"

namespace {

// The folder as an absolute path ending in the separator: relative text is taken from the
// current directory, and "." and ".." are resolved by name, so the listed paths read cleanly.
std::string AbsoluteFolder(const std::string& folder) {
    std::string absolute = AbsolutePath(folder);
    if (absolute.empty() || !IsPathSeparator(absolute.back())) {
        absolute += kPathSeparator;
    }
    return absolute;
}

// The folders on the way down to one folder, to end link cycles.
struct WayDown {
    FolderIdentity id;
    std::shared_ptr<const WayDown> up;
};

bool IsOnTheWay(const std::shared_ptr<const WayDown>& way, const FolderIdentity& id) {
    for (const WayDown* step = way.get(); step != nullptr; step = step->up.get()) {
        if (step->id == id) {
            return true;
        }
    }
    return false;
}

// A folder the walk will come to. Whichever thread is free lists it ahead of the walk.
struct Upcoming {
    enum class State { Waiting, Listing, Listed };
    std::string folder;
    std::shared_ptr<const WayDown> way;  // its parent's way, extended once it is listed
    State state = State::Waiting;
    std::unique_ptr<FolderListing> listing;
};

// A listed folder whose candidates are being looked at: 1 keep, 0 leave out (not DICOM under
// the filter), -1 cannot be opened (reason in whyNot). Its files join the list in walk order.
struct Looking {
    std::unique_ptr<FolderListing> listing;
    std::vector<int> answers;
    std::vector<std::string> whyNot;
    size_t piecesLeft = 0;
};

// Some of one folder's candidates, looked at by one thread.
struct Piece {
    Looking* looking;
    size_t begin;
    size_t end;
};

// The time of a scan goes into listing folders and opening files, not into computing. So the
// walk, on the caller's thread, takes the folders in their order and appends their files, while
// a few helper threads list the next folders ahead of it and look at the candidates in pieces;
// the walk does the same work itself whenever it would otherwise wait. Nothing waits for a
// whole folder before the next starts, so a helper that the system holds back slows the scan
// by its own share only. What is held ahead is bounded: a few listings (each an open folder) and
// a few folders whose candidates are being looked at.
class ParallelWalk {
public:
    ParallelWalk(std::vector<std::string>& files, const ScanOptions& options,
                 const ScanExtras& extras)
        : m_files(files), m_options(options), m_extras(extras) {
        m_look = options.m_bIgnoreNonDicom ||
                 (extras.examiner != nullptr && extras.examiner->ExaminesEveryFile());
    }

    // Should anything throw out of Run, the helpers still stop before what they use goes.
    ~ParallelWalk() { StopHelpers(); }
    ParallelWalk(const ParallelWalk&) = delete;
    ParallelWalk& operator=(const ParallelWalk&) = delete;

    void Run(const std::string& root) {
        StartHelpers();
        std::unique_lock<std::mutex> lock(m_mutex);
        auto first = std::make_shared<Upcoming>();
        first->folder = root;
        m_upcoming.push_back(std::move(first));
        // A stop leaves the folders not yet reached; those on the way finish at once, since
        // their candidates are no longer opened.
        while (!m_upcoming.empty() && !Stopped()) {
            std::shared_ptr<Upcoming> next = std::move(m_upcoming.back());
            m_upcoming.pop_back();
            Walk(*next, Take(*next, lock));
            m_changed.notify_all();
            AppendLooked(lock);
            while (m_looking.size() > kMostLooking) {
                HelpUntil(lock, [this] { return m_looking.front()->piecesLeft == 0; });
                AppendLooked(lock);
            }
        }
        while (!m_looking.empty()) {
            HelpUntil(lock, [this] { return m_looking.front()->piecesLeft == 0; });
            AppendLooked(lock);
        }
        lock.unlock();
        StopHelpers();
    }

private:
    static constexpr size_t kMostListedAhead = 8;
    static constexpr size_t kMostLooking = 16;
    static constexpr size_t kPieceSize = 64;

    bool Stopped() const { return m_extras.progress != nullptr && m_extras.progress->Stopped(); }
    void Found(size_t count) const {
        if (m_extras.progress != nullptr) {
            m_extras.progress->Found(count);
        }
    }

    void StartHelpers() {
        if (!m_options.m_bRecursive && !m_look) {
            return;  // one folder, listed and taken: nothing to share
        }
        const size_t cores = std::max(1u, std::thread::hardware_concurrency());
        const size_t helpers = std::min<size_t>(cores, 4) - 1;
        for (size_t i = 0; i < helpers; ++i) {
            try {
                m_helpers.emplace_back([this] { Help(); });
            } catch (const std::system_error&) {
                break;  // no thread to spare: the walk does the work itself
            }
        }
    }

    void StopHelpers() {
        {
            const std::lock_guard<std::mutex> hold(m_mutex);
            m_finished = true;
        }
        m_changed.notify_all();
        for (std::thread& helper : m_helpers) {
            if (helper.joinable()) {
                helper.join();
            }
        }
    }

    void Help() {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_finished) {
            if (!RunTask(lock)) {
                m_changed.wait(lock);
            }
        }
    }

    template <typename Done>
    void HelpUntil(std::unique_lock<std::mutex>& lock, Done done) {
        while (!done()) {
            if (!RunTask(lock)) {
                m_changed.wait(lock);
            }
        }
    }

    // Runs one piece of waiting work with the lock released: the candidates of the folders the
    // walk has reached first, else the listing of the next folder not yet listed. False when
    // there is none.
    bool RunTask(std::unique_lock<std::mutex>& lock) {
        if (!m_pieces.empty()) {
            const Piece piece = m_pieces.front();
            m_pieces.pop_front();
            lock.unlock();
            LookAt(piece);
            lock.lock();
            --piece.looking->piecesLeft;
            m_changed.notify_all();
            return true;
        }
        if (m_listedAhead >= kMostListedAhead) {
            return false;
        }
        // The walk takes folders from the back: the first waiting one from there is needed
        // soonest. Fewer than kMostListedAhead are not waiting, so the search is short.
        for (auto it = m_upcoming.rbegin(); it != m_upcoming.rend(); ++it) {
            // Held here too: the walk may take it from the list meanwhile.
            const std::shared_ptr<Upcoming> upcoming = *it;
            if (upcoming->state == Upcoming::State::Waiting) {
                upcoming->state = Upcoming::State::Listing;
                ++m_listedAhead;
                lock.unlock();
                std::unique_ptr<FolderListing> listing =
                    ListFolder(upcoming->folder, m_options.m_strExtension);
                lock.lock();
                upcoming->listing = std::move(listing);
                upcoming->state = Upcoming::State::Listed;
                m_changed.notify_all();
                return true;
            }
        }
        return false;
    }

    // The listing of the folder the walk has come to, listed here unless a helper has begun it.
    std::unique_ptr<FolderListing> Take(Upcoming& next, std::unique_lock<std::mutex>& lock) {
        if (next.state == Upcoming::State::Waiting) {
            next.state = Upcoming::State::Listing;
            lock.unlock();
            std::unique_ptr<FolderListing> listing =
                ListFolder(next.folder, m_options.m_strExtension);
            lock.lock();
            return listing;
        }
        HelpUntil(lock, [&next] { return next.state == Upcoming::State::Listed; });
        --m_listedAhead;
        return std::move(next.listing);
    }

    // Queues the folder's candidates to be looked at and its subfolders to be walked, the first
    // one next.
    void Walk(const Upcoming& at, std::unique_ptr<FolderListing> listing) {
        std::shared_ptr<const WayDown> way;
        if (listing->dir->IsOpen()) {
            const FolderIdentity id = listing->dir->Identity();
            if (IsOnTheWay(at.way, id)) {
                return;  // a link back to a folder on the way down: a cycle, not a fault
            }
            way = std::make_shared<const WayDown>(WayDown{id, at.way});
        }
        auto looking = std::make_unique<Looking>();
        const size_t count = listing->candidates.size();
        looking->answers.assign(count, m_look ? 0 : 1);
        if (m_look) {
            looking->whyNot.assign(count, std::string());
            for (size_t begin = 0; begin < count; begin += kPieceSize) {
                m_pieces.push_back(
                    Piece{looking.get(), begin, std::min(count, begin + kPieceSize)});
                ++looking->piecesLeft;
            }
        }
        looking->listing = std::move(listing);
        const FolderListing& listed = *looking->listing;
        m_looking.push_back(std::move(looking));
        if (!m_options.m_bRecursive || !way) {
            return;
        }
        for (auto it = listed.entries.rbegin(); it != listed.entries.rend(); ++it) {
            if (it->isFolder) {
                auto upcoming = std::make_shared<Upcoming>();
                upcoming->folder = listed.folder + it->name + kPathSeparator;
                upcoming->way = way;
                m_upcoming.push_back(std::move(upcoming));
            }
        }
    }

    // How one candidate is looked at: examined when an examiner wants it (the probe's answer
    // comes with the header), otherwise probed.
    void LookAt(const Piece& piece) const {
        Looking& looking = *piece.looking;
        const FolderListing& listing = *looking.listing;
        const bool filter = m_options.m_bIgnoreNonDicom;
        FileExaminer* examiner = m_extras.examiner;
        for (size_t i = piece.begin; i < piece.end; ++i) {
            if (Stopped()) {
                return;  // the rest stay left out
            }
            const std::string& name = listing.candidates[i]->name;
            if (examiner == nullptr) {
                looking.answers[i] = ProbeDicomFileIn(*listing.dir, name, looking.whyNot[i]);
                Found(looking.answers[i] == 1 ? 1 : 0);
                continue;
            }
            CReadFile file = listing.dir->OpenFile(name);
            if (!file.IsOpen()) {
                looking.whyNot[i] = file.GetErrorText();
                looking.answers[i] = filter ? -1 : 1;
                continue;
            }
            const bool dicom = examiner->Examine(listing.folder + name, file);
            looking.answers[i] = dicom || !filter ? 1 : 0;
            Found(looking.answers[i] == 1 ? 1 : 0);
        }
    }

    // Appends the files of the folders looked at, in walk order, as far as they are done.
    void AppendLooked(std::unique_lock<std::mutex>& lock) {
        while (!m_looking.empty() && m_looking.front()->piecesLeft == 0) {
            std::unique_ptr<Looking> done = std::move(m_looking.front());
            m_looking.pop_front();
            lock.unlock();
            Append(*done);
            done.reset();  // closes the folder
            lock.lock();
        }
    }

    // Files that were looked at were counted as they were; the others count as they join.
    void Append(const Looking& looking) {
        const FolderListing& listing = *looking.listing;
        if (!m_look) {
            Found(listing.candidates.size());
        }
        for (const SkippedPath& skipped : listing.skipped) {
            Skip(skipped.strPath, skipped.strReason);
        }
        for (size_t i = 0; i < listing.candidates.size(); ++i) {
            const FolderEntry& candidate = *listing.candidates[i];
            if (looking.answers[i] == 1) {
                m_files.push_back(listing.folder + candidate.name);
                if (m_extras.listedRegular != nullptr) {
                    m_extras.listedRegular->push_back(candidate.isRegular);
                }
            } else if (looking.answers[i] < 0) {
                Skip(listing.folder + candidate.name, looking.whyNot[i]);
            }
        }
    }

    void Skip(std::string path, const std::string& reason) {
        if (m_extras.skipped != nullptr) {
            m_extras.skipped->push_back(SkippedPath{std::move(path), reason});
        }
    }

    std::vector<std::string>& m_files;
    const ScanOptions& m_options;
    const ScanExtras& m_extras;
    bool m_look = false;  // every candidate is opened: probed or examined
    std::vector<std::thread> m_helpers;

    // Everything below is shared with the helpers, under m_mutex.
    std::mutex m_mutex;
    std::condition_variable m_changed;
    // The folders ahead in walk order, the next one at the back.
    std::vector<std::shared_ptr<Upcoming>> m_upcoming;
    // Folders listed or being listed ahead of the walk.
    size_t m_listedAhead = 0;
    // The folders the walk has passed whose files are not yet appended, in walk order.
    std::deque<std::unique_ptr<Looking>> m_looking;
    std::deque<Piece> m_pieces;
    bool m_finished = false;
};

}  // namespace

void ScanFolder(std::vector<std::string>& files, std::string folder, ScanOptions& options,
                const ScanExtras& extras) {
    if (options.m_strExtension.empty()) {
        options.m_strExtension = "*";
    }
    ParallelWalk(files, options, extras).Run(AbsoluteFolder(folder));
}
