#include "history/HistoryReporter.h"

#include <chrono>
#include <system_error>
#include <utility>

#include "history/HistoryTexts.h"
#include "history/UserHistory.h"

HistoryReporter::HistoryReporter(UploadReporter& inner, const HistorySettings& settings,
                                 FailureHandler onFailure, std::string folder)
    : m_inner(inner),
      m_settings(settings),
      m_onFailure(std::move(onFailure)),
      m_strFolder(std::move(folder)) {}

HistoryReporter::~HistoryReporter() {
    StopWriter();
}

void HistoryReporter::Complete(std::int64_t entryId, std::vector<std::size_t> entryIndexes) {
    m_nEntryId = entryId;
    m_entryIndexes = std::move(entryIndexes);
}

// The store, opened on first need; false when recording is off or the history failed.
bool HistoryReporter::Ready() {
    if (!m_settings.enabled || m_bFailed) {
        return false;
    }
    std::string error;
    bool open = false;
    {
        std::lock_guard<std::mutex> store(m_storeLock);
        open = m_store.IsOpen() || OpenUserHistory(m_store, m_settings, error, m_strFolder);
    }
    if (!open) {
        Failed(error);
    }
    return open;
}

void HistoryReporter::Failed(const std::string& error) {
    m_bFailed = true;
    m_bCodeSaved = false;
    if (m_onFailure) {
        m_onFailure(kTextHistoryNotWritten + error);
    }
}

// What the history keeps of the record: never an account's code.
RunRecord HistoryReporter::Kept() const {
    RunRecord kept = m_record;
    if (!kept.account.empty()) {
        kept.accessCode.clear();
    }
    kept.unreadable.clear();
    return kept;
}

void HistoryReporter::CodeKnown() {
    if (m_record.accessCode.empty() || !Ready()) {
        return;
    }
    std::string error;
    if (m_nEntryId != 0) {
        // A completed entry has its code already; it is the one the run uses.
        m_bCodeSaved = m_record.account.empty();
        return;
    }
    std::int64_t id = 0;
    bool added = false;
    {
        std::lock_guard<std::mutex> store(m_storeLock);
        added = m_store.AddRun(Kept(), id, error);
    }
    if (!added) {
        Failed(error);
        return;
    }
    m_nEntryId = id;
    m_bCodeSaved = m_record.account.empty();
}

void HistoryReporter::SendUploadMessage(UploadMessage message, uint32_t wParam, uint32_t lParam) {
    m_inner.SendUploadMessage(message, wParam, lParam);
}

void HistoryReporter::OnUploadBytesSent(uint32_t index, uint64_t sent, uint64_t size) {
    m_inner.OnUploadBytesSent(index, sent, size);
}

void HistoryReporter::OnUploadSetupFailed(const UploadSetupFailure& failure) {
    m_inner.OnUploadSetupFailed(failure);
}

void HistoryReporter::OnRegistrationsPending(uint32_t count) {
    m_inner.OnRegistrationsPending(count);
}

void HistoryReporter::OnRunStarted(const RunRecord& record) {
    m_record = record;
    CodeKnown();
    m_inner.OnRunStarted(record);
}

void HistoryReporter::OnRunAccessCode(const std::string& code) {
    const bool isNew = code != m_record.accessCode || m_nEntryId == 0;
    m_record.accessCode = code;
    if (isNew) {
        CodeKnown();
    }
    m_inner.OnRunAccessCode(code);
}

void HistoryReporter::OnRunFileEnded(uint32_t index, const FileRecord& file) {
    if (index < m_record.files.size()) {
        m_record.files[index] = file;
    }
    const std::size_t at = index < m_entryIndexes.size() ? m_entryIndexes[index] : index;
    TellWriteFailure();
    if (m_nEntryId != 0 && Ready()) {
        Keep(at, file);
    }
    m_inner.OnRunFileEnded(index, file);
}

void HistoryReporter::OnRunEnded(const RunRecord& record) {
    m_record = record;
    // A code that came only with the end (or that the history could not take earlier) is
    // still worth an entry.
    if (m_nEntryId == 0) {
        CodeKnown();
    }
    Flush();
    TellWriteFailure();
    std::string error;
    if (m_nEntryId != 0 && Ready()) {
        bool ended = false;
        {
            std::lock_guard<std::mutex> store(m_storeLock);
            ended = m_store.EndRun(m_nEntryId, Kept(), error);
        }
        if (!ended) {
            Failed(error);
        }
    }
    m_inner.OnRunEnded(record);
}

void HistoryReporter::Keep(std::size_t at, const FileRecord& file) {
    std::lock_guard<std::mutex> lock(m_pendingLock);
    if (m_writeFailed) {
        return;
    }
    if (!m_writer.joinable()) {
        try {
            m_writer = std::thread([this] { WriteFiles(); });
        } catch (const std::system_error&) {
            // No thread to spare: this file is written here and now.
            std::lock_guard<std::mutex> store(m_storeLock);
            if (!m_store.UpdateFile(m_nEntryId, at, file, m_writeError)) {
                m_writeFailed = true;
            }
            return;
        }
    }
    m_pending.emplace_back(at, file);
    m_pendingChanged.notify_all();
}

// Commits come at most every kCommitSpacing: each waits for the disk, and a commit for every
// file or two still slowed a run of small files on loopback by a fifth (every other program
// writing to the disk waits with it). The files that end meanwhile join the next commit, which
// the run's end (or the reporter's) does not wait for.
void HistoryReporter::WriteFiles() {
    std::unique_lock<std::mutex> lock(m_pendingLock);
    std::chrono::steady_clock::time_point nextCommit{};
    for (;;) {
        m_pendingChanged.wait(lock, [this] { return !m_pending.empty() || m_stopping; });
        if (m_pending.empty()) {
            return;
        }
        m_pendingChanged.wait_until(lock, nextCommit, [this] { return m_stopping || m_flushing; });
        nextCommit = std::chrono::steady_clock::now() + kCommitSpacing;
        std::vector<std::pair<std::size_t, FileRecord>> batch;
        batch.swap(m_pending);
        m_writing = true;
        lock.unlock();
        std::string error;
        bool written = false;
        {
            std::lock_guard<std::mutex> store(m_storeLock);
            written = m_store.UpdateFiles(m_nEntryId, batch, error);
        }
        lock.lock();
        m_writing = false;
        if (!written && !m_writeFailed) {
            m_writeFailed = true;
            m_writeError = error;
            m_pending.clear();
        }
        m_pendingChanged.notify_all();
    }
}

void HistoryReporter::Flush() {
    std::unique_lock<std::mutex> lock(m_pendingLock);
    m_flushing = true;
    m_pendingChanged.notify_all();
    m_pendingChanged.wait(lock, [this] { return m_pending.empty() && !m_writing; });
    m_flushing = false;
}

// A failure of the writer reaches the front end on the worker's thread, as every other does.
void HistoryReporter::TellWriteFailure() {
    std::string error;
    {
        std::lock_guard<std::mutex> lock(m_pendingLock);
        error.swap(m_writeError);
    }
    if (!error.empty() && !m_bFailed) {
        Failed(error);
    }
}

void HistoryReporter::StopWriter() {
    {
        std::lock_guard<std::mutex> lock(m_pendingLock);
        m_stopping = true;
        m_pendingChanged.notify_all();
    }
    if (m_writer.joinable()) {
        m_writer.join();
    }
}
