#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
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
// When the history cannot be written (a corrupt, locked or full store) the run goes on
// unchanged: the front end is told once, through onFailure, and nothing more is tried in this
// run. Like every receiver it is called by one worker thread at a time.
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
};
