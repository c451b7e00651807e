#include "history/HistoryReporter.h"

#include <utility>

#include "history/HistoryTexts.h"
#include "history/UserHistory.h"

HistoryReporter::HistoryReporter(UploadReporter& inner, const HistorySettings& settings,
                                 FailureHandler onFailure, std::string folder)
    : m_inner(inner),
      m_settings(settings),
      m_onFailure(std::move(onFailure)),
      m_strFolder(std::move(folder)) {}

HistoryReporter::~HistoryReporter() = default;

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
    if (!m_store.IsOpen() && !OpenUserHistory(m_store, m_settings, error, m_strFolder)) {
        Failed(error);
        return false;
    }
    return true;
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
    if (!m_store.AddRun(Kept(), id, error)) {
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
    std::string error;
    if (m_nEntryId != 0 && Ready() && !m_store.UpdateFile(m_nEntryId, at, file, error)) {
        Failed(error);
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
    std::string error;
    if (m_nEntryId != 0 && Ready() && !m_store.EndRun(m_nEntryId, Kept(), error)) {
        Failed(error);
    }
    m_inner.OnRunEnded(record);
}
