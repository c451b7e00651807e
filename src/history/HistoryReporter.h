#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "history/HistorySettings.h"
#include "history/HistoryStore.h"
#include "upload/UploadReporter.h"

// Records a run in the history as it goes, and passes every notification on to the front end's
// own reporter unchanged; both front ends wrap theirs in one, so a run is recorded the same way
// from either. Nothing is written before the run has an access code (a run that never gets one
// has nothing worth keeping); from then on the entry holds the code at once, each file as it
// ends, and the run's end. An account run's entry names the account and never holds its code.
//
// Files that end are kept by a thread of the reporter's own, in batches: each commit waits for
// the disk, and the worker reports under the lock its file lanes share, so a commit per file
// there held every lane for every file. The files that end within 20 ms go in one commit, so a
// file is on disk within about that of its end (a run that stops at once, or a power cut, may
// lose the last moment's, which a resume then sends again); the run's end (and the reporter's)
// waits for them all.
//
// When the history cannot be written (a corrupt, locked or full store) the run goes on
// unchanged: the front end is told once, through onFailure, on the worker's thread, and nothing
// more is tried in this run. Like every receiver it is called by one worker thread at a time.
class HistoryReporter : public UploadReporter {
public:
    using FailureHandler = std::function<void(const std::string& text)>;

    // folder: where the store lives; empty for the person's data folder.
    HistoryReporter(UploadReporter& inner, const HistorySettings& settings,
                    FailureHandler onFailure, std::string folder = std::string());
    ~HistoryReporter() override;

    // The run completes the entry `entryId` instead of making one: its file i is the entry's
    // file entryIndexes[i]. Call before the run starts.
    void Complete(std::int64_t entryId, std::vector<std::size_t> entryIndexes);

    // Returns once every file that has ended is in the store (or the store failed).
    void Flush();

    // True once the run's access code is safely in the history (never for an account run).
    bool CodeSaved() const { return m_bCodeSaved; }
    // The entry the run is recorded in; 0 while there is none.
    std::int64_t EntryId() const { return m_nEntryId; }

    void SendUploadMessage(UploadMessage message, uint32_t wParam, uint32_t lParam) override;
    void OnUploadBytesSent(uint32_t index, uint64_t sent, uint64_t size) override;
    void OnUploadSetupFailed(const UploadSetupFailure& failure) override;
    void OnRegistrationsPending(uint32_t count) override;
    void OnRunStarted(const RunRecord& record) override;
    void OnRunAccessCode(const std::string& code) override;
    void OnRunFileEnded(uint32_t index, const FileRecord& file) override;
    void OnRunEnded(const RunRecord& record) override;

private:
    bool Ready();
    void CodeKnown();
    void Failed(const std::string& error);
    RunRecord Kept() const;
    void Keep(std::size_t at, const FileRecord& file);
    void WriteFiles();
    void TellWriteFailure();
    void StopWriter();

    UploadReporter& m_inner;
    HistorySettings m_settings;
    FailureHandler m_onFailure;
    std::string m_strFolder;
    CHistoryStore m_store;
    RunRecord m_record;  // as the worker told it, the code included
    std::vector<std::size_t> m_entryIndexes;
    bool m_bFailed = false;
    std::atomic<bool> m_bCodeSaved{false};
    std::atomic<std::int64_t> m_nEntryId{0};

    std::mutex m_storeLock;  // m_store, used by the worker's thread and the writer's
    std::mutex m_pendingLock;
    std::condition_variable m_pendingChanged;
    std::vector<std::pair<std::size_t, FileRecord>> m_pending;  // ended, not yet written
    bool m_writing = false;                                     // a batch is being written
    bool m_stopping = false;
    bool m_flushing = false;   // someone waits for every file to be written
    std::string m_writeError;  // the writer's failure, for the worker's thread to tell
    bool m_writeFailed = false;
    std::thread m_writer;
    static constexpr std::chrono::milliseconds kCommitSpacing{20};
};
