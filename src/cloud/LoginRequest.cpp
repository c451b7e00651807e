#include "cloud/LoginRequest.h"

#include "cloud/CloudPost.h"
#include "cloud/RequestCause.h"
#include "protocol/AnswerRules.h"
#include "protocol/EndpointUrl.h"
#include "protocol/Endpoints.h"

namespace {

// A service refuses a login with its text, and may send it with 401 or 403 (ours does): that is
// its real answer. Any other status outside 2xx (a proxy's 502, a 500, a 404 from the wrong
// address) says the login never reached a service able to judge it.
bool IsRefusalStatus(long status) {
    return status == 401 || status == 403;
}

}  // namespace

LoginAnswer SendLoginRequest(const std::string& realAddress, const std::string& userName,
                             const std::string& password, CloudSession& session) {
    const std::vector<FormField> fields = {
        {field::kUserName, userName, PARAM_TEXT},
        {field::kPassword, password, PARAM_TEXT},
    };
    const std::string url = BuildEndpointUrl(realAddress, endpoint::kRemoteLogin);
    LoginAnswer result;
    try {
        const PostAnswer answer = PostUrlEncodedForm(url, fields, session);
        result.status = answer.status;
        result.text = answer.text;
        result.reply = answer.IsSuccess() && IsLoginAccepted(answer.text) ? LoginReply::Accepted
                                                                          : LoginReply::Refused;
        if (!answer.IsSuccess() && !IsRefusalStatus(answer.status)) {
            result.cause = AnsweredCause(answer.status, url);
        }
    } catch (const FormPostError& error) {
        result.reply = LoginReply::ClientFailure;
        result.cause = error.Cause();
    }
    return result;
}
