#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The service's own view of one HTTP request and its answer, so that the endpoints never see
// the server library's types.
struct HttpRequest {
    std::string method;
    std::string path;         // decoded, without the query
    std::string peerAddress;  // the client's address alone, for throttling
    std::string peer;         // "ADDRESS:PORT" or "[V6ADDRESS]:PORT", for the log
    std::vector<std::pair<std::string, std::string>> headers;
    std::vector<std::pair<std::string, std::string>> query;

    // The first value of a header (name in any case), or empty.
    std::string Header(const std::string& name) const;
    bool HasHeader(const std::string& name) const;
    // The first value of a query parameter, or empty.
    std::string Query(const std::string& name) const;
};

struct HttpResponse {
    int status = 500;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;  // Content-Type among them
    bool close = false;  // the connection ends after this answer

    void Set(const std::string& name, const std::string& value);
};

// What Finish returns: the answer now, or work that may block (a password hash), which the
// server runs on a thread of its own while the connection waits without holding a thread.
struct HttpReply {
    std::optional<HttpResponse> now;
    std::function<HttpResponse()> later;

    static HttpReply Now(HttpResponse response) { return {std::move(response), nullptr}; }
    static HttpReply Later(std::function<HttpResponse()> work) {
        return {std::nullopt, std::move(work)};
    }
};

// One request in progress: made from its head, fed its body, then asked for the answer.
class HttpExchange {
public:
    virtual ~HttpExchange() = default;
    // An answer from the head alone (the body is then never read, and the connection ends).
    virtual std::optional<HttpResponse> Early() { return std::nullopt; }
    // The body as it arrives; false stops the reading, and Finish learns the body is incomplete.
    virtual bool Feed(const char* /*data*/, std::size_t /*size*/) { return true; }
    virtual HttpReply Finish(bool complete) = 0;
};

using HttpHandler = std::function<std::unique_ptr<HttpExchange>(const HttpRequest&)>;
