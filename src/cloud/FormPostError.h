#pragma once

#include <stdexcept>
#include <string>

// What kind of failure ended a request, for the decision whether trying again can help.
enum class RequestFailure {
    Local,      // this side: a bad address, a file that cannot be read, too many redirects
    Transport,  // the network or the service: refused, reset, no answer within the limits
    Cancelled,  // the caller asked the request to stop
};

// The one exception that leaves the form-post client: every failure of a request (a bad or
// hostless URL, no connection, a reset, a stall, a file that cannot be read) throws it. Callers
// catch it and treat the request as unanswered. The text is for people and never holds a field's
// value, so a password cannot end up in it.
class FormPostError : public std::runtime_error {
public:
    explicit FormPostError(const std::string& what, RequestFailure kind = RequestFailure::Local)
        : std::runtime_error(what), m_kind(kind) {}

    RequestFailure Kind() const { return m_kind; }

private:
    RequestFailure m_kind;
};
