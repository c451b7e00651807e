#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cloud/CloudSession.h"
#include "cloud/FormPostError.h"
#include "cloud/FormPostResponse.h"
#include "protocol/FormFields.h"

// The request flags every caller passes: reload, no cache write, keep-alive, resynchronise,
// hyperlink, no UI and pragma-no-cache. This client always behaves that way, whatever is passed.
constexpr std::uint32_t CLOUD_REQUEST_FLAGS = 0x84400F00u;

// Piece sizes the callers hand to ProceedContext: small forms, and file uploads.
constexpr std::size_t kFormPieceSize = 1024;
constexpr std::size_t kUploadPieceSize = 1048576;

// One HTTP POST of form fields, used once:
//
//   FormPostClient client;                // or FormPostClient client(session);
//   client.SetSessionOptions();
//   client.AddParam("a", "1", PARAM_TEXT);
//   client.BeginPostContext(url, CLOUD_REQUEST_FLAGS);     // or BeginUploadContext
//   std::unique_ptr<FormPostResponse> response;
//   while (!(response = client.ProceedContext(kFormPieceSize))) {}
//   std::string answer = response->ReadAnswerText();
//
// HTTP/1.1 with the headers Accept "*/*", Cache-Control "no-cache", the Content-Type and a
// Content-Length known before the body; never chunked, never "Expect: 100-continue". Fields go
// out sorted by name without regard to case. Only http and https URLs; "https" in any case means
// TLS with the certificate checked, port 443 unless the URL names one (80 for http). Redirects
// are followed up to 5 times, never from https to plain http. Proxies come from the environment
// (http_proxy, https_proxy, no_proxy) once SetSessionOptions has run.
//
// Every failure throws FormPostError, from any call between Begin...Context and the response.
// An HTTP status outside 2xx is not a client failure: it comes back on the response. An answer
// is read only up to kMaxAnswerBytes: a longer one ends the request there (its connection is
// closed) and the response holds the status and the bytes kept, so no answer can hold a request
// for ever however slowly it trickles.
class FormPostClient {
public:
    explicit FormPostClient(CloudSession& session = DefaultCloudSession());
    ~FormPostClient();
    FormPostClient(const FormPostClient&) = delete;
    FormPostClient& operator=(const FormPostClient&) = delete;

    // User agent "Cirrolift" and the system's proxy settings.
    void SetSessionOptions();

    // A text field, or with PARAM_FILE a file field whose value is a local path; the path is
    // also the part's filename, exactly as passed.
    void AddParam(const std::string& name, const std::string& value, ParamKind flag);

    // Prepares a url-encoded post of the fields to `url`.
    void BeginPostContext(const std::string& url, std::uint32_t flags);
    // Prepares a multipart post; every file is opened and measured here, so a file that cannot
    // be opened throws before anything is sent.
    void BeginUploadContext(const std::string& url, std::uint32_t flags);

    // Sends the request, reading the body in pieces of at most `pieceSize` bytes, and returns
    // the response once the answer has arrived; nullptr means "call again". Throws
    // FormPostError when the request fails.
    std::unique_ptr<FormPostResponse> ProceedContext(std::size_t pieceSize);

    // Called after each piece of the body has been handed to the connection, with the bytes so
    // far and the body's length. Whatever it throws ends the request and comes out of
    // ProceedContext unchanged (a way to cancel).
    using ProgressHandler = std::function<void(std::uint64_t sent, std::uint64_t total)>;
    void SetProgressHandler(ProgressHandler handler);

    // While the flag (which must outlive the request) is set, the request stops within a moment
    // wherever it is, also while it waits for an answer, and throws FormPostError of kind
    // Cancelled.
    void SetCancelFlag(const std::atomic<bool>* cancel);
    // A limit on the whole request, connection and answer included; zero (the default) means
    // none, so that a large file on a slow line still goes while bytes move.
    void SetTotalTimeout(std::chrono::milliseconds limit);
    // How often the transport may send the body again on a fresh connection by itself, as it
    // does when a kept-alive connection turns out dead under the request before any answer
    // came. None by default: a request that must not arrive twice then fails as interrupted.
    // Each such send is a request that left: the session's observer hears of the dead one, and
    // `resent` (optional, outliving the request) counts them, so that the caller counts every
    // try.
    void AllowResends(int allowed, int* resent = nullptr);

    class Request;

private:
    void Begin(const std::string& url, bool multipart);

    CloudSession& m_session;
    bool m_sessionOptionsSet = false;
    std::vector<FormField> m_fields;
    ProgressHandler m_progress;
    const std::atomic<bool>* m_cancel = nullptr;
    std::chrono::milliseconds m_totalTimeout{0};
    int m_resendsAllowed = 0;
    int* m_resent = nullptr;
    std::unique_ptr<Request> m_request;
    bool m_answered = false;
};
