/*
 * Turns a libcurl failure into text for people, text for a log, and the kind of remedy to suggest.
 * TransportCause takes a phrase from PhraseOf, which uses the system's error number for failed
 * connections and resets, then adds the place from ConnectTarget and, where the phrase is too
 * general, libcurl's own detail. TransportText stays with libcurl's wording, and
 * TransportCauseKind sorts by the code alone. The functions share no changing state.
 */
#include "cloud/TransportCause.h"

#include <cerrno>

#include "cloud/RequestCause.h"
#include "support/TextRules.h"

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
        // Also taken when the system gave no error number.
        default:
            return "could not connect";
    }
}

// A null text means there is no phrase for the code, and TransportCause then uses libcurl's name
// for it.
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

// Where a failed connection went. curl's own text names the host and port it tried, which are the
// proxy's when one stands in between: the cause then names the proxy, so that nobody looks for
// the fault at the service.
std::string ConnectTarget(CURLcode code, const std::string& url, const std::string& errorText) {
    const std::string service = HostPortOf(url);
    static const std::string kLead = "Failed to connect to ";
    static const std::string kPort = " port ";
    const std::size_t lead = errorText.find(kLead);
    // Only a failed connection is read this way; any text that does not fit the pattern falls back
    // to the URL's own host and port.
    if (code != CURLE_COULDNT_CONNECT || lead == std::string::npos) {
        return service;
    }
    const std::size_t hostAt = lead + kLead.size();
    // Searched from the host onward, so an earlier " port " in the text cannot match.
    const std::size_t portAt = errorText.find(kPort, hostAt);
    if (portAt == std::string::npos) {
        return service;
    }
    std::string host = errorText.substr(hostAt, portAt - hostAt);
    const std::size_t digitsAt = portAt + kPort.size();
    // When the text ends in digits this is npos; the length below is then very large and substr
    // stops at the end of the text.
    const std::size_t digitsEnd = errorText.find_first_not_of("0123456789", digitsAt);
    const std::string port = errorText.substr(digitsAt, digitsEnd - digitsAt);
    // An IPv6 address needs brackets to keep its colons apart from the port's: "::1" with port 9
    // becomes "[::1]:9".
    if (host.find(':') != std::string::npos) {
        host = "[" + host + "]";
    }
    const std::string tried = EscapeControlChars(host) + ":" + port;
    // A match with the URL's host and port means a direct connection. For a service at port 8080
    // and a text naming port 3128 on another host, the cause names that host as the proxy.
    return port.empty() || tried == service ? service : "proxy " + tried;
}

}  // namespace

std::string TransportCause(CURLcode code, long osErrno, const std::string& url,
                           const std::string& errorText) {
    const Phrase phrase = PhraseOf(code, osErrno);
    std::string cause = phrase.text != nullptr ? phrase.text : curl_easy_strerror(code);
    cause += " (" + ConnectTarget(code, url, errorText) + ")";
    // The detail goes last, after the place, and an empty error buffer leaves no dangling colon.
    if (phrase.withDetail && !errorText.empty()) {
        cause += ": " + errorText;
    }
    return cause;
}

// Lists more certificate codes than PhraseOf has phrases for; those others read as libcurl names
// them. Broken sends and receives fall under Other, although they have phrases.
CauseKind TransportCauseKind(CURLcode code) {
    switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_CONNECT:
        case CURLE_OPERATION_TIMEDOUT:
            return CauseKind::Connection;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
            return CauseKind::Certificate;
        default:
            return CauseKind::Other;
    }
}

std::string TransportText(CURLcode code, const std::string& url, const std::string& errorText) {
    // The error buffer usually ends in the code's own name; it is then enough on its own.
    const std::string name = curl_easy_strerror(code);
    std::string text = errorText.empty() ? name : errorText;
    // The name is put in front only when the buffer lacks it, so "Couldn't connect to server" is
    // not said twice before the place.
    if (!errorText.empty() && errorText.find(name) == std::string::npos) {
        text = name + ": " + errorText;
    }
    return text + " (" + HostPortOf(url) + ")";
}
