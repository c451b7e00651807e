#include "cloud/ServiceAddress.h"

#include "cloud/CloudPost.h"
#include "protocol/AnswerRules.h"
#include "protocol/Endpoints.h"

std::string GetRealAddress(const std::string& serviceAddress, CloudSession& session) {
    try {
        const PostAnswer answer = PostUrlEncodedForm(
            BuildEndpointUrl(serviceAddress, endpoint::kGetRealAddress), {}, session);
        if (!answer.IsSuccess()) {
            return std::string();  // an error page is not an address, whatever it says
        }
        return RealAddressFromAnswer(answer.text);
    } catch (const FormPostError&) {
        return std::string();
    }
}
