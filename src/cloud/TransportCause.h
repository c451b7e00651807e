#pragma once

#include <curl/curl.h>

#include <string>

#include "cloud/CauseKind.h"

// How libcurl's failure of a request reads for people, in the cloud layer only.

// The cause in one line: what happened, then where, then (for TLS and for failures without a
// phrase of their own) libcurl's own detail: "connection refused (127.0.0.1:9)",
// "TLS handshake failed (127.0.0.1:8080): ... wrong version number". Not yet escaped.
std::string TransportCause(CURLcode code, long osErrno, const std::string& url,
                           const std::string& errorText);

// What a person may try about that failure: the network and address, or the certificate.
CauseKind TransportCauseKind(CURLcode code);

// The transport's own text for a log: libcurl's name for the code, its error buffer when that
// says more, and where: "Couldn't connect to server: Failed to connect to 127.0.0.1 port 9 after
// 0 ms: Couldn't connect to server (127.0.0.1:9)". Not yet escaped.
std::string TransportText(CURLcode code, const std::string& url, const std::string& errorText);
