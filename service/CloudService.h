#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "DataStore.h"
#include "LoginThrottle.h"
#include "SessionTable.h"

namespace httplib {
class Server;
struct Response;
}  // namespace httplib
class UploadSink;

// The six endpoints of the cloud service and the page that lists a vCD's files, on top of an
// httplib server. Answers are plain text; refusals carry a 4xx status and say why.
class CloudService {
public:
    struct Config {
        std::string baseUrl;   // answered by getRealAddress, exactly
        std::string filesDir;  // finished uploads
        std::string incomingDir;
        std::uint64_t maxUploadBytes = 0;
        int failUploadNth = 0;
    };

    CloudService(DataStore& store, Config config);
    void Install(httplib::Server& server);

private:
    struct Exchange;
    void GetRealAddress(Exchange& x);
    void RemoteLogin(Exchange& x);
    void GetAccessCode(Exchange& x);
    void CreateAccessCode(Exchange& x);
    void UploadFile(Exchange& x);
    // Answers a failed or incomplete upload; false when there is nothing to complain about.
    bool AnswerTrouble(httplib::Response& res, const UploadSink& sink, bool complete) const;
    void StoreUpload(httplib::Response& res, UploadSink& sink);
    std::string TooLargeText() const;
    void AddFile(Exchange& x);

    DataStore& m_store;
    Config m_config;
    SessionTable m_sessions;
    LoginThrottle m_throttle;
    std::atomic<int> m_uploadRequests{0};
};
