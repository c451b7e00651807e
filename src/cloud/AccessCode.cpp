#include "cloud/AccessCode.h"

#include "cloud/CloudPost.h"
#include "protocol/CheckNumber.h"
#include "protocol/EndpointUrl.h"
#include "protocol/Endpoints.h"
#include "support/TimeStamp.h"

namespace {

std::vector<FormField> AccessCodeFields(const std::string& userName) {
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

std::string RequestAccessCode(const std::string& realAddress, const std::string& userName,
                              CloudSession& session, const RetryPolicy& policy,
                              const std::atomic<bool>* cancel) {
    const char* path = userName.empty() ? endpoint::kCreateAccessCode : endpoint::kGetAccessCode;
    const std::string url = BuildEndpointUrl(realAddress, path);
    const RetriedPost result = PostWithRetries(
        [&](const RequestControl& control) {
            return PostUrlEncodedForm(url, AccessCodeFields(userName), session, control);
        },
        policy, cancel);
    return result.sent ? result.answer.text : std::string();
}
