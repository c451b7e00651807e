/*
 * Holds an answer in memory, cut to the size limit, and hands it out through one forward-only read
 * position that both read methods share.
 */
#include "cloud/FormPostResponse.h"

#include <algorithm>
#include <cstring>

#include "protocol/AnswerRules.h"

FormPostResponse::FormPostResponse(long statusCode, std::string body, long retryAfterSeconds)
    : m_statusCode(statusCode), m_body(std::move(body)), m_retryAfterSeconds(retryAfterSeconds) {
    if (m_body.size() > kMaxAnswerBytes) {
        m_body.resize(kMaxAnswerBytes);
    }
}

std::size_t FormPostResponse::ReadContent(char* buffer, std::size_t size) {
    // Capping n at what is left keeps the offset within the body, so this unsigned subtraction
    // cannot wrap.
    const std::size_t n = std::min(size, m_body.size() - m_readOffset);
    std::memcpy(buffer, m_body.data() + m_readOffset, n);
    m_readOffset += n;
    return n;
}

std::string FormPostResponse::ReadAnswerText() {
    std::string gathered(kMaxAnswerBytes, '\0');
    std::size_t have = 0;
    while (have < gathered.size()) {
        const std::size_t got = ReadContent(&gathered[have], gathered.size() - have);
        // Zero means the body is used up, so a second call gathers nothing.
        if (got == 0) {
            break;
        }
        have += got;
    }
    gathered.resize(have);
    return TruncateAnswer(gathered);
}
