#include "cloud/ServiceAddress.h"

#include "cloud/CloudPost.h"
#include "protocol/AnswerRules.h"
#include "protocol/Endpoints.h"

std::string GetRealAddress(const std::string& serviceAddress, CloudSession& session,
                           const RetryPolicy& policy, const std::atomic<bool>* cancel) {
    const std::string url = BuildEndpointUrl(serviceAddress, endpoint::kGetRealAddress);
    const RetriedPost result = PostWithRetries(
        [&](const RequestControl& control) {
            return PostUrlEncodedForm(url, {}, session, control);
        },
        policy, cancel);
    if (!result.sent) {
        return std::string();  // an error page is not an address, whatever it says
    }
    return RealAddressFromAnswer(result.answer.text);
}
