#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <string>

#include "cloud/CloudPost.h"
#include "cloud/FormPostError.h"
#include "cloud/RequestObserver.h"

// What the end of one try of a request means. The one table of outcomes: every request that may
// be tried again is judged here, whoever makes it.
enum class TryVerdict {
    Sent,   // a 2xx answer
    Retry,  // a passing fault: worth another try
    Final,  // an answer or a failure that another try would only repeat
};
// Refused, reset, stalled past the idle limit or timed out: Retry. This side's own faults and a
// cancel: Final.
TryVerdict JudgeFailure(RequestFailure kind);
// 2xx: Sent. 408, 429, 500, 502, 503, 504: Retry. Every other status, 413 and the other 4xx
// included: Final.
TryVerdict JudgeStatus(long status);

// How often and how patiently a request is tried.
struct RetryPolicy {
    int tries = 3;  // in all, the first included; 1 (or less) tries once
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

// How a request ended after its tries.
struct RetriedPost {
    bool sent = false;      // the last try was answered with 2xx
    bool answered = false;  // the last try got an HTTP answer (in answer)
    PostAnswer answer;
    RequestFailure failure = RequestFailure::Local;  // when not answered
    std::string error;                               // the failure's text, when not answered
    // Why it was not sent, in one escaped line for people (see FormPostError::Cause); empty
    // when sent.
    std::string cause;
    int tries = 0;
};

// Who hears of the tries, and of which request: the session's observer, and the URL that the
// waits and the causes name.
struct RetryWatch {
    RequestObserver* observer = nullptr;
    std::string url;
};

// Makes one try with the control it is given (the cancel flag and the time left).
using PostTry = std::function<PostAnswer(const RequestControl& control)>;

// Tries until a verdict other than Retry, the policy's tries are used up, the deadline would pass
// or cancel is set. Between tries it waits the back-off with jitter, or what the service's
// "Retry-After" asked for (up to the cap), and wakes at once on cancel. Never throws
// FormPostError: a failed last try is in the result.
RetriedPost PostWithRetries(const PostTry& attempt, const RetryPolicy& policy,
                            const std::atomic<bool>* cancel = nullptr,
                            const RetryWatch& watch = {});
