#include "cloud/AccessCode.h"

#include "cloud/CloudPost.h"
#include "protocol/CheckNumber.h"
#include "protocol/EndpointUrl.h"
#include "protocol/Endpoints.h"
#include "support/TimeStamp.h"

std::string RequestAccessCode(const std::string& realAddress, const std::string& userName,
                              CloudSession& session) {
    const std::string stamp = GetTimeStampString();
    std::vector<FormField> fields = {
        {field::kTimeStamp, stamp, PARAM_TEXT},
        {field::kCheckNumber, ComputeCheckNumber(stamp), PARAM_TEXT},
    };
    const char* path = endpoint::kGetAccessCode;
    if (!userName.empty()) {
        fields.push_back({field::kUser, userName, PARAM_TEXT});
    } else {
        fields.push_back({field::kPrefix, kVirtualCdPrefix, PARAM_TEXT});
        fields.push_back({field::kNumbersOnly, kNumbersOnlyValue, PARAM_TEXT});
        path = endpoint::kCreateAccessCode;
    }
    try {
        const PostAnswer answer =
            PostUrlEncodedForm(BuildEndpointUrl(realAddress, path), fields, session);
        return answer.IsSuccess() ? answer.text : std::string();
    } catch (const FormPostError&) {
        return std::string();
    }
}
