#include "cloud/TransportCause.h"

#include <cerrno>

#include "cloud/RequestCause.h"

namespace {

// A refused or failed connection, by the system's error: the words a person checks first.
const char* ConnectPhrase(long osErrno) {
    switch (osErrno) {
        case ECONNREFUSED:
            return "connection refused";
        case ETIMEDOUT:
            return "connection timed out";
        case ENETUNREACH:
            return "network unreachable";
        case EHOSTUNREACH:
            return "host unreachable";
        default:
            return "could not connect";
    }
}

struct Phrase {
    const char* text;
    bool withDetail;  // libcurl's own text says what the phrase cannot (which TLS step, which
                      // certificate)
};

Phrase PhraseOf(CURLcode code, long osErrno) {
    switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST:
            return {"host not found", false};
        case CURLE_COULDNT_RESOLVE_PROXY:
            return {"proxy not found", false};
        case CURLE_COULDNT_CONNECT:
            return {ConnectPhrase(osErrno), false};
        case CURLE_OPERATION_TIMEDOUT:
            return {"no answer in time", false};
        case CURLE_SSL_CONNECT_ERROR:
            return {"TLS handshake failed", true};
        case CURLE_PEER_FAILED_VERIFICATION:
            return {"certificate not trusted", true};
        case CURLE_GOT_NOTHING:
            return {"the connection closed without an answer", false};
        case CURLE_SEND_ERROR:
            return {osErrno == ECONNRESET ? "connection reset while sending"
                                          : "connection broken while sending",
                    false};
        case CURLE_RECV_ERROR:
            return {osErrno == ECONNRESET ? "connection reset while receiving"
                                          : "connection broken while receiving",
                    false};
        case CURLE_WEIRD_SERVER_REPLY:
            return {"the answer was not HTTP", true};
        case CURLE_PARTIAL_FILE:
            return {"the answer was cut short", false};
        case CURLE_SEND_FAIL_REWIND:
            return {"the connection closed before an answer, and the request may not be sent twice",
                    false};
        case CURLE_UNSUPPORTED_PROTOCOL:
            return {"a protocol other than http or https", true};
        default:
            return {nullptr, true};
    }
}

}  // namespace

std::string TransportCause(CURLcode code, long osErrno, const std::string& url,
                           const std::string& errorText) {
    const Phrase phrase = PhraseOf(code, osErrno);
    std::string cause = phrase.text != nullptr ? phrase.text : curl_easy_strerror(code);
    cause += " (" + HostPortOf(url) + ")";
    if (phrase.withDetail && !errorText.empty()) {
        cause += ": " + errorText;
    }
    return cause;
}

std::string TransportText(CURLcode code, const std::string& url, const std::string& errorText) {
    // The error buffer usually ends in the code's own name; it is then enough on its own.
    const std::string name = curl_easy_strerror(code);
    std::string text = errorText.empty() ? name : errorText;
    if (!errorText.empty() && errorText.find(name) == std::string::npos) {
        text = name + ": " + errorText;
    }
    return text + " (" + HostPortOf(url) + ")";
}
