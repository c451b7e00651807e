#include "cloud/LoginRequest.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "cloud/CloudPost.h"
#include "cloud/RequestCause.h"
#include "protocol/AnswerRules.h"
#include "protocol/EndpointUrl.h"
#include "protocol/Endpoints.h"

namespace {

// A service refuses a login with its text, and may send it with 401 or 403 (ours does), or with
// 429 when tries come too fast: that is its real answer, and its text says what to do. Any other
// status outside 2xx (a proxy's 502, a 500, a 404 from the wrong address) says the login never
// reached a service able to judge it.
bool IsRefusalStatus(long status) {
    return status == 401 || status == 403 || status == 429;
}

// A service too busy checking other passwords answers 503 with a "Retry-After" and checks
// nothing: that login may be sent again, a few times, after the wait it asks for (within
// reason). A 503 without one (a proxy's, say) may have come after the password reached a
// service, so it is not repeated.
const int kBusyRepeats = 3;
const long kLongestBusyWaitSeconds = 10;

// Waits `seconds` in short slices; false when cancel came first.
bool BusyWait(long seconds, const std::atomic<bool>* cancel) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until) {
        if (cancel != nullptr && cancel->load()) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

PostAnswer PostLogin(const std::string& url, const std::vector<FormField>& fields,
                     CloudSession& session, const std::atomic<bool>* cancel) {
    RequestControl control;
    control.cancel = cancel;
    PostAnswer answer = PostUrlEncodedForm(url, fields, session, control);
    for (int repeat = 0;
         repeat < kBusyRepeats && answer.status == 503 && answer.retryAfterSeconds > 0; ++repeat) {
        const long wait = std::min(answer.retryAfterSeconds, kLongestBusyWaitSeconds);
        if (!BusyWait(wait, cancel)) {
            break;
        }
        answer = PostUrlEncodedForm(url, fields, session, control);
    }
    return answer;
}

}  // namespace

LoginAnswer SendLoginRequest(const std::string& realAddress, const std::string& userName,
                             const std::string& password, CloudSession& session,
                             const std::atomic<bool>* cancel) {
    const std::vector<FormField> fields = {
        {field::kUserName, userName, PARAM_TEXT},
        {field::kPassword, password, PARAM_TEXT},
    };
    const std::string url = BuildEndpointUrl(realAddress, endpoint::kRemoteLogin);
    LoginAnswer result;
    try {
        const PostAnswer answer = PostLogin(url, fields, session, cancel);
        result.status = answer.status;
        result.text = answer.text;
        result.reply = answer.IsSuccess() && IsLoginAccepted(answer.text) ? LoginReply::Accepted
                                                                          : LoginReply::Refused;
        if (!answer.IsSuccess() && !IsRefusalStatus(answer.status)) {
            result.cause = AnsweredCause(answer.status, url);
            result.causeKind = CauseKindOfStatus(answer.status);
        }
    } catch (const FormPostError& error) {
        result.reply = LoginReply::ClientFailure;
        result.cause = error.Cause();
        result.causeKind = error.CauseKindOf();
    }
    return result;
}
