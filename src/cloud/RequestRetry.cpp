/*
 * Runs one request as often as its policy allows and reports how it ended. PostWithRetries hands
 * each try a control, turns its answer or FormPostError into a TryEnd, lets JudgeTry give the
 * verdict and EndOf the matching end, then tells the listener. On a Retry verdict with tries and
 * time left it waits as BackOff says, with WaitUntil watching the cancel flag; otherwise the last
 * try's result stands. The form and upload functions wrap their post in a lambda for that loop.
 * Between calls nothing is kept but each thread's random generator.
 */
#include "cloud/RequestRetry.h"

#include <algorithm>
#include <random>
#include <thread>

#include "cloud/CloudTexts.h"
#include "cloud/RequestCause.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

bool Cancelled(const std::atomic<bool>* cancel) {
    // A null flag means the caller has no way to cancel.
    return cancel != nullptr && cancel->load();
}

// The wait before try number `done` + 1: exponential with "full jitter" between half and all of
// it, so that many clients failing together do not come back together.
milliseconds BackOff(const RetryPolicy& policy, int done, long retryAfterSeconds) {
    // The service's own figure replaces the back-off and gets no jitter: 120 s under the default
    // cap becomes 30 s.
    if (retryAfterSeconds > 0) {
        return std::min<milliseconds>(std::chrono::seconds(retryAfterSeconds),
                                      policy.maxRetryAfter);
    }
    milliseconds wait = policy.firstBackOff;
    // With the defaults, done = 3 doubles twice, 500 to 1000 to 2000 ms, and the draw below lies
    // between 1000 and 2000 ms. The loop ends at the cap, so a high try count does not keep
    // doubling.
    for (int i = 1; i < done && wait < policy.maxBackOff; ++i) {
        wait *= 2;
    }
    // The last doubling may pass a cap that is no power-of-two multiple of the first wait: 500 ms
    // under a cap of 3000 reaches 4000 and is cut here.
    wait = std::min(wait, policy.maxBackOff);
    // One generator per thread, seeded once, so that threads retrying together need no lock.
    thread_local std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<long long> half(wait.count() / 2, wait.count());
    return milliseconds(half(random));
}

// Sleeps until `until` in short slices; false when cancel came first.
bool WaitUntil(Clock::time_point until, const std::atomic<bool>* cancel) {
    constexpr milliseconds kSlice{20};
    while (Clock::now() < until) {
        if (Cancelled(cancel)) {
            return false;
        }
        // The slice bounds how late a cancel is noticed, and the minimum keeps the last slice from
        // running past `until`. If the moment has just passed, the duration is negative and the
        // sleep returns at once.
        std::this_thread::sleep_for(std::min<Clock::duration>(kSlice, until - Clock::now()));
    }
    // Asked once more, for a cancel that came during the last slice or when there was nothing to
    // wait for.
    return !Cancelled(cancel);
}

}  // namespace

// The status decides whenever there is one; the failure kind is read only when it is 0.
TryVerdict JudgeTry(const TryEnd& end, bool repeatable) {
    if (end.status != 0) {
        if (end.status >= 200 && end.status <= 299) {
            return TryVerdict::Sent;
        }
        switch (end.status) {
            case 408:
            case 429:
            case 503:
                return TryVerdict::Retry;
            case 500:
            case 502:
            case 504:
                return repeatable ? TryVerdict::Retry : TryVerdict::Uncertain;
            default:
                return TryVerdict::Final;
        }
    }
    switch (end.failure) {
        case RequestFailure::Unreached:
            return TryVerdict::Retry;
        case RequestFailure::Interrupted:
            return repeatable ? TryVerdict::Retry : TryVerdict::Uncertain;
        case RequestFailure::Cancelled:
            return repeatable ? TryVerdict::Final : TryVerdict::Uncertain;
        case RequestFailure::Local:
            break;
    }
    return TryVerdict::Final;
}

namespace {

// How the request ended, from the verdict on its last try.
RequestEnd EndOf(TryVerdict verdict, const TryEnd& end) {
    switch (verdict) {
        case TryVerdict::Sent:
            return RequestEnd::Sent;
        case TryVerdict::Uncertain:
            return RequestEnd::Uncertain;
        case TryVerdict::Retry:
        case TryVerdict::Final:
            break;
    }
    // Retry and Final come here, Retry because it may have been the last try: a 503 with no tries
    // left ends as Answered.
    if (end.status != 0) {
        return RequestEnd::Answered;
    }
    switch (end.failure) {
        case RequestFailure::Unreached:
            return RequestEnd::Unreached;
        // Only a repeatable request gets here, with the verdict Retry; one that is not repeatable
        // was already Uncertain above.
        case RequestFailure::Interrupted:
            return RequestEnd::Uncertain;
        case RequestFailure::Cancelled:
            return RequestEnd::Cancelled;
        case RequestFailure::Local:
            break;
    }
    return RequestEnd::Local;
}

}  // namespace

RequestResult PostWithRetries(const PostTry& attempt, const RetryPolicy& policy,
                              const std::atomic<bool>* cancel, const RetryWatch& watch) {
    const Clock::time_point start = Clock::now();
    const bool limited = policy.deadline.count() > 0;
    // Without a deadline this equals the start, so it may be read only when `limited` is set.
    const Clock::time_point end = start + policy.deadline;
    RequestResult result;
    for (;;) {
        ++result.tries;
        // The transport may send the body again itself only within the tries the policy has
        // left, and each time counts as one.
        int resent = 0;
        RequestControl control;
        control.cancel = cancel;
        // With 3 tries, the first leaves room for 2 resends and the third for none. The maximum
        // covers a policy of 0 or fewer tries, which still makes one.
        control.resendsAllowed = policy.repeatable ? std::max(0, policy.tries - result.tries) : 0;
        control.resent = &resent;
        if (limited) {
            // Keeps the timeout positive when less than a millisecond is left or the wait
            // overslept the end.
            control.totalTimeout = std::max(
                milliseconds(1), std::chrono::duration_cast<milliseconds>(end - Clock::now()));
        }
        TryEnd tryEnd;
        try {
            result.answer = attempt(control);
            tryEnd.status = result.answer.status;
            result.cause = AnsweredCause(result.answer.status, watch.url);
            result.causeKind = CauseKindOfStatus(result.answer.status);
        } catch (const FormPostError& error) {
            // Drops the answer of an earlier try; otherwise a 503 followed by a refused connection
            // would still show its status and "Retry-After".
            result.answer = PostAnswer();
            tryEnd.failure = error.Kind();
            result.cause = error.Cause();
            result.causeKind = error.CauseKindOf();
        }
        // Added after the catch, so the resends of a failed try count as well: a first try with
        // one resend makes 2, and a policy of 3 has one left.
        result.tries += resent;
        const TryVerdict verdict = JudgeTry(tryEnd, policy.repeatable);
        result.end = EndOf(verdict, tryEnd);
        // The cause was filled in for every answer, 2xx included, but a sent request carries none.
        if (verdict == TryVerdict::Sent) {
            result.cause.clear();
            result.causeKind = CauseKind::Other;
        }
        const bool again = verdict == TryVerdict::Retry && result.tries < policy.tries;
        // The clock's epoch, a moment long past, so that without a listener the back-off alone
        // decides.
        Clock::time_point held{};
        if (watch.listener) {
            held = watch.listener(tryEnd, result.answer.retryAfterSeconds, again);
        }
        if (!again) {
            return result;
        }
        // The clock is read after the listener returns, so time it spent blocking does not shorten
        // the back-off. The later of the two moments wins.
        const Clock::time_point next = std::max(
            Clock::now() + BackOff(policy, result.tries, result.answer.retryAfterSeconds), held);
        if (limited && next >= end) {
            return result;  // no time left for another try: the last one stands
        }
        if (watch.observer != nullptr) {
            watch.observer->OnRetryWait(RetryRecord{
                watch.url, result.tries + 1, policy.tries,
                std::chrono::duration_cast<milliseconds>(next - Clock::now()), result.cause});
        }
        if (!WaitUntil(next, cancel)) {
            // Stopped between tries: the last try's verdict said the service did not take it.
            result.end = RequestEnd::Cancelled;
            result.cause = cloudtext::kRequestCancelled;
            result.causeKind = CauseKind::Other;
            return result;
        }
    }
}

RequestResult PostFormWithRetries(const std::string& url, const std::vector<FormField>& fields,
                                  CloudSession& session, const RetryPolicy& policy,
                                  const std::atomic<bool>* cancel, const TryListener& listener) {
    // The lambda is used only during this call, so it may capture by reference.
    return PostWithRetries(
        [&](const RequestControl& control) {
            return PostUrlEncodedForm(url, fields, session, control);
        },
        policy, cancel, RetryWatch{session.Observer(), url, listener});
}

RequestResult PostUploadWithRetries(const std::string& url, const std::vector<FormField>& fields,
                                    CloudSession& session, const RetryPolicy& policy,
                                    const FormPostClient::ProgressHandler& progress,
                                    const std::atomic<bool>* cancel, const TryListener& listener) {
    return PostWithRetries(
        [&](const RequestControl& control) {
            // Each try passes the same progress handler, which therefore hears of the pieces again
            // when the upload is repeated.
            return PostMultipartForm(url, fields, session, progress, control);
        },
        policy, cancel, RetryWatch{session.Observer(), url, listener});
}
