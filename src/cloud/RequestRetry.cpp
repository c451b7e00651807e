#include "cloud/RequestRetry.h"

#include <algorithm>
#include <random>
#include <thread>

#include "cloud/RequestCause.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

bool Cancelled(const std::atomic<bool>* cancel) {
    return cancel != nullptr && cancel->load();
}

// The wait before try number `done` + 1: exponential with "full jitter" between half and all of
// it, so that many clients failing together do not come back together.
milliseconds BackOff(const RetryPolicy& policy, int done, long retryAfterSeconds) {
    if (retryAfterSeconds > 0) {
        return std::min<milliseconds>(std::chrono::seconds(retryAfterSeconds),
                                      policy.maxRetryAfter);
    }
    milliseconds wait = policy.firstBackOff;
    for (int i = 1; i < done && wait < policy.maxBackOff; ++i) {
        wait *= 2;
    }
    wait = std::min(wait, policy.maxBackOff);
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
        std::this_thread::sleep_for(std::min<Clock::duration>(kSlice, until - Clock::now()));
    }
    return !Cancelled(cancel);
}

}  // namespace

TryVerdict JudgeFailure(RequestFailure kind) {
    return kind == RequestFailure::Transport ? TryVerdict::Retry : TryVerdict::Final;
}

TryVerdict JudgeStatus(long status) {
    if (status >= 200 && status <= 299) {
        return TryVerdict::Sent;
    }
    switch (status) {
        case 408:
        case 429:
        case 500:
        case 502:
        case 503:
        case 504:
            return TryVerdict::Retry;
        default:
            return TryVerdict::Final;
    }
}

RetriedPost PostWithRetries(const PostTry& attempt, const RetryPolicy& policy,
                            const std::atomic<bool>* cancel, const RetryWatch& watch) {
    const Clock::time_point start = Clock::now();
    const bool limited = policy.deadline.count() > 0;
    const Clock::time_point end = start + policy.deadline;
    RetriedPost result;
    for (;;) {
        RequestControl control;
        control.cancel = cancel;
        if (limited) {
            control.totalTimeout = std::max(
                milliseconds(1), std::chrono::duration_cast<milliseconds>(end - Clock::now()));
        }
        ++result.tries;
        TryVerdict verdict;
        try {
            result.answer = attempt(control);
            result.answered = true;
            result.error.clear();
            verdict = JudgeStatus(result.answer.status);
            result.cause = verdict == TryVerdict::Sent
                               ? std::string()
                               : AnsweredCause(result.answer.status, watch.url);
        } catch (const FormPostError& error) {
            result.answered = false;
            result.failure = error.Kind();
            result.error = error.what();
            result.cause = error.Cause();
            verdict = JudgeFailure(error.Kind());
        }
        result.sent = verdict == TryVerdict::Sent;
        if (verdict != TryVerdict::Retry || result.tries >= policy.tries) {
            return result;
        }
        const Clock::time_point next =
            Clock::now() +
            BackOff(policy, result.tries, result.answered ? result.answer.retryAfterSeconds : 0);
        if (limited && next >= end) {
            return result;  // no time left for another try: the last one stands
        }
        if (watch.observer != nullptr) {
            watch.observer->OnRetryWait(RetryRecord{
                watch.url, result.tries + 1, policy.tries,
                std::chrono::duration_cast<milliseconds>(next - Clock::now()), result.cause});
        }
        if (!WaitUntil(next, cancel)) {
            result.answered = false;
            result.failure = RequestFailure::Cancelled;
            result.error = "Request cancelled";
            result.cause = result.error;
            return result;
        }
    }
}
