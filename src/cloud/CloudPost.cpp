#include "cloud/CloudPost.h"

namespace {

PostAnswer Post(const std::string& url, const std::vector<FormField>& fields, CloudSession& session,
                bool multipart, const FormPostClient::ProgressHandler& progress) {
    FormPostClient client(session);
    client.SetSessionOptions();
    for (const FormField& f : fields) {
        client.AddParam(f.name, f.value, f.kind);
    }
    if (progress) {
        client.SetProgressHandler(progress);
    }
    if (multipart) {
        client.BeginUploadContext(url, CLOUD_REQUEST_FLAGS);
    } else {
        client.BeginPostContext(url, CLOUD_REQUEST_FLAGS);
    }
    const std::size_t piece = multipart ? kUploadPieceSize : kFormPieceSize;
    std::unique_ptr<FormPostResponse> response;
    while (!(response = client.ProceedContext(piece))) {
    }
    PostAnswer answer;
    answer.status = response->StatusCode();
    answer.text = response->ReadAnswerText();
    return answer;
}

}  // namespace

PostAnswer PostUrlEncodedForm(const std::string& url, const std::vector<FormField>& fields,
                              CloudSession& session) {
    return Post(url, fields, session, false, {});
}

PostAnswer PostMultipartForm(const std::string& url, const std::vector<FormField>& fields,
                             CloudSession& session,
                             const FormPostClient::ProgressHandler& progress) {
    return Post(url, fields, session, true, progress);
}
