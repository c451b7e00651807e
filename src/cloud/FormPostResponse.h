#pragma once

#include <cstddef>
#include <string>

// The answer to one form post: its HTTP status and the first bytes of its body. The whole body
// was read off the connection (so the connection can serve the next request); only the first
// kMaxAnswerBytes bytes were kept.
class FormPostResponse {
public:
    FormPostResponse(long statusCode, std::string body, long retryAfterSeconds = 0);

    long StatusCode() const { return m_statusCode; }
    // The seconds a "Retry-After" header asked for (its date form included); 0 when none.
    long RetryAfterSeconds() const { return m_retryAfterSeconds; }
    // A status outside 2xx means the request failed, whatever the body says.
    bool IsSuccessStatus() const { return m_statusCode >= 200 && m_statusCode <= 299; }

    // Copies the next at most `size` bytes of the kept body into `buffer`; 0 at its end.
    std::size_t ReadContent(char* buffer, std::size_t size);

    // The answer text: the kept body up to its first NUL (at most kMaxAnswerBytes bytes).
    std::string ReadAnswerText();

private:
    long m_statusCode;
    std::string m_body;
    long m_retryAfterSeconds;
    std::size_t m_readOffset = 0;
};
