/*
 * Asks the service for an access code, either for a named account or for a virtual CD. An empty
 * user name selects the virtual CD, and that one test picks both the endpoint and the form fields,
 * so the two choices must stay in step. AskForAccessCode reports what went wrong along with the
 * code; RequestAccessCode passes on the code alone.
 */
#include "cloud/AccessCode.h"

#include "cloud/CloudPost.h"
#include "cloud/CloudTexts.h"
#include "protocol/AnswerRules.h"
#include "protocol/CheckNumber.h"
#include "protocol/EndpointUrl.h"
#include "protocol/Endpoints.h"
#include "support/TimeStamp.h"

namespace {

std::vector<FormField> AccessCodeFields(const std::string& userName) {
    // Taken once, because the check number is computed from the same stamp that is sent beside it.
    const std::string stamp = GetTimeStampString();
    std::vector<FormField> fields = {
        {field::kTimeStamp, stamp, PARAM_TEXT},
        {field::kCheckNumber, ComputeCheckNumber(stamp), PARAM_TEXT},
    };
    if (!userName.empty()) {
        fields.push_back({field::kUser, userName, PARAM_TEXT});
    } else {
        fields.push_back({field::kPrefix, kVirtualCdPrefix, PARAM_TEXT});
        fields.push_back({field::kNumbersOnly, kNumbersOnlyValue, PARAM_TEXT});
    }
    return fields;
}

}  // namespace

AccessCodeAnswer AskForAccessCode(const std::string& realAddress, const std::string& userName,
                                  CloudSession& session, const RetryPolicy& policy,
                                  const std::atomic<bool>* cancel) {
    const char* path = userName.empty() ? endpoint::kCreateAccessCode : endpoint::kGetAccessCode;
    const std::string url = BuildEndpointUrl(realAddress, path);
    const RequestResult result =
        PostFormWithRetries(url, AccessCodeFields(userName), session, policy, cancel);
    AccessCodeAnswer answer;
    if (!result.IsSent()) {
        // Status 0 marks a service that was not reached; with any other status unreached is false.
        // The code stays empty in both cases.
        answer.unreached = result.answer.status == 0;
        answer.cause = result.cause;
        answer.causeKind = result.causeKind;
        return answer;
    }
    answer.code = result.answer.text;
    // A code that is not accepted stays in the answer, so a caller must look at the cause and not
    // only at whether code is empty.
    if (!IsAcceptedAccessCode(answer.code)) {
        answer.cause = cloudtext::kUnusableAccessCode;
    }
    return answer;
}

std::string RequestAccessCode(const std::string& realAddress, const std::string& userName,
                              CloudSession& session, const RetryPolicy& policy,
                              const std::atomic<bool>* cancel) {
    return AskForAccessCode(realAddress, userName, session, policy, cancel).code;
}
