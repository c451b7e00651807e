#pragma once

#include <curl/curl.h>

#include <memory>

// One owner per kind of curl object, so that no early return or exception leaks one.
struct CurlEasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct CurlShareDeleter {
    void operator()(CURLSH* handle) const { curl_share_cleanup(handle); }
};
struct CurlSlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

using CurlEasy = std::unique_ptr<CURL, CurlEasyDeleter>;
using CurlShare = std::unique_ptr<CURLSH, CurlShareDeleter>;
using CurlSlist = std::unique_ptr<curl_slist, CurlSlistDeleter>;

// curl_easy_reset for a handle that is used again: options go; live connections, the share and
// its cookies stay. False when the handle could not be emptied; it must not be used again.
[[nodiscard]] bool ResetHandle(CURL* handle);

[[noreturn]] void ThrowOptionRefused(CURLcode result);

// curl_easy_setopt that throws FormPostError when curl refuses the option: a request must never
// go out with a setting missing (a time-out, a certificate check, the body's length).
template <typename Value>
void SetOption(CURL* handle, CURLoption option, Value value) {
    const CURLcode result = curl_easy_setopt(handle, option, value);
    if (result != CURLE_OK) {
        ThrowOptionRefused(result);
    }
}

// curl_slist_append without losing the list when it fails.
bool AppendHeader(CurlSlist& list, const char* header);
