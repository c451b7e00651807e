#pragma once

#include <QEvent>
#include <atomic>
#include <cstdint>
#include <future>

#include "upload/UploadReporter.h"

// A process-wide number for a message name: the same name always gives the same number, so
// the sender and the window agree on the four upload messages by their names alone.
int RegisterWindowMessage(const char* name);

// The event type registered for one of the worker's messages.
int UploadMessageType(UploadMessage message);

// One of the worker's messages on its way to the window. The sender waits until the event has
// been handled and deleted: its destructor releases the sender, whatever became of it.
class CUploadMessageEvent : public QEvent {
public:
    CUploadMessageEvent(UploadMessage message, uint32_t wParam, uint32_t lParam,
                        std::promise<void>* handled);
    ~CUploadMessageEvent() override;

    UploadMessage Message() const { return m_message; }
    uint32_t WParam() const { return m_wParam; }
    uint32_t LParam() const { return m_lParam; }

    // Events made for a sender that waits for them, not yet deleted: messages on their way to a
    // window that has not handled them. For diagnostics, and for tests that must know a message
    // was posted before the window goes.
    static int WaitingSenders();

private:
    UploadMessage m_message;
    uint32_t m_wParam;
    uint32_t m_lParam;
    std::promise<void>* m_pHandled;
};
