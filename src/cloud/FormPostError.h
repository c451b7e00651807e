#pragma once

#include <stdexcept>
#include <string>

// The one exception that leaves the form-post client: every failure of a request (a bad or
// hostless URL, no connection, a reset, a stall, a file that cannot be read) throws it. Callers
// catch it and treat the request as unanswered. The text is for people and never holds a field's
// value, so a password cannot end up in it.
class FormPostError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
