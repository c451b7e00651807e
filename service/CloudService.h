#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "CodeExpiry.h"
#include "DataStore.h"
#include "HttpExchange.h"
#include "LoginThrottle.h"
#include "SessionTable.h"
#include "WorkSlots.h"

class FormValues;
class UploadSink;

// The six endpoints of the cloud service and the page that lists a vCD's files. Answers are
// plain text; refusals carry a 4xx status and say why.
class CloudService {
public:
    struct Config {
        std::string baseUrl;   // answered by getRealAddress, exactly
        std::string filesDir;  // finished uploads
        std::string incomingDir;
        std::uint64_t maxUploadBytes = 0;
        int failUploadNth = 0;
        ServiceClock clock;  // counts a vCD's days
    };

    CloudService(DataStore& store, Config config);
    // The exchange that answers this request.
    std::unique_ptr<HttpExchange> Route(const HttpRequest& request);
    // Removes the files of every vCD whose days have passed.
    void RemoveExpiredFiles() { m_expiry.Sweep(); }

private:
    class FormExchange;
    class UploadExchange;
    using FormHandler = HttpReply (CloudService::*)(const HttpRequest&, const FormValues&);
    HttpReply GetRealAddress(const HttpRequest& req, const FormValues& form);
    HttpReply RemoteLogin(const HttpRequest& req, const FormValues& form);
    HttpResponse CheckLogin(const std::string& name, const std::string& password,
                            const std::string& address, const std::string& oldToken,
                            std::chrono::seconds ifWrong);
    HttpReply GetAccessCode(const HttpRequest& req, const FormValues& form);
    HttpReply CreateAccessCode(const HttpRequest& req, const FormValues& form);
    HttpReply AddFile(const HttpRequest& req, const FormValues& form);
    HttpResponse StoreUpload(UploadSink& sink);
    HttpResponse FilesPageFor(const HttpRequest& req);
    std::string TooLargeText() const;
    static HttpResponse ExpiredAnswer();

    DataStore& m_store;
    Config m_config;
    CodeExpiry m_expiry;
    SessionTable m_sessions;
    LoginThrottle m_throttle;
    WorkSlots m_hashSlots{2};
    std::atomic<int> m_uploadRequests{0};
};
