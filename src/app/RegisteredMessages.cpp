/*
 * Gives each upload message a Qt event type, registered under its name on first use, and carries
 * it in an event that may hold a waiting sender's promise.
 */
#include "app/RegisteredMessages.h"

#include <map>
#include <mutex>
#include <string>

int RegisterWindowMessage(const char* name) {
    static std::mutex lock;
    static std::map<std::string, int> registered;
    // Held from lookup to insertion, so two threads asking for a new name cannot both register it.
    std::lock_guard<std::mutex> hold(lock);
    auto found = registered.find(name);
    if (found != registered.end()) {
        return found->second;
    }
    const int type = QEvent::registerEventType();
    registered.emplace(name, type);
    return type;
}

int UploadMessageType(UploadMessage message) {
    return RegisterWindowMessage(UploadMessageName(message));
}

namespace {

std::atomic<int>& WaitingCount() {
    static std::atomic<int> count{0};
    return count;
}

}  // namespace

CUploadMessageEvent::CUploadMessageEvent(UploadMessage message, uint32_t wParam, uint32_t lParam,
                                         std::promise<void>* handled)
    : QEvent(static_cast<QEvent::Type>(UploadMessageType(message))),
      m_message(message),
      m_wParam(wParam),
      m_lParam(lParam),
      m_pHandled(handled) {
    if (m_pHandled) {
        ++WaitingCount();
    }
}

CUploadMessageEvent::~CUploadMessageEvent() {
    if (m_pHandled) {
        // Counted down before the promise is set, so a released sender no longer finds itself in
        // the count.
        --WaitingCount();
        m_pHandled->set_value();
    }
}

int CUploadMessageEvent::WaitingSenders() {
    return WaitingCount().load();
}
