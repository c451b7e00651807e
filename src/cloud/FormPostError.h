#pragma once

#include <stdexcept>
#include <string>

#include "cloud/CauseKind.h"
#include "support/TextRules.h"

// What kind of failure ended a request, for the decision whether trying again can help and
// whether the service may have acted on it.
enum class RequestFailure {
    Local,        // this side: a bad address, a file that cannot be read, too many redirects
    Unreached,    // the request never reached the service: no such host, refused, no connection
                  // in time, a failed TLS handshake
    Interrupted,  // it left, and then the connection broke or no answer came within the limits
    Cancelled,    // the caller asked the request to stop
};

// The one exception that leaves the form-post client: every failure of a request (a bad or
// hostless URL, no connection, a reset, a stall, a file that cannot be read) throws it. Callers
// catch it and treat the request as unanswered. The text is for people and never holds a field's
// value, so a password cannot end up in it.
//
// Cause() is the failure in one short line that names where it happened, such as "connection
// refused (127.0.0.1:9)", with every control character escaped: it is what a front end puts
// after its own fixed text. Without a cause of its own it is the text, escaped.
class FormPostError : public std::runtime_error {
public:
    explicit FormPostError(const std::string& what, RequestFailure kind = RequestFailure::Local,
                           const std::string& cause = std::string(),
                           CauseKind causeKind = CauseKind::Other)
        : std::runtime_error(what),
          m_kind(kind),
          m_cause(EscapeControlChars(cause.empty() ? what : cause)),
          m_causeKind(causeKind) {}

    RequestFailure Kind() const { return m_kind; }
    const std::string& Cause() const { return m_cause; }
    // What the person may try about it (see AdviceFor).
    CauseKind CauseKindOf() const { return m_causeKind; }

private:
    RequestFailure m_kind;
    std::string m_cause;
    CauseKind m_causeKind;
};
