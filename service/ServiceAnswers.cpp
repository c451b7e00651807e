#include "ServiceAnswers.h"

HttpResponse TextAnswer(int status, const std::string& text) {
    HttpResponse response;
    response.status = status;
    response.body = text;
    response.Set("Content-Type", "text/plain; charset=utf-8");
    return response;
}

HttpResponse ClosingAnswer(int status, const std::string& text) {
    HttpResponse response = TextAnswer(status, text);
    response.close = true;
    return response;
}

HttpResponse HtmlAnswer(int status, const std::string& html) {
    HttpResponse response;
    response.status = status;
    response.body = html;
    response.Set("Content-Type", "text/html; charset=utf-8");
    // The page shows client-supplied names: forbid scripts and anything fetched from elsewhere,
    // and keep the access code in the address out of any Referer.
    response.Set("Content-Security-Policy",
                 "default-src 'none'; style-src 'unsafe-inline'; frame-ancestors 'none'");
    response.Set("X-Content-Type-Options", "nosniff");
    response.Set("Referrer-Policy", "no-referrer");
    response.Set("Cache-Control", "no-store");
    return response;
}
