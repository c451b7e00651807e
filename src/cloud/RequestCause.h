#pragma once

#include <string>

// Where a request went, as people name it: "host:port" of the URL ("[::1]:8080" for IPv6, the
// scheme's port when the URL names none); the URL itself, shown safely, when it names no host.
std::string HostPortOf(const std::string& url);

// The cause of a request that was answered with a status outside 2xx:
// "the service answered HTTP 502 (127.0.0.1:8080)".
std::string AnsweredCause(long status, const std::string& url);

// A URL fit to show or log: any user name and password taken out of it and every control
// character escaped.
std::string UrlForDisplay(const std::string& url);
