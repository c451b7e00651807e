#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "cloud/CloudPost.h"
#include "cloud/FormPostError.h"
#include "cloud/RequestObserver.h"
#include "protocol/FormFields.h"

// What the end of one try of a request means. The one table of outcomes: every request that may
// be tried again is judged here, whoever makes it.
enum class TryVerdict {
    Sent,      // a 2xx answer
    Retry,     // a passing fault that provably left the service untouched, or a request that
               // may safely arrive twice: worth another try
    Final,     // an answer or a failure that another try would only repeat
    Uncertain  // the request may have reached the service and no answer says what it did:
               // trying again could make it act twice
};

// How one try ended: an answer with its status, or a failure of its kind.
struct TryEnd {
    long status = 0;  // the answer's status; 0 when no answer came
    RequestFailure failure = RequestFailure::Local;
};

// `repeatable`: whether the request may arrive at the service twice without harm (an upload,
// which nothing lists until it is registered; an address or code lookup). A request that changes
// what the service holds (a registration) is repeated only when it provably never arrived: it
// never reached the service, or the service answered 408, 429 or 503.
//   answered 2xx                                 Sent
//   408, 429, 503                                Retry
//   500, 502, 504                                Retry if repeatable, else Uncertain
//   every other status                           Final
//   never reached the service                    Retry
//   interrupted after it left                    Retry if repeatable, else Uncertain
//   this side's fault, cancelled                 Final (cancelled in flight: as interrupted,
//                                                when not repeatable)
TryVerdict JudgeTry(const TryEnd& end, bool repeatable);

// How often and how patiently a request is tried.
struct RetryPolicy {
    int tries = 3;  // in all, the first included; 1 (or less) tries once
    // Whether the request may arrive twice without harm (see JudgeTry).
    bool repeatable = true;
    std::chrono::milliseconds firstBackOff{500};  // doubled after every try, with jitter
    std::chrono::milliseconds maxBackOff{8000};
    std::chrono::seconds maxRetryAfter{30};  // a longer "Retry-After" is cut to this
    // The limit on all tries together, waits included; each try may use only what is left.
    // Zero: none (the session's idle limit still ends every try).
    std::chrono::milliseconds deadline{0};
};

// A policy of one try: for requests that must never be repeated, such as a login.
inline RetryPolicy OneTry() {
    RetryPolicy policy;
    policy.tries = 1;
    return policy;
}

// How a request ended after all its tries.
enum class RequestEnd {
    Sent,       // answered with 2xx
    Answered,   // answered with another status, which says it was not taken
    Unreached,  // it never reached the service
    Uncertain,  // it left, and nothing tells whether the service acted on it
    Cancelled,  // the caller stopped it
    Local,      // this side's own fault (a bad address, a file it cannot read)
};

struct RequestResult {
    RequestEnd end = RequestEnd::Local;
    PostAnswer answer;  // the last answer, when one came (status 0 otherwise)
    std::string cause;  // why it was not sent, in one escaped line for people; empty when sent
    CauseKind causeKind = CauseKind::Other;  // what the person may try about the cause
    int tries = 0;                           // requests that left, every retry counted

    bool IsSent() const { return end == RequestEnd::Sent; }
    // The service could not be reached or stopped answering: counts toward giving up on it.
    bool IsTransportFailure() const {
        return end == RequestEnd::Unreached || (end == RequestEnd::Uncertain && answer.status == 0);
    }
};

// Hears how every try ended, before any wait for the next one: its end, the service's
// "Retry-After" in seconds (0 when none), and whether another try is to follow. It answers the
// earliest moment the next try may start (a moment past: no hold of its own), so that a caller who
// learns from one request that the service is busy can hold back the others' retries as well; it
// may also block until the caller has room for the next try.
using TryListener = std::function<std::chrono::steady_clock::time_point(
    const TryEnd& end, long retryAfterSeconds, bool again)>;

// Who hears of the tries, and of which request: the session's observer, the URL that the
// waits and the causes name, and the caller's own listener (may be empty).
struct RetryWatch {
    RequestObserver* observer = nullptr;
    std::string url;
    TryListener listener;
};

// Makes one try with the control it is given (the cancel flag, the time left, whether the
// transport may resend its body).
using PostTry = std::function<PostAnswer(const RequestControl& control)>;

// Tries until a verdict other than Retry, the policy's tries are used up, the deadline would pass
// or cancel is set. Between tries it waits the back-off with jitter, or what the service's
// "Retry-After" asked for (up to the cap), and wakes at once on cancel. Never throws
// FormPostError: a failed last try is in the result.
RequestResult PostWithRetries(const PostTry& attempt, const RetryPolicy& policy,
                              const std::atomic<bool>* cancel = nullptr,
                              const RetryWatch& watch = {});

// The two requests every caller makes, tried as the policy says: a url-encoded form, and a
// multipart upload whose `progress` hears of every piece. `listener` (optional) hears of every
// try (see TryListener).
RequestResult PostFormWithRetries(const std::string& url, const std::vector<FormField>& fields,
                                  CloudSession& session, const RetryPolicy& policy,
                                  const std::atomic<bool>* cancel = nullptr,
                                  const TryListener& listener = {});
RequestResult PostUploadWithRetries(const std::string& url, const std::vector<FormField>& fields,
                                    CloudSession& session, const RetryPolicy& policy,
                                    const FormPostClient::ProgressHandler& progress,
                                    const std::atomic<bool>* cancel = nullptr,
                                    const TryListener& listener = {});
