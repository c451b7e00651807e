#include "cloud/LoginRequest.h"

#include "cloud/CloudPost.h"
#include "protocol/AnswerRules.h"
#include "protocol/EndpointUrl.h"
#include "protocol/Endpoints.h"

LoginAnswer SendLoginRequest(const std::string& realAddress, const std::string& userName,
                             const std::string& password, CloudSession& session) {
    const std::vector<FormField> fields = {
        {field::kUserName, userName, PARAM_TEXT},
        {field::kPassword, password, PARAM_TEXT},
    };
    LoginAnswer result;
    try {
        const PostAnswer answer = PostUrlEncodedForm(
            BuildEndpointUrl(realAddress, endpoint::kRemoteLogin), fields, session);
        result.status = answer.status;
        result.text = answer.text;
        result.reply = answer.IsSuccess() && IsLoginAccepted(answer.text) ? LoginReply::Accepted
                                                                          : LoginReply::Refused;
    } catch (const FormPostError&) {
        result.reply = LoginReply::ClientFailure;
    }
    return result;
}
