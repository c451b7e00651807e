/*
 * Runs one form post on a fresh client and blocks until the answer is read. Both public functions
 * go through Post, whose multipart flag picks the time limit, the begin call and the piece size.
 * Settings and fields go in first, because the begin call builds the body from the fields present
 * then.
 */
#include "cloud/CloudPost.h"

#include <algorithm>

namespace {

PostAnswer Post(const std::string& url, const std::vector<FormField>& fields, CloudSession& session,
                bool multipart, const FormPostClient::ProgressHandler& progress,
                const RequestControl& control) {
    FormPostClient client(session);
    client.SetSessionOptions();
    client.SetCancelFlag(control.cancel);
    client.AllowResends(control.resendsAllowed, control.resent);
    std::chrono::milliseconds limit = control.totalTimeout;
    // The shorter limit wins, and zero from the caller leaves formTimeout alone: with formTimeout
    // at 60 s, 90 s gives 60 s and 10 s stays 10 s.
    if (!multipart) {
        const std::chrono::milliseconds form = session.Options().formTimeout;
        limit = limit.count() > 0 ? std::min(limit, form) : form;
    }
    client.SetTotalTimeout(limit);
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
    // The first call sends the whole request and returns a response or throws, so the loop ends
    // after one pass.
    while (!(response = client.ProceedContext(piece))) {
    }
    PostAnswer answer;
    answer.status = response->StatusCode();
    answer.text = response->ReadAnswerText();
    answer.retryAfterSeconds = response->RetryAfterSeconds();
    return answer;
}

}  // namespace

PostAnswer PostUrlEncodedForm(const std::string& url, const std::vector<FormField>& fields,
                              CloudSession& session, const RequestControl& control) {
    return Post(url, fields, session, false, {}, control);
}

PostAnswer PostMultipartForm(const std::string& url, const std::vector<FormField>& fields,
                             CloudSession& session, const FormPostClient::ProgressHandler& progress,
                             const RequestControl& control) {
    return Post(url, fields, session, true, progress, control);
}
