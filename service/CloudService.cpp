/*
 * Turns a request's head into an exchange, and the exchange into an answer. Route chooses by
 * method and path: a form exchange collects a bounded body and calls a handler with the parsed
 * fields, an upload exchange streams its body into a sink, and the others carry a ready answer. An
 * exchange can refuse in Early from the head alone, takes the body in Feed and replies in Finish.
 * Handlers reply at once, except the login, which defers its password check. They share the store,
 * the expiry, the sessions and the login throttle.
 */
#include "CloudService.h"

#include <cstdlib>
#include <optional>

#include "AddUserCommand.h"
#include "FilesPage.h"
#include "FormValues.h"
#include "MultipartStream.h"
#include "Secrets.h"
#include "ServiceAnswers.h"
#include "UploadReader.h"
#include "UploadSink.h"
#include "protocol/CheckNumber.h"
#include "protocol/Endpoints.h"
#include "protocol/Multipart.h"
#include "support/TextRules.h"

namespace {

// Bodies of the url-encoded endpoints are a few hundred bytes; anything far beyond is not ours.
const std::size_t kMaxFormBytes = 64 * 1024;
const char* const kTooLongFormText = "Request body too large";
// An upload declared this much larger than the limit, or less, is read and dropped before its
// refusal goes out: a client that is still sending would otherwise meet a reset and never read
// the answer. Anything larger is refused from its head alone.
constexpr std::uint64_t kMaxDrainedUploadBytes = 8 * 1024 * 1024;
const char* const kWrongLoginText = "Wrong user name or password";
const char* const kBusyText = "The service is busy: try again shortly";

// Compared in lower case and anywhere in the value, so "gzip, Chunked" counts too.
bool IsChunked(const HttpRequest& req) {
    return ToLowerAscii(req.Header("Transfer-Encoding")).find("chunked") != std::string::npos;
}

// A chunked body passes although it declares no size; the limits in Feed and in the sink have to
// hold for it.
bool HasLength(const HttpRequest& req) {
    return req.HasHeader("Content-Length") || IsChunked(req);
}

// Zero stands for a missing header as well as for an empty body. A number too big for 64 bits
// comes back from strtoull as the largest value, so it still lands above the limits.
std::uint64_t DeclaredLength(const HttpRequest& req) {
    const std::string text = req.Header("Content-Length");
    return text.empty() ? 0 : std::strtoull(text.c_str(), nullptr, 10);
}

// rfind with position 0 is a starts-with test: "multipart/form-data; boundary=x" matches, the same
// words later in the value do not.
bool IsMultipart(const HttpRequest& req) {
    return ToLowerAscii(req.Header("Content-Type")).rfind("multipart/form-data", 0) == 0;
}

std::string TooManyLoginsText(std::chrono::seconds wait) {
    return "Too many wrong passwords: try again in " + std::to_string(wait.count()) +
           (wait.count() == 1 ? " second" : " seconds");
}

HttpResponse RetryAnswer(int status, const std::string& text, std::chrono::seconds wait) {
    HttpResponse answer = TextAnswer(status, text);
    answer.Set("Retry-After", std::to_string(wait.count()));
    return answer;
}

bool IsDigits(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// Fields "a" and "b": a time stamp of digits and its check number. The refusal, or nothing.
std::optional<HttpResponse> StampRefusal(const FormValues& form) {
    auto a = form.Get(field::kTimeStamp);
    auto b = form.Get(field::kCheckNumber);
    if (!a || !b) {
        return TextAnswer(400, "Fields a and b are required");
    }
    // Checked before the check number is computed, so that only 1 to 32 digits ever get that far.
    // A stamp such as 20240513093000005, with 17 digits, passes.
    if (!IsDigits(*a) || a->size() > 32) {
        return TextAnswer(400, "Field a must be a time stamp of digits");
    }
    if (!CheckNumberMatches(*a, *b)) {
        return TextAnswer(403, "Check number b does not match a");
    }
    return std::nullopt;
}

// An answer known from the head; a body that comes with it is not read.
class FixedExchange : public HttpExchange {
public:
    explicit FixedExchange(HttpResponse answer, bool early)
        : m_answer(std::move(answer)), m_early(early) {}
    std::optional<HttpResponse> Early() override {
        // When early is false the answer waits for Finish, so the request is read to its end in
        // the usual way.
        return m_early ? std::optional<HttpResponse>(m_answer) : std::nullopt;
    }
    HttpReply Finish(bool) override { return HttpReply::Now(m_answer); }

private:
    HttpResponse m_answer;
    bool m_early;
};

// Reads a body and drops it, then answers: for a refusal that must reach a client still sending.
class DrainExchange : public HttpExchange {
public:
    explicit DrainExchange(HttpResponse answer) : m_answer(std::move(answer)) {}
    HttpReply Finish(bool) override { return HttpReply::Now(m_answer); }

private:
    HttpResponse m_answer;
};

}  // namespace

// A url-encoded form of bounded size, handed whole to its endpoint.
class CloudService::FormExchange : public HttpExchange {
public:
    // The request is kept by reference, so it must outlive the exchange.
    FormExchange(CloudService& service, FormHandler handler, const HttpRequest& req)
        : m_service(service), m_handler(handler), m_req(req) {}

    std::optional<HttpResponse> Early() override {
        if (!HasLength(m_req)) {
            return ClosingAnswer(411, "A Content-Length is required");
        }
        if (IsMultipart(m_req)) {
            return ClosingAnswer(415, "This endpoint takes a url-encoded form");
        }
        // Refused from the head alone, before a byte of the body is read.
        if (DeclaredLength(m_req) > kMaxFormBytes) {
            return ClosingAnswer(413, kTooLongFormText);
        }
        return std::nullopt;
    }

    // A chunked body has no declared length: this stops it.
    bool Feed(const char* data, std::size_t size) override {
        // The sum is tested before anything is appended, so the buffer never grows past the limit:
        // 65536 bytes in all are accepted, one more is refused and the piece that brought it is
        // dropped.
        m_tooLong = m_body.size() + size > kMaxFormBytes;
        if (!m_tooLong) {
            m_body.append(data, size);
        }
        return !m_tooLong;
    }

    HttpReply Finish(bool complete) override {
        // Comes before the test for completeness: a body that Feed cut off is incomplete as well,
        // and would otherwise be answered with 400 instead of 413.
        if (m_tooLong) {
            return HttpReply::Now(ClosingAnswer(413, kTooLongFormText));
        }
        if (!complete) {
            return HttpReply::Now(ClosingAnswer(400, "Incomplete request body"));
        }
        auto form = FormValues::Parse(m_body);
        if (!form) {
            return HttpReply::Now(TextAnswer(400, "Malformed url-encoded body"));
        }
        // The form is a local of this call, so a handler that replies later must copy what it
        // needs from it, as RemoteLogin does.
        return (m_service.*m_handler)(m_req, *form);
    }

private:
    CloudService& m_service;
    FormHandler m_handler;
    const HttpRequest& m_req;
    std::string m_body;
    bool m_tooLong = false;
};

// A multipart body streamed into an UploadSink.
class CloudService::UploadExchange : public HttpExchange {
public:
    // Runs before Early has looked at the head, so the boundary may still be empty here; Early
    // refuses such a request before its body is taken.
    UploadExchange(CloudService& service, const HttpRequest& req)
        : m_service(service),
          m_req(req),
          m_sink(service.m_config.incomingDir, service.m_config.maxUploadBytes),
          m_body(MultipartBoundary(req.Header("Content-Type")), m_sink) {}

    std::optional<HttpResponse> Early() override {
        if (!HasLength(m_req)) {
            return ClosingAnswer(411, "A Content-Length is required");
        }
        if (!IsMultipart(m_req)) {
            return ClosingAnswer(415, "This endpoint takes a multipart/form-data body");
        }
        const std::uint64_t declared = DeclaredLength(m_req);
        // The extra 64 KiB leave space for the part heads and the access code, so that a file of
        // exactly the permitted size is not refused for its wrapping.
        const std::uint64_t room = m_service.m_config.maxUploadBytes + kMaxFormBytes;
        // With a limit of 1000000 bytes, room is 1065536: a declared length up to that is stored,
        // up to 9454144 it is read and dropped, and beyond that it is refused here.
        if (declared > room + kMaxDrainedUploadBytes) {
            return ClosingAnswer(413, m_service.TooLargeText());
        }
        m_tooLarge = declared > room;
        if (MultipartBoundary(m_req.Header("Content-Type")).empty()) {
            return ClosingAnswer(400, "Incomplete or malformed request body");
        }
        return std::nullopt;
    }

    bool Feed(const char* data, std::size_t size) override {
        // A body marked too large never reaches the reader; returning true keeps the client's
        // bytes coming until Finish can answer.
        return m_tooLarge || m_body.Feed(data, size);
    }

    HttpReply Finish(bool complete) override {
        if (m_tooLarge) {
            return HttpReply::Now(ClosingAnswer(413, m_service.TooLargeText()));
        }
        // A complete request is not enough: the multipart reader must have seen its own end too.
        auto answer = Trouble(complete && m_body.Complete());
        if (!answer) {
            answer = m_service.StoreUpload(m_sink);
        }
        // Reached after success as well as after a refusal, and only once StoreUpload has had its
        // chance to commit the file.
        m_sink.Discard();
        return HttpReply::Now(*answer);
    }

private:
    // The sink's own problem is reported first. A sink that refuses data also leaves the body
    // incomplete, and the general message would hide the real cause. The missing fields come last,
    // since only a complete body can show that they are absent.
    std::optional<HttpResponse> Trouble(bool complete) const {
        switch (m_sink.Trouble()) {
            case UploadSink::Problem::TooLarge:
                return ClosingAnswer(413, m_service.TooLargeText());
            case UploadSink::Problem::CannotWrite:
                return ClosingAnswer(500, "Could not store the file");
            case UploadSink::Problem::SecondFile:
                return ClosingAnswer(400, "Only one file part per request");
            case UploadSink::Problem::FieldTooLong:
                return ClosingAnswer(400, "Field access_code is too long");
            case UploadSink::Problem::None:
                break;
        }
        if (!complete) {
            return ClosingAnswer(400, "Incomplete or malformed request body");
        }
        if (!m_sink.HasAccessCode()) {
            return TextAnswer(400, "Field access_code is required");
        }
        if (!m_sink.HasFile()) {
            return TextAnswer(400, "Field file is required");
        }
        return std::nullopt;
    }

    CloudService& m_service;
    const HttpRequest& m_req;
    // Declared before m_body because members are built in this order and the reader is handed the
    // sink.
    UploadSink m_sink;
    UploadReader m_body;
    bool m_tooLarge = false;  // declared past the limit: the body is dropped as it comes
};

// The members must stay declared in this order: m_expiry is built from m_store and m_config, and
// config itself has been moved from by then.
CloudService::CloudService(DataStore& store, Config config)
    : m_store(store),
      m_config(std::move(config)),
      m_expiry(m_store, m_config.filesDir, m_config.clock) {}

// An expired code takes nothing more: its files are gone, and new ones would go unseen.
HttpResponse CloudService::ExpiredAnswer() {
    return TextAnswer(410, "The access code has expired");
}

// The exchange refers to both the service and the request, so both must outlive it. Paths are
// compared whole and a known path with the wrong method falls through to the 404.
std::unique_ptr<HttpExchange> CloudService::Route(const HttpRequest& req) {
    const struct {
        const char* path;
        FormHandler handler;
    } forms[] = {
        {endpoint::kGetRealAddress, &CloudService::GetRealAddress},
        {endpoint::kRemoteLogin, &CloudService::RemoteLogin},
        {endpoint::kGetAccessCode, &CloudService::GetAccessCode},
        {endpoint::kCreateAccessCode, &CloudService::CreateAccessCode},
        {endpoint::kAddFileSL, &CloudService::AddFile},
    };
    if (req.method == "POST") {
        for (const auto& form : forms) {
            if (req.path == "/" + std::string(form.path)) {
                return std::make_unique<FormExchange>(*this, form.handler, req);
            }
        }
        if (req.path == "/" + std::string(endpoint::kUploadC)) {
            // Counts every upload request from 1, whatever becomes of it: with failUploadNth at 3
            // the third fails and the fourth is handled normally. The default of 0 is not met by
            // the first count. The counter is atomic, so requests that arrive together get
            // different numbers.
            if (++m_uploadRequests == m_config.failUploadNth) {
                return std::make_unique<DrainExchange>(
                    ClosingAnswer(500, "Failed on purpose (test option --fail-upload-nth)"));
            }
            return std::make_unique<UploadExchange>(*this, req);
        }
    }
    if (req.method == "GET" && req.path == "/") {
        return std::make_unique<FixedExchange>(HtmlAnswer(200, IndexPage()), false);
    }
    if (req.method == "GET" && req.path == "/files") {
        return std::make_unique<FixedExchange>(FilesPageFor(req), false);
    }
    // Whatever body comes with an unknown request is not read: the answer ends the connection.
    const bool body = DeclaredLength(req) > 0 || IsChunked(req);
    // With a body the refusal goes out early and closes the connection, because unread bytes would
    // otherwise be taken for the next request. Without one the connection can stay in use.
    return std::make_unique<FixedExchange>(
        body ? ClosingAnswer(404, "Not found") : TextAnswer(404, "Not found"), body);
}

HttpReply CloudService::GetRealAddress(const HttpRequest&, const FormValues&) {
    return HttpReply::Now(TextAnswer(200, m_config.baseUrl));
}

// Does the cheap tests here and leaves the slow hash to CheckLogin. The order is name length, hash
// slot, throttle, and each step can end the login before the next one is touched.
HttpReply CloudService::RemoteLogin(const HttpRequest& req, const FormValues& form) {
    const std::string name = form.GetOr(field::kUserName, "");
    const std::string password = form.GetOr(field::kPassword, "");
    const std::string address = req.peerAddress;
    if (name.size() > kMaxAccountNameBytes) {
        // No account has such a name: nothing to guess, nothing to count.
        return HttpReply::Now(TextAnswer(403, kWrongLoginText));
    }
    // The slot is taken first: a login turned away for want of one has cost no count.
    std::shared_ptr<void> slot = m_hashSlots.TryTake();
    if (!slot) {
        return HttpReply::Now(RetryAnswer(503, kBusyText, std::chrono::seconds(1)));
    }
    // Asked before the password is checked, so the throttle can turn an attempt away without a
    // hash being computed. Wait becomes 429 and Full becomes 503, both with the throttle's own
    // waiting time in Retry-After.
    const auto admission = m_throttle.Admit(name, address, LoginThrottle::Clock::now());
    switch (admission.verdict) {
        case LoginThrottle::Verdict::Wait:
            return HttpReply::Now(
                RetryAnswer(429, TooManyLoginsText(admission.wait), admission.wait));
        case LoginThrottle::Verdict::Full:
            return HttpReply::Now(RetryAnswer(503, kBusyText, admission.wait));
        case LoginThrottle::Verdict::Check:
            break;
    }
    const std::string old = CookieValue(req.Header("Cookie"), SessionTable::kCookieName);
    const auto ifWrong = admission.ifWrong;
    // The strings are captured as copies because the request and the form may be gone when this
    // runs. The slot is captured only to be held: it stays taken until the job is destroyed, which
    // keeps password checks to two at a time.
    return HttpReply::Later([this, slot, name, password, address, old, ifWrong] {
        return CheckLogin(name, password, address, old, ifWrong);
    });
}

HttpResponse CloudService::CheckLogin(const std::string& name, const std::string& password,
                                      const std::string& address, const std::string& oldToken,
                                      std::chrono::seconds ifWrong) {
    // An empty name or password is refused without asking the store or hashing. Every refusal here
    // has the same status and text, so the answer does not say which part was wrong.
    if (name.empty() || password.empty() || !VerifyPassword(m_store.PasswordHash(name), password)) {
        HttpResponse refusal = TextAnswer(403, kWrongLoginText);
        // The header is left out when there is nothing to wait for; a wait of 5 seconds gives
        // "Retry-After: 5".
        if (ifWrong.count() > 0) {
            refusal.Set("Retry-After", std::to_string(ifWrong.count()));
        }
        return refusal;
    }
    // Only reached with a verified password, and told to the throttle under the same name and
    // address that were admitted.
    m_throttle.Succeeded(name, address, LoginThrottle::Clock::now());
    const std::string token = m_sessions.Open(name, oldToken);
    HttpResponse ok = TextAnswer(200, "OK");
    // HttpOnly hides the cookie from page scripts, and SameSite=Strict keeps browsers from sending
    // it with requests that other sites start. Without an expiry attribute the browser drops it
    // when its session ends.
    ok.Set("Set-Cookie", std::string(SessionTable::kCookieName) + "=" + token +
                             "; Path=/; HttpOnly; SameSite=Strict");
    return ok;
}

HttpReply CloudService::GetAccessCode(const HttpRequest& req, const FormValues& form) {
    if (auto refusal = StampRefusal(form)) {
        return HttpReply::Now(*refusal);
    }
    const std::string token = CookieValue(req.Header("Cookie"), SessionTable::kCookieName);
    auto account = m_sessions.AccountOf(token);
    if (!account) {
        return HttpReply::Now(
            TextAnswer(403, "Not logged in: log in through php/remoteLogin.php first"));
    }
    // The form must name the account the cookie belongs to; a missing field reads as empty and
    // does not match. The code below is looked up for the session's account, not for the name in
    // the form.
    if (form.GetOr(field::kUser, "") != *account) {
        return HttpReply::Now(TextAnswer(403, "Logged in as another account"));
    }
    auto code = m_store.AccountAccessCode(*account);
    return HttpReply::Now(code ? TextAnswer(200, *code)
                               : TextAnswer(500, "The account has no access code"));
}

HttpReply CloudService::CreateAccessCode(const HttpRequest&, const FormValues& form) {
    if (auto refusal = StampRefusal(form)) {
        return HttpReply::Now(*refusal);
    }
    // An empty result means that the store made no code, and becomes a 500 rather than an empty
    // 200.
    auto code = m_store.CreateVcdCode();
    return HttpReply::Now(code ? TextAnswer(200, *code)
                               : TextAnswer(500, "Could not make a new access code"));
}

// The file is committed first and recorded second, so that a record is not made for a file that
// could not be put in place. Unknown and expired codes are refused before either step, and the
// caller then discards what the sink holds.
HttpResponse CloudService::StoreUpload(UploadSink& sink) {
    if (!m_store.CodeExists(sink.AccessCode())) {
        return TextAnswer(404, "Unknown access code");
    }
    if (m_expiry.HasExpired(sink.AccessCode())) {
        return ExpiredAnswer();
    }
    // The file is stored under a random name. The client's file name goes into the record only and
    // takes no part in the path, so two uploads with equal names do not overwrite each other.
    const std::string storedName = RandomHex(16);
    StoredUpload upload{sink.ClientFilename(),
                        sink.ContentType(),
                        storedName,
                        static_cast<std::int64_t>(sink.FileSize()),
                        {}};
    if (!sink.Commit(m_config.filesDir, storedName)) {
        return TextAnswer(500, "Could not store the file");
    }
    if (!m_store.AddUpload(sink.AccessCode(), upload)) {
        // Takes the committed file back out, since without a record nothing would lead to it.
        UploadSink::Remove(m_config.filesDir, storedName);
        return TextAnswer(500, "Could not record the file");
    }
    return TextAnswer(200, "OK");
}

std::string CloudService::TooLargeText() const {
    return "File too large: the limit is " + std::to_string(m_config.maxUploadBytes) + " bytes";
}

// Records a file by name, without receiving its bytes. Only the code and the file name are
// required; the other fields are stored as empty strings when absent.
HttpReply CloudService::AddFile(const HttpRequest&, const FormValues& form) {
    auto code = form.Get(field::kAccessCode);
    auto file = form.Get(field::kFile);
    if (!code || !file) {
        return HttpReply::Now(TextAnswer(400, "Fields access_code and file are required"));
    }
    if (!m_store.CodeExists(*code)) {
        return HttpReply::Now(TextAnswer(404, "Unknown access code"));
    }
    if (m_expiry.HasExpired(*code)) {
        return HttpReply::Now(ExpiredAnswer());
    }
    // The time comes from the clock that also counts a vCD's days, so a registration and its
    // expiry are measured alike even when that clock is set differently from the system's.
    Registration registration{*file,
                              form.GetOr(field::kExpire, ""),
                              form.GetOr(field::kStudyUid, ""),
                              form.GetOr(field::kSeriesUid, ""),
                              form.GetOr(field::kSeriesNo, ""),
                              form.GetOr(field::kPatientId, ""),
                              DatabaseTime(m_expiry.Clock().Now())};
    return HttpReply::Now(m_store.AddRegistration(*code, registration)
                              ? TextAnswer(200, "OK")
                              : TextAnswer(500, "Could not record the file"));
}

// An unknown code gives 404 and an expired one 410, so existence has to be tested first.
HttpResponse CloudService::FilesPageFor(const HttpRequest& req) {
    const std::string code = req.Query("code");
    if (!m_store.CodeExists(code)) {
        return HtmlAnswer(404, UnknownCodePage(code));
    }
    // Not shown once passed, and gone now rather than at the next sweep.
    if (m_expiry.HasExpired(code)) {
        m_expiry.RemoveFilesOf(code);
        // The expiry is read from the store after the files are removed: the code itself is still
        // known there, and the page can say when it ended.
        return HtmlAnswer(410, ExpiredCodePage(code, m_store.ExpiryOf(code)));
    }
    return HtmlAnswer(200, FilesPage(code, m_store.Uploads(code), m_store.Registrations(code)));
}
