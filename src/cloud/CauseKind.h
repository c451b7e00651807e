#pragma once

#include <string>

// What kind of fault a failed request met, as far as it tells the person what to try: the
// network or the address, the service's certificate, or the service itself.
enum class CauseKind {
    Other,         // nothing a person can do differs from the plain message
    Connection,    // no connection, refused, no answer in time, or no such host
    Certificate,   // the TLS handshake or the certificate's check failed
    ServiceFault,  // the service answered with a 5xx status
};

// The kind of a request answered with `status` (2xx and 4xx carry no advice).
CauseKind CauseKindOfStatus(long status);

// What to try for a fault of that kind, as one sentence; empty for Other. The one place where
// a failure becomes advice, for every box and line that reports one.
std::string AdviceFor(CauseKind kind);

// The cause, then on a line of its own the advice for its kind; either alone when the other is
// empty: "connection refused (127.0.0.1:9)\nCheck the network connection and ...".
std::string CauseWithAdvice(const std::string& cause, CauseKind kind);
