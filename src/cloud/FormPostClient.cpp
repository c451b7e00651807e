#include "cloud/FormPostClient.h"

#include <algorithm>
#include <exception>
#include <string_view>

#include "cloud/Boundary.h"
#include "cloud/CloudSessionImpl.h"
#include "cloud/CloudTexts.h"
#include "cloud/ContentSniffer.h"
#include "cloud/CurlHandles.h"
#include "cloud/RequestBody.h"
#include "cloud/RequestCause.h"
#include "cloud/RequestObserver.h"
#include "cloud/TransportCause.h"
#include "protocol/AnswerRules.h"
#include "protocol/Multipart.h"
#include "protocol/ServiceUrl.h"
#include "protocol/UrlEncoding.h"

namespace {

constexpr char kUserAgent[] = "Cirrolift";
constexpr int kMaxRedirects = 5;
// curl's upload buffer bounds how much of a file is in memory at once.
constexpr long kMinUploadBuffer = 16 * 1024;
constexpr long kMaxUploadBuffer = 2 * 1024 * 1024;

// Failures of the network or of the service, which a later try may not meet, split by whether
// the request can have reached the service; the rest are this side's own (a bad address, a
// protocol it does not speak, a file it cannot read). `connected`: a connection to the service
// (or its proxy) stood when the failure came.
RequestFailure FailureKindOf(CURLcode code, bool connected) {
    switch (code) {
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_CONNECT:
        case CURLE_SSL_CONNECT_ERROR:
            return RequestFailure::Unreached;
        case CURLE_OPERATION_TIMEDOUT:
            return connected ? RequestFailure::Interrupted : RequestFailure::Unreached;
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_PARTIAL_FILE:
        case CURLE_GOT_NOTHING:
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM:
        // A kept-alive connection died under a body that may not be sent twice.
        case CURLE_SEND_FAIL_REWIND:
            return RequestFailure::Interrupted;
        default:
            return RequestFailure::Local;
    }
}

bool IsRedirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

// One prepared request: the URL, the headers and the streamed body, and what came back.
class FormPostClient::Request {
public:
    Request(CloudSession& session, std::string url, bool secure, std::string file)
        : m_session(session), m_url(std::move(url)), m_secure(secure), m_file(std::move(file)) {}

    RequestBody& Body() { return m_body; }
    void SetContentType(const std::string& type) { m_contentType = type; }
    void AllowResends(int allowed, int* resent) {
        m_resendsAllowed = allowed;
        m_resent = resent;
    }

    std::unique_ptr<FormPostResponse> Send(std::size_t pieceSize, bool useSystemProxy,
                                           const ProgressHandler& progress,
                                           const std::atomic<bool>* cancel,
                                           std::chrono::milliseconds totalTimeout);

private:
    // A handle goes back to the session only after a request that ended cleanly. One whose
    // transfer failed may carry state into the next request that no reset clears: when curl
    // retried on a fresh connection after a kept-alive one died and that connect failed, the
    // handle still means to rewind before its next send, and that next request (a different
    // body, perhaps with no way to rewind) would fail before a byte of it left.
    struct Lease {
        CloudSession::Impl& owner;
        CurlEasy handle;
        // its connection carried an answer, so the service took it and the request ended cleanly
        bool answered = false;
        ~Lease() {
            if (answered) {
                owner.Release(std::move(handle));
            }
        }
    };

    // How one hop of the request goes: over the session's request loop or on this thread, and
    // whether it may be an HTTP/2 stream.
    struct Route {
        bool onLoop = false;
        bool http2 = false;
    };
    Route RouteFor(const CloudSessionOptions& options) const;
    std::string Origin() const;

    CurlSlist Headers(bool withBody) const;
    void Configure(CURL* h, const CurlSlist& headers, bool withBody, bool useSystemProxy,
                   const CloudSessionOptions& options, Route route);
    long PerformOnce(CURL* h, Route route);
    std::string NextHop(CURL* h, long status, int hop);
    [[noreturn]] void Fail(CURLcode code, const std::string& transportText, long osErrno,
                           bool connected) const;
    void Observe(long status, const std::string& failure,
                 std::chrono::steady_clock::time_point start) const;

    static size_t OnRead(char* buffer, size_t size, size_t count, void* self);
    static size_t OnWrite(char* data, size_t size, size_t count, void* self);
    static int OnTick(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
    static int OnSeek(void* self, curl_off_t offset, int origin);
    static int OnDebug(CURL*, curl_infotype type, char* data, size_t size, void* self);

    CloudSession& m_session;
    std::string m_url;
    bool m_secure;
    std::string m_file;  // the upload's local file, for the observer; empty for a form
    std::string m_contentType;
    RequestBody m_body;

    // Per transfer.
    std::size_t m_pieceSize = kFormPieceSize;
    const ProgressHandler* m_progress = nullptr;
    const std::atomic<bool>* m_cancel = nullptr;
    std::chrono::milliseconds m_totalTimeout{0};
    int m_resendsAllowed = 0;
    int* m_resent = nullptr;
    int m_resends = 0;
    std::chrono::steady_clock::time_point m_tryStart;
    std::exception_ptr m_failure;
    std::string m_answer;
    bool m_answerCut = false;  // the answer passed its cap and the transfer was ended there
    // The service refused the HTTP/2 stream unprocessed, and curl is about to send it again.
    bool m_refusedStream = false;
    // The session's count of connections ended gracefully when this try began: a try cut by such
    // an end went on a stream the service had not processed.
    std::uint64_t m_goawaysAtStart = 0;
    bool m_onHttp2 = false;  // the try may be an HTTP/2 stream
    char m_errorText[CURL_ERROR_SIZE] = {};
};

CurlSlist FormPostClient::Request::Headers(bool withBody) const {
    CurlSlist headers;
    bool ok = AppendHeader(headers, "Accept: */*") &&
              AppendHeader(headers, "Cache-Control: no-cache") &&
              // An empty value stops curl from adding "Expect: 100-continue" to large bodies.
              AppendHeader(headers, "Expect:");
    if (ok && withBody) {
        ok = AppendHeader(headers, ("Content-Type: " + m_contentType).c_str());
    }
    if (!ok) {
        throw FormPostError("Request headers could not be made");
    }
    return headers;
}

FormPostClient::Request::Route FormPostClient::Request::RouteFor(
    const CloudSessionOptions& options) const {
    Route route;
    route.http2 = options.http2 && m_secure && RequestLoop::Http2Available() &&
                  !m_session.GetImpl().SpeaksOnlyHttp11(Origin());
    route.onLoop = route.http2 || options.everyRequestOnLoop;
    return route;
}

std::string FormPostClient::Request::Origin() const {
    const auto target = SplitServiceUrl(m_url);
    return target ? (target->secure ? "https://" : "http://") + target->host + ":" +
                        std::to_string(target->port)
                  : m_url;
}

void FormPostClient::Request::Configure(CURL* h, const CurlSlist& headers, bool withBody,
                                        bool useSystemProxy, const CloudSessionOptions& options,
                                        Route route) {
    CloudSession::Impl& session = m_session.GetImpl();
    Request* self = this;

    SetOption(h, CURLOPT_URL, m_url.c_str());
    SetOption(h, CURLOPT_SHARE, session.Share());
    SetOption(h, CURLOPT_COOKIEFILE, "");  // cookie engine on, nothing loaded from disk
    SetOption(h, CURLOPT_NOSIGNAL, 1L);
    if (route.http2) {
        // HTTP/2 where the TLS handshake agrees on it, HTTP/1.1 otherwise; a request waits for
        // the connection under way to say which rather than opening one of its own.
        SetOption(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
        SetOption(h, CURLOPT_PIPEWAIT, 1L);
        // A server past its requests per connection refuses the streams above its last one
        // unprocessed, and curl sends them again on a new connection, rewinding the body. curl
        // says why only in its notes, so those are read for that alone.
        SetOption(h, CURLOPT_VERBOSE, 1L);
        SetOption(h, CURLOPT_DEBUGFUNCTION, &Request::OnDebug);
        SetOption(h, CURLOPT_DEBUGDATA, self);
    } else {
        SetOption(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    }
    SetOption(h, CURLOPT_PROTOCOLS_STR, "http,https");
    SetOption(h, CURLOPT_FOLLOWLOCATION, 0L);  // followed by hand, see NextHop
    SetOption(h, CURLOPT_SSL_VERIFYPEER, 1L);
    SetOption(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!options.caFile.empty()) {
        SetOption(h, CURLOPT_CAINFO, options.caFile.c_str());
    }
    SetOption(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connectTimeout.count()));
    SetOption(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    SetOption(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(options.idleTimeout.count()));
    if (useSystemProxy) {
        SetOption(h, CURLOPT_USERAGENT, kUserAgent);
    } else {
        SetOption(h, CURLOPT_PROXY, "");  // without the session options: no proxy at all
    }
    SetOption(h, CURLOPT_HTTPHEADER, headers.get());
    SetOption(h, CURLOPT_ERRORBUFFER, self->m_errorText);
    SetOption(h, CURLOPT_WRITEFUNCTION, &Request::OnWrite);
    SetOption(h, CURLOPT_WRITEDATA, self);
    // curl calls this at least once a second, also while it waits for an answer: the moment a
    // cancel is seen.
    SetOption(h, CURLOPT_XFERINFOFUNCTION, &Request::OnTick);
    SetOption(h, CURLOPT_XFERINFODATA, self);
    SetOption(h, CURLOPT_NOPROGRESS, m_cancel != nullptr ? 0L : 1L);
    if (m_totalTimeout.count() > 0) {
        SetOption(h, CURLOPT_TIMEOUT_MS, static_cast<long>(m_totalTimeout.count()));
    }
    if (withBody) {
        SetOption(h, CURLOPT_POST, 1L);
        SetOption(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(m_body.Length()));
        SetOption(h, CURLOPT_READFUNCTION, &Request::OnRead);
        SetOption(h, CURLOPT_READDATA, self);
        // Without a way to rewind, curl cannot send the body again on a fresh connection when
        // a kept-alive one turns out dead after the send: it fails the request instead. So the
        // callback is there only when the caller allows it (see AllowResends), and it counts.
        if (m_resendsAllowed > 0 || route.http2) {
            SetOption(h, CURLOPT_SEEKFUNCTION, &Request::OnSeek);
            SetOption(h, CURLOPT_SEEKDATA, self);
        }
        SetOption(
            h, CURLOPT_UPLOAD_BUFFERSIZE,
            std::clamp(static_cast<long>(std::min<std::size_t>(m_pieceSize, kMaxUploadBuffer)),
                       kMinUploadBuffer, kMaxUploadBuffer));
    } else {
        SetOption(h, CURLOPT_HTTPGET, 1L);
    }
}

std::unique_ptr<FormPostResponse> FormPostClient::Request::Send(
    std::size_t pieceSize, bool useSystemProxy, const ProgressHandler& progress,
    const std::atomic<bool>* cancel, std::chrono::milliseconds totalTimeout) {
    m_pieceSize = std::max<std::size_t>(pieceSize, 1);
    m_progress = progress ? &progress : nullptr;
    m_cancel = cancel;
    m_totalTimeout = totalTimeout;
    Lease lease{m_session.GetImpl(), m_session.GetImpl().Acquire()};
    CURL* h = lease.handle.get();

    bool withBody = true;
    for (int hop = 0;; ++hop) {
        const CurlSlist headers = Headers(withBody);
        m_body.Rewind();
        m_answer.clear();
        if (!ResetHandle(h)) {
            throw FormPostError("HTTP request could not be made");
        }
        const CloudSessionOptions options = m_session.Options();
        const Route route = RouteFor(options);
        Configure(h, headers, withBody, useSystemProxy, options, route);
        const long status = PerformOnce(h, route);
        const std::string next = NextHop(h, status, hop);
        if (next.empty()) {
            curl_off_t retryAfter = 0;
            if (curl_easy_getinfo(h, CURLINFO_RETRY_AFTER, &retryAfter) != CURLE_OK) {
                retryAfter = 0;
            }
            lease.answered = true;
            return std::make_unique<FormPostResponse>(status, std::move(m_answer),
                                                      static_cast<long>(retryAfter));
        }
        // As browsers do: 307 and 308 repeat the post, the others fetch the new place.
        withBody = withBody && (status == 307 || status == 308);
        m_url = next;
        m_secure = SplitServiceUrl(next)->secure;
    }
}

long FormPostClient::Request::PerformOnce(CURL* h, Route route) {
    m_failure = nullptr;
    m_answerCut = false;
    m_refusedStream = false;
    m_onHttp2 = route.http2;
    m_goawaysAtStart = m_session.GetImpl().GracefulGoaways();
    m_errorText[0] = '\0';
    m_tryStart = std::chrono::steady_clock::now();
    const CURLcode code =
        route.onLoop ? m_session.GetImpl().Loop().Perform(h) : curl_easy_perform(h);
    const auto start = m_tryStart;
    if (m_failure) {
        try {
            std::rethrow_exception(m_failure);
        } catch (const std::exception& e) {
            Observe(0, e.what(), start);
        } catch (...) {
            Observe(0, "stopped by the caller", start);
        }
        std::rethrow_exception(m_failure);
    }
    if (code != CURLE_OK && !(code == CURLE_WRITE_ERROR && m_answerCut)) {
        const std::string text = TransportText(code, m_url, m_errorText);
        long osErrno = 0;
        curl_easy_getinfo(h, CURLINFO_OS_ERRNO, &osErrno);
        // A connection stood when it made one, or when it took a kept-alive one and began.
        curl_off_t connectTime = 0;
        curl_off_t pretransferTime = 0;
        curl_easy_getinfo(h, CURLINFO_CONNECT_TIME_T, &connectTime);
        curl_easy_getinfo(h, CURLINFO_PRETRANSFER_TIME_T, &pretransferTime);
        Observe(0, text, start);
        Fail(code, text, osErrno, connectTime > 0 || pretransferTime > 0);
    }
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    long version = 0;
    if (route.http2 && curl_easy_getinfo(h, CURLINFO_HTTP_VERSION, &version) == CURLE_OK &&
        version != CURL_HTTP_VERSION_2_0) {
        m_session.GetImpl().NoteSpeaksOnlyHttp11(Origin());
    }
    Observe(status, std::string(), start);
    return status;
}

void FormPostClient::Request::Observe(long status, const std::string& failure,
                                      std::chrono::steady_clock::time_point start) const {
    RequestObserver* observer = m_session.Observer();
    if (observer == nullptr) {
        return;
    }
    RequestRecord record;
    record.url = m_url;
    record.file = m_file;
    record.status = status;
    record.failure = failure;
    record.bodyBytes = m_body.Length();
    record.elapsed = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - start);
    observer->OnRequestDone(record);
}

std::string FormPostClient::Request::NextHop(CURL* h, long status, int hop) {
    char* location = nullptr;
    if (!IsRedirect(status) || curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &location) != CURLE_OK ||
        location == nullptr) {
        return std::string();
    }
    if (hop >= kMaxRedirects) {
        throw FormPostError("Request failed: too many redirects");
    }
    const std::string next = location;
    const auto target = SplitServiceUrl(next);
    if (!target) {
        throw FormPostError("Request failed: redirected to an address that is not http or https");
    }
    if (m_secure && !target->secure) {
        throw FormPostError("Request failed: refused a redirect from https to plain http");
    }
    return WithLowerCaseScheme(next);
}

void FormPostClient::Request::Fail(CURLcode code, const std::string& transportText, long osErrno,
                                   bool connected) const {
    if (code == CURLE_ABORTED_BY_CALLBACK && m_cancel != nullptr && m_cancel->load()) {
        throw FormPostError(cloudtext::kRequestCancelled, RequestFailure::Cancelled);
    }
    // An answer with no status line at all is what curl calls HTTP/0.9 and refuses as another
    // protocol; the request had left by then, so it is an odd answer like any other.
    if (code == CURLE_UNSUPPORTED_PROTOCOL && connected) {
        code = CURLE_WEIRD_SERVER_REPLY;
    }
    throw FormPostError("Request failed: " + transportText, FailureKindOf(code, connected),
                        TransportCause(code, osErrno, m_url, m_errorText),
                        TransportCauseKind(code));
}

size_t FormPostClient::Request::OnRead(char* buffer, size_t size, size_t count, void* self) {
    auto* request = static_cast<Request*>(self);
    try {
        const std::size_t n =
            request->m_body.Read(buffer, std::min(size * count, request->m_pieceSize));
        if (request->m_progress != nullptr && n > 0) {
            (*request->m_progress)(request->m_body.Sent(), request->m_body.Length());
        }
        return n;
    } catch (...) {
        // Nothing may unwind through curl's C frames: keep it and throw after curl returns.
        request->m_failure = std::current_exception();
        return CURL_READFUNC_ABORT;
    }
}

size_t FormPostClient::Request::OnWrite(char* data, size_t size, size_t count, void* self) {
    auto* request = static_cast<Request*>(self);
    const std::size_t n = size * count;
    try {
        // Keep the start; past the cap the transfer ends, so a huge or trickling answer cannot
        // hold the request. The status and the kept bytes are the answer.
        const std::size_t room =
            kMaxAnswerBytes - std::min(kMaxAnswerBytes, request->m_answer.size());
        request->m_answer.append(data, std::min(n, room));
        if (n > room) {
            request->m_answerCut = true;
            return 0;
        }
        return n;
    } catch (...) {
        request->m_failure = std::current_exception();
        return 0;
    }
}

int FormPostClient::Request::OnDebug(CURL*, curl_infotype type, char* data, size_t size,
                                     void* self) {
    if (type != CURLINFO_TEXT) {
        return 0;
    }
    auto* request = static_cast<Request*>(self);
    const std::string_view note(data, size);
    if (note.rfind("REFUSED_STREAM", 0) == 0) {
        request->m_refusedStream = true;
    }
    // A graceful end of the connection: the streams above its last one were not processed.
    // (curl 7.88 spells it "recveived".)
    if ((note.rfind("received GOAWAY, error=0,", 0) == 0 ||
         note.rfind("recveived GOAWAY, error=0,", 0) == 0)) {
        request->m_session.GetImpl().NoteGracefulGoaway();
    }
    return 0;
}

int FormPostClient::Request::OnSeek(void* self, curl_off_t offset, int origin) {
    auto* request = static_cast<Request*>(self);
    // A stream refused unprocessed, or cut when the service ended its connection gracefully,
    // never arrived: it goes again whatever the caller allows, and is not one of its tries.
    // Anything else may have arrived.
    const bool refused = request->m_onHttp2 && (request->m_refusedStream ||
                                                request->m_session.GetImpl().GracefulGoaways() !=
                                                    request->m_goawaysAtStart);
    request->m_refusedStream = false;
    if (offset != 0 || origin != SEEK_SET ||
        (!refused && request->m_resends >= request->m_resendsAllowed)) {
        return CURL_SEEKFUNC_CANTSEEK;
    }
    try {
        if (!refused) {
            ++request->m_resends;
            if (request->m_resent != nullptr) {
                ++*request->m_resent;
            }
        }
        request->Observe(
            0, refused ? cloudtext::kRefusedStreamSentAgain : cloudtext::kSentAgainByTransport,
            request->m_tryStart);
        request->m_tryStart = std::chrono::steady_clock::now();
        request->m_goawaysAtStart = request->m_session.GetImpl().GracefulGoaways();
        request->m_body.Rewind();
        return CURL_SEEKFUNC_OK;
    } catch (...) {
        request->m_failure = std::current_exception();
        return CURL_SEEKFUNC_FAIL;
    }
}

int FormPostClient::Request::OnTick(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* request = static_cast<const Request*>(self);
    return request->m_cancel != nullptr && request->m_cancel->load() ? 1 : 0;
}

FormPostClient::FormPostClient(CloudSession& session) : m_session(session) {}

FormPostClient::~FormPostClient() = default;

void FormPostClient::SetSessionOptions() {
    m_sessionOptionsSet = true;
}

void FormPostClient::AddParam(const std::string& name, const std::string& value, ParamKind flag) {
    m_fields.push_back(FormField{name, value, flag == PARAM_FILE ? PARAM_FILE : PARAM_TEXT});
}

void FormPostClient::SetProgressHandler(ProgressHandler handler) {
    m_progress = std::move(handler);
}

void FormPostClient::SetCancelFlag(const std::atomic<bool>* cancel) {
    m_cancel = cancel;
}

void FormPostClient::AllowResends(int allowed, int* resent) {
    m_resendsAllowed = allowed;
    m_resent = resent;
}

void FormPostClient::SetTotalTimeout(std::chrono::milliseconds limit) {
    m_totalTimeout = limit;
}

void FormPostClient::BeginPostContext(const std::string& url, std::uint32_t /*flags*/) {
    Begin(url, false);
}

void FormPostClient::BeginUploadContext(const std::string& url, std::uint32_t /*flags*/) {
    Begin(url, true);
}

void FormPostClient::Begin(const std::string& url, bool multipart) {
    if (m_request) {
        throw FormPostError("This client has already begun its request");
    }
    const auto target = SplitServiceUrl(url);
    if (!target) {
        const std::string cause = cloudtext::kNotAnHttpAddress + UrlForDisplay(url);
        if (RequestObserver* observer = m_session.Observer()) {
            RequestRecord record;
            record.url = url;
            record.failure = cause;
            observer->OnRequestDone(record);
        }
        throw FormPostError("Not an http or https address with a host and a valid port",
                            RequestFailure::Local, cause);
    }
    std::string file;
    for (const FormField& f : m_fields) {
        if (multipart && f.kind == PARAM_FILE && file.empty()) {
            file = f.value;
        }
    }
    auto request = std::make_unique<Request>(m_session, WithLowerCaseScheme(url), target->secure,
                                             std::move(file));
    if (!multipart) {
        request->SetContentType(kUrlEncodedContentType);
        request->Body().AddBytes(EncodeFormBody(m_fields));
    } else {
        const std::string boundary = MakeBoundary();
        request->SetContentType(MultipartContentType(boundary));
        for (const FormField& f : SortedFields(m_fields)) {
            if (f.kind == PARAM_FILE) {
                request->Body().AddFilePart(f.value, kSniffBytes, [&](const std::string& first) {
                    const std::string type = SniffContentType(
                        reinterpret_cast<const unsigned char*>(first.data()), first.size());
                    return FilePartHead(boundary, f.name, f.value, type);
                });
            } else {
                request->Body().AddBytes(TextPartHead(boundary, f.name));
                request->Body().AddBytes(f.value);
            }
            request->Body().AddBytes(kPartEnd);
        }
        request->Body().AddBytes(MultipartClosing(boundary));
    }
    m_request = std::move(request);
}

std::unique_ptr<FormPostResponse> FormPostClient::ProceedContext(std::size_t pieceSize) {
    if (!m_request) {
        throw FormPostError("No request has been begun");
    }
    if (m_answered) {
        throw FormPostError("The request has already been answered");
    }
    m_answered = true;  // used once, even when it fails
    m_request->AllowResends(m_resendsAllowed, m_resent);
    return m_request->Send(pieceSize, m_sessionOptionsSet, m_progress, m_cancel, m_totalTimeout);
}
