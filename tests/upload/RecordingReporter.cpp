/*
 * Records what an upload run reports, so that a test can compare it with an expected sequence.
 * Each callback appends to or replaces shared state under m_lock, and the getters return copies
 * taken under the same lock, so a test can look while the run goes on. Notifications and record
 * changes are kept apart, and m_calls ties the two together by order.
 */
#include "upload/RecordingReporter.h"

#include <chrono>

std::ostream& operator<<(std::ostream& out, const Notification& n) {
    return out << UploadMessageName(n.message) << "(" << n.wParam << ", " << n.lParam << ")";
}

Notification TerminatedMsg(uint32_t wParam, uint32_t lParam) {
    return {UploadMessage::DEVEDAZIDID_UWM_PROCESS_TERMINATED_UPLOAD_MSG, wParam, lParam};
}
Notification AddStringMsg(uint32_t total, uint32_t index) {
    return {UploadMessage::DEVEDAZIDID_UWM_ADD_STRING_UPLOAD_MSG, total, index};
}
Notification SetupMsg(uint32_t total) {
    return {UploadMessage::DEVEDAZIDID_UWM_SETUP_UPLOAD_MSG, total, 0};
}
Notification UpdateAccessCodeMsg() {
    return {UploadMessage::DEVEDAZIDID_UWM_UPDATE_ACCESS_CODE_MSG, 0, 0};
}

void RecordingReporter::SendUploadMessage(UploadMessage message, uint32_t wParam, uint32_t lParam) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_messages.push_back({message, wParam, lParam});
    // This message alone also enters m_calls, which lets a test check whether it came before or
    // after "ended".
    if (message == UploadMessage::DEVEDAZIDID_UWM_PROCESS_TERMINATED_UPLOAD_MSG) {
        m_calls.push_back("terminated");
    }
    // Wakes the waiter for every message; the condition in WaitForTerminated sorts out which one
    // counts.
    m_changed.notify_all();
}

void RecordingReporter::OnRunStarted(const RunRecord& record) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_started = record;
    m_calls.push_back("started");
}

void RecordingReporter::OnRunAccessCode(const std::string& code) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_calls.push_back("code " + code);
}

void RecordingReporter::OnRunFileEnded(uint32_t index, const FileRecord& file) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_files.emplace_back(index, file);
    m_calls.push_back("file " + std::to_string(index));
}

void RecordingReporter::OnRunEnded(const RunRecord& record) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_ended = record;
    m_calls.push_back("ended");
}

std::vector<Notification> RecordingReporter::Messages() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_messages;
}

std::vector<std::pair<uint32_t, FileRecord>> RecordingReporter::EndedFiles() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_files;
}

std::optional<RunRecord> RecordingReporter::Started() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_started;
}

std::optional<RunRecord> RecordingReporter::Ended() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_ended;
}

std::pair<RunEnd, uint32_t> RecordingReporter::EndOfRun() const {
    std::lock_guard<std::mutex> lock(m_lock);
    // Until OnRunEnded there is no record to count in. Afterwards a run with outcomes Sent, Failed
    // and NotStarted gives its end and 1.
    if (!m_ended) {
        return {RunEnd::NotStarted, 0};
    }
    return {m_ended->end, m_ended->Count(FileOutcome::NotStarted)};
}

std::vector<std::string> RecordingReporter::RecordCalls() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_calls;
}

bool RecordingReporter::WaitForTerminated() const {
    std::unique_lock<std::mutex> lock(m_lock);
    // The condition is tested before sleeping, so a message that came earlier returns at once. The
    // wait releases m_lock, without which SendUploadMessage could not add the message. Only the
    // last message is looked at, so one arriving after the terminated message makes the condition
    // false again.
    return m_changed.wait_for(lock, std::chrono::minutes(1), [this] {
        return !m_messages.empty() &&
               m_messages.back().message ==
                   UploadMessage::DEVEDAZIDID_UWM_PROCESS_TERMINATED_UPLOAD_MSG;
    });
}
