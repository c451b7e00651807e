#pragma once

// Requests to cirrolift-service made by hand over RawHttp, built with the shared wire rules, so
// that a test can see the status and headers and can bend a request out of shape.

#include <string>
#include <vector>

#include "protocol/CheckNumber.h"
#include "protocol/Endpoints.h"
#include "protocol/Multipart.h"
#include "protocol/UrlEncoding.h"
#include "testkit/RawHttpClient.h"

inline RawAnswer PostForm(int port, const char* path, const std::vector<FormField>& fields,
                          const std::string& cookie = "") {
    std::string body = EncodeFormBody(fields);
    std::string head = PostHead(path, kUrlEncodedContentType, body.size());
    if (!cookie.empty()) {
        head.insert(head.size() - 2, "Cookie: " + cookie + "\r\n");
    }
    return RawExchange(port, head + body);
}

// "a" and "b" as the client sends them, for a fixed time stamp.
inline std::vector<FormField> StampFields(const std::string& a = "2026121504300512") {
    return {{field::kTimeStamp, a}, {field::kCheckNumber, ComputeCheckNumber(a)}};
}

inline std::string NewVcdCode(int port) {
    auto fields = StampFields();
    fields.push_back({field::kNumbersOnly, kNumbersOnlyValue});
    fields.push_back({field::kPrefix, kVirtualCdPrefix});
    RawAnswer answer = PostForm(port, endpoint::kCreateAccessCode, fields);
    return answer.status == 200 ? answer.body : std::string();
}

// "name=value" of the session cookie a login answer sets, ready for a Cookie header.
inline std::string SessionCookie(const RawAnswer& login) {
    std::string setCookie = login.Header("Set-Cookie");
    return setCookie.substr(0, setCookie.find(';'));
}

inline RawAnswer Login(int port, const std::string& name, const std::string& password) {
    return PostForm(port, endpoint::kRemoteLogin,
                    {{field::kPassword, password}, {field::kUserName, name}});
}

// The cookie the service keeps its login session in.
constexpr char kSessionCookieName[] = "cirrolift_session";

constexpr char kTestBoundary[] = "----DORVE-00112233445566778899aabbccddeeff-";

// A multipart body with the access code and one file part, laid out as the client lays it out.
inline std::string UploadBody(const std::string& code, const std::string& filename,
                              const std::string& content) {
    return TextPartHead(kTestBoundary, field::kAccessCode) + code + kPartEnd +
           FilePartHead(kTestBoundary, field::kFile, filename, kDefaultFileContentType) + content +
           kPartEnd + MultipartClosing(kTestBoundary);
}

inline std::string UploadHead(size_t contentLength) {
    return PostHead(endpoint::kUploadC, MultipartContentType(kTestBoundary), contentLength);
}

inline RawAnswer Upload(int port, const std::string& code, const std::string& filename,
                        const std::string& content) {
    std::string body = UploadBody(code, filename, content);
    return RawExchange(port, UploadHead(body.size()) + body);
}

inline RawAnswer GetPage(int port, const std::string& target) {
    return RawExchange(port, "GET " + target +
                                 " HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                 "Connection: close\r\n\r\n");
}
