#pragma once

#include <chrono>
#include <cstdint>
#include <string>

// One request as it went, for whoever watches the traffic (the command line's --verbose and its
// log): each try and each redirect hop is one record. It never holds a form field's value, so no
// password or access code reaches a log through it; a file upload names its local file.
struct RequestRecord {
    std::string url;      // where it went, as sent
    std::string file;     // the local file a multipart upload carried; empty for a form
    long status = 0;      // the HTTP status; 0 when no answer came
    std::string failure;  // when no answer came: the transport's own error text and where
    std::uint64_t bodyBytes = 0;
    std::chrono::microseconds elapsed{0};
};

// A request that is about to be tried again.
struct RetryRecord {
    std::string url;
    int nextTry = 0;  // 2 for the first retry
    int tries = 0;    // in all, as the policy allows
    std::chrono::milliseconds wait{0};
    std::string why;  // the last try's cause
};

// Hears of every request of a session, on whatever thread made it; several threads may call at
// once, so an implementation locks what it shares. Calls must return quickly: the request waits.
class RequestObserver {
public:
    virtual ~RequestObserver() = default;
    virtual void OnRequestDone(const RequestRecord& record) = 0;
    virtual void OnRetryWait(const RetryRecord& /*record*/) {}
};

// The one-line forms of the records, with every outside text escaped and any user name and
// password in the URL left out, such as
//   POST http://127.0.0.1:8080/php/uploadC.php (file /d/IM1.dcm, body 1.2 kB): HTTP 200, 0.004 s
//   POST http://127.0.0.1:9/php/getRealAddress.php: failed after 0.001 s: <transport's text>
//   retry 2 of 3 of http://127.0.0.1:8080/php/uploadC.php in 0.62 s: <why>
std::string DescribeRequest(const RequestRecord& record);
std::string DescribeRetry(const RetryRecord& record);
