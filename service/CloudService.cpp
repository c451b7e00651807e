#include "CloudService.h"

#include <httplib.h>

#include <cstdio>
#include <optional>

#include "FilesPage.h"
#include "FormValues.h"
#include "Secrets.h"
#include "UploadReader.h"
#include "UploadSink.h"
#include "protocol/CheckNumber.h"
#include "protocol/Endpoints.h"

namespace {

// Bodies of the url-encoded endpoints are a few hundred bytes; anything far beyond is not ours.
const size_t kMaxFormBytes = 64 * 1024;

const char* const kTextType = "text/plain; charset=utf-8";
const char* const kTooLongFormText = "Request body too large";

void AnswerText(httplib::Response& res, int status, const std::string& text) {
    res.status = status;
    res.set_content(text, kTextType);
}

void AnswerHtml(httplib::Response& res, int status, const std::string& html) {
    res.status = status;
    res.set_content(html, "text/html; charset=utf-8");
    // The page shows client-supplied names: forbid scripts and anything fetched from elsewhere,
    // and keep the access code in the address out of any Referer.
    res.set_header("Content-Security-Policy",
                   "default-src 'none'; style-src 'unsafe-inline'; frame-ancestors 'none'");
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("Referrer-Policy", "no-referrer");
    res.set_header("Cache-Control", "no-store");
}

// For refusals sent before the body was read: the connection cannot carry another request.
void AnswerAndClose(httplib::Response& res, int status, const std::string& text) {
    AnswerText(res, status, text);
    res.set_header("Connection", "close");
}

bool HasLength(const httplib::Request& req) {
    return req.has_header("Content-Length") ||
           req.get_header_value("Transfer-Encoding").find("chunked") != std::string::npos;
}

std::uint64_t DeclaredLength(const httplib::Request& req) {
    std::string text = req.get_header_value("Content-Length");
    return text.empty() ? 0 : std::strtoull(text.c_str(), nullptr, 10);
}

std::string TooManyLoginsText(std::chrono::seconds wait) {
    return "Too many wrong passwords: try again in " + std::to_string(wait.count()) +
           (wait.count() == 1 ? " second" : " seconds");
}

bool IsDigits(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

struct CloudService::Exchange {
    const httplib::Request& req;
    httplib::Response& res;
    const httplib::ContentReader& reader;

    // Reads the url-encoded body. On a refusal the answer is already set and nothing returns.
    std::optional<FormValues> ReadForm() {
        if (!HasLength(req)) {
            AnswerAndClose(res, 411, "A Content-Length is required");
            return std::nullopt;
        }
        if (req.is_multipart_form_data()) {
            AnswerAndClose(res, 415, "This endpoint takes a url-encoded form");
            return std::nullopt;
        }
        std::string body;
        bool tooLong = false;
        // A declared length beyond the bound was refused before the body; this stops a chunked
        // one. The connection then ends, and the rest of the body is never taken for a request.
        bool complete = reader([&](const char* data, size_t size) {
            tooLong = body.size() + size > kMaxFormBytes;
            if (!tooLong) {
                body.append(data, size);
            }
            return !tooLong;
        });
        if (tooLong) {
            AnswerAndClose(res, 413, kTooLongFormText);
            return std::nullopt;
        }
        if (!complete) {
            AnswerAndClose(res, 400, "Incomplete request body");
            return std::nullopt;
        }
        auto form = FormValues::Parse(body);
        if (!form) {
            AnswerText(res, 400, "Malformed url-encoded body");
        }
        return form;
    }

    // Reads and drops the whole body, so that the answer reaches a client still sending.
    void Drain() {
        reader([](const httplib::MultipartFormData&) { return true; },
               [](const char*, size_t) { return true; });
    }

    // Fields "a" and "b": a time stamp of digits and its check number.
    bool CheckStamp(const FormValues& form) {
        auto a = form.Get(field::kTimeStamp);
        auto b = form.Get(field::kCheckNumber);
        if (!a || !b) {
            AnswerText(res, 400, "Fields a and b are required");
        } else if (!IsDigits(*a) || a->size() > 32) {
            AnswerText(res, 400, "Field a must be a time stamp of digits");
        } else if (!CheckNumberMatches(*a, *b)) {
            AnswerText(res, 403, "Check number b does not match a");
        } else {
            return true;
        }
        return false;
    }
};

CloudService::CloudService(DataStore& store, Config config)
    : m_store(store), m_config(std::move(config)) {}

void CloudService::GetRealAddress(Exchange& x) {
    if (x.ReadForm()) {
        AnswerText(x.res, 200, m_config.baseUrl);
    }
}

void CloudService::RemoteLogin(Exchange& x) {
    auto form = x.ReadForm();
    if (!form) {
        return;
    }
    std::string name = form->GetOr(field::kUserName, "");
    std::string password = form->GetOr(field::kPassword, "");
    const std::string& address = x.req.remote_addr;
    const auto wait = m_throttle.WaitBefore(name, address, LoginThrottle::Clock::now());
    if (wait.count() > 0) {
        AnswerText(x.res, 429, TooManyLoginsText(wait));
        x.res.set_header("Retry-After", std::to_string(wait.count()));
        return;
    }
    if (name.empty() || password.empty() || !VerifyPassword(m_store.PasswordHash(name), password)) {
        const auto delay = m_throttle.Failed(name, address, LoginThrottle::Clock::now());
        AnswerText(x.res, 403, "Wrong user name or password");
        if (delay.count() > 0) {
            x.res.set_header("Retry-After", std::to_string(delay.count()));
        }
        return;
    }
    m_throttle.Succeeded(name, address);
    std::string old = CookieValue(x.req.get_header_value("Cookie"), SessionTable::kCookieName);
    std::string token = m_sessions.Open(name, old);
    x.res.set_header("Set-Cookie", std::string(SessionTable::kCookieName) + "=" + token +
                                       "; Path=/; HttpOnly; SameSite=Strict");
    AnswerText(x.res, 200, "OK");
}

void CloudService::GetAccessCode(Exchange& x) {
    auto form = x.ReadForm();
    if (!form || !x.CheckStamp(*form)) {
        return;
    }
    std::string token = CookieValue(x.req.get_header_value("Cookie"), SessionTable::kCookieName);
    auto account = m_sessions.AccountOf(token);
    std::string user = form->GetOr(field::kUser, "");
    if (!account) {
        AnswerText(x.res, 403, "Not logged in: log in through php/remoteLogin.php first");
        return;
    }
    if (user != *account) {
        AnswerText(x.res, 403, "Logged in as another account");
        return;
    }
    auto code = m_store.AccountAccessCode(*account);
    if (code) {
        AnswerText(x.res, 200, *code);
    } else {
        AnswerText(x.res, 500, "The account has no access code");
    }
}

void CloudService::CreateAccessCode(Exchange& x) {
    auto form = x.ReadForm();
    if (!form || !x.CheckStamp(*form)) {
        return;
    }
    auto code = m_store.CreateVcdCode();
    if (code) {
        AnswerText(x.res, 200, *code);
    } else {
        AnswerText(x.res, 500, "Could not make a new access code");
    }
}

void CloudService::UploadFile(Exchange& x) {
    int number = ++m_uploadRequests;
    if (!HasLength(x.req)) {
        AnswerAndClose(x.res, 411, "A Content-Length is required");
        return;
    }
    if (!x.req.is_multipart_form_data()) {
        AnswerAndClose(x.res, 415, "This endpoint takes a multipart/form-data body");
        return;
    }
    if (number == m_config.failUploadNth) {
        x.Drain();
        AnswerAndClose(x.res, 500, "Failed on purpose (test option --fail-upload-nth)");
        return;
    }
    UploadSink sink(m_config.incomingDir, m_config.maxUploadBytes);
    const bool complete = ReadUploadBody(x.req, x.reader, sink);
    if (!AnswerTrouble(x.res, sink, complete)) {
        StoreUpload(x.res, sink);
    }
}

bool CloudService::AnswerTrouble(httplib::Response& res, const UploadSink& sink,
                                 bool complete) const {
    switch (sink.Trouble()) {
        case UploadSink::Problem::TooLarge:
            AnswerAndClose(res, 413, TooLargeText());
            return true;
        case UploadSink::Problem::CannotWrite:
            AnswerAndClose(res, 500, "Could not store the file");
            return true;
        case UploadSink::Problem::SecondFile:
            AnswerAndClose(res, 400, "Only one file part per request");
            return true;
        case UploadSink::Problem::FieldTooLong:
            AnswerAndClose(res, 400, "Field access_code is too long");
            return true;
        case UploadSink::Problem::None:
            break;
    }
    if (!complete) {
        AnswerAndClose(res, 400, "Incomplete or malformed request body");
    } else if (!sink.HasAccessCode()) {
        AnswerText(res, 400, "Field access_code is required");
    } else if (!sink.HasFile()) {
        AnswerText(res, 400, "Field file is required");
    } else {
        return false;
    }
    return true;
}

void CloudService::StoreUpload(httplib::Response& res, UploadSink& sink) {
    if (!m_store.CodeExists(sink.AccessCode())) {
        AnswerText(res, 404, "Unknown access code");
        return;
    }
    std::string storedName = RandomHex(16);
    StoredUpload upload{sink.ClientFilename(),
                        sink.ContentType(),
                        storedName,
                        static_cast<std::int64_t>(sink.FileSize()),
                        {}};
    if (!sink.Commit(m_config.filesDir, storedName)) {
        AnswerText(res, 500, "Could not store the file");
    } else if (!m_store.AddUpload(sink.AccessCode(), upload)) {
        UploadSink::Remove(m_config.filesDir, storedName);
        AnswerText(res, 500, "Could not record the file");
    } else {
        AnswerText(res, 200, "OK");
    }
}

std::string CloudService::TooLargeText() const {
    return "File too large: the limit is " + std::to_string(m_config.maxUploadBytes) + " bytes";
}

void CloudService::AddFile(Exchange& x) {
    auto form = x.ReadForm();
    if (!form) {
        return;
    }
    auto code = form->Get(field::kAccessCode);
    auto file = form->Get(field::kFile);
    if (!code || !file) {
        AnswerText(x.res, 400, "Fields access_code and file are required");
        return;
    }
    if (!m_store.CodeExists(*code)) {
        AnswerText(x.res, 404, "Unknown access code");
        return;
    }
    Registration registration{*file,
                              form->GetOr(field::kExpire, ""),
                              form->GetOr(field::kStudyUid, ""),
                              form->GetOr(field::kSeriesUid, ""),
                              form->GetOr(field::kSeriesNo, ""),
                              form->GetOr(field::kPatientId, ""),
                              {}};
    if (m_store.AddRegistration(*code, registration)) {
        AnswerText(x.res, 200, "OK");
    } else {
        AnswerText(x.res, 500, "Could not record the file");
    }
}

void CloudService::Install(httplib::Server& server) {
    using Handler = void (CloudService::*)(Exchange&);
    auto post = [&](const std::string& path, Handler handler) {
        server.Post("/" + path, [this, handler](const httplib::Request& req, httplib::Response& res,
                                                const httplib::ContentReader& reader) {
            Exchange x{req, res, reader};
            (this->*handler)(x);
        });
    };
    post(endpoint::kGetRealAddress, &CloudService::GetRealAddress);
    post(endpoint::kRemoteLogin, &CloudService::RemoteLogin);
    post(endpoint::kGetAccessCode, &CloudService::GetAccessCode);
    post(endpoint::kCreateAccessCode, &CloudService::CreateAccessCode);
    post(endpoint::kUploadC, &CloudService::UploadFile);
    post(endpoint::kAddFileSL, &CloudService::AddFile);

    server.Get("/", [](const httplib::Request&, httplib::Response& res) {
        AnswerHtml(res, 200, IndexPage());
    });
    server.Get("/files", [this](const httplib::Request& req, httplib::Response& res) {
        std::string code = req.get_param_value("code");
        if (!m_store.CodeExists(code)) {
            AnswerHtml(res, 404, UnknownCodePage(code));
            return;
        }
        AnswerHtml(res, 200, FilesPage(code, m_store.Uploads(code), m_store.Registrations(code)));
    });

    // A body declared beyond what its endpoint takes is refused from the head alone, before a
    // byte of it is read: the refusal reaches the client at once, not after gigabytes.
    server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        const bool upload = req.path == "/" + std::string(endpoint::kUploadC);
        if (DeclaredLength(req) <=
            (upload ? m_config.maxUploadBytes + kMaxFormBytes : kMaxFormBytes)) {
            return httplib::Server::HandlerResponse::Unhandled;
        }
        AnswerAndClose(res, 413, upload ? TooLargeText() : kTooLongFormText);
        return httplib::Server::HandlerResponse::Handled;
    });
    server.set_payload_max_length(m_config.maxUploadBytes + kMaxFormBytes);
    server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (res.body.empty()) {
            AnswerText(res, res.status, res.status == 404 ? "Not found" : "Request refused");
        }
    });
    server.set_exception_handler(
        [](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
            AnswerText(res, 500, "Internal error");
        });
}
