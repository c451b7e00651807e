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
    m_changed.notify_all();
}

void RecordingReporter::OnUploadFileFinished(const UploadFileResult& result) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_files.push_back(result);
}

void RecordingReporter::OnUploadRunEnded(UploadRunEnd end, uint32_t notStarted) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_end = end;
    m_nNotStarted = notStarted;
}

std::pair<UploadRunEnd, uint32_t> RecordingReporter::RunEnd() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return {m_end, m_nNotStarted};
}

std::vector<Notification> RecordingReporter::Messages() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_messages;
}

std::vector<UploadFileResult> RecordingReporter::Files() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_files;
}

bool RecordingReporter::WaitForTerminated() const {
    std::unique_lock<std::mutex> lock(m_lock);
    return m_changed.wait_for(lock, std::chrono::minutes(1), [this] {
        return !m_messages.empty() &&
               m_messages.back().message ==
                   UploadMessage::DEVEDAZIDID_UWM_PROCESS_TERMINATED_UPLOAD_MSG;
    });
}
