#include "MultipartStream.h"

#include <algorithm>
#include <utility>

#include "support/TextRules.h"

namespace {

// Beyond these a body is not one this service takes: a client sends no preamble and short heads.
const std::size_t kMaxPreambleBytes = 1024;
const std::size_t kMaxHeadBytes = 8 * 1024;
const std::size_t kMaxBoundaryLength = 70;
const char kCrlf[] = "\r\n";

std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return std::string();
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The value of `key` among the ";"-separated parameters after a header's first item: quoted
// (without the quotes) or a bare token. Empty when absent.
std::string Parameter(const std::string& value, const std::string& key) {
    size_t at = value.find(';');
    while (at != std::string::npos) {
        const size_t nameStart = value.find_first_not_of(" \t", at + 1);
        const size_t equals = value.find('=', at + 1);
        if (nameStart == std::string::npos || equals == std::string::npos) {
            return std::string();
        }
        const std::string name = ToLowerAscii(Trim(value.substr(nameStart, equals - nameStart)));
        size_t end;
        std::string found;
        if (equals + 1 < value.size() && value[equals + 1] == '"') {
            end = value.find('"', equals + 2);
            if (end == std::string::npos) {
                return std::string();
            }
            found = value.substr(equals + 2, end - equals - 2);
            end = value.find(';', end);
        } else {
            end = value.find(';', equals);
            found =
                Trim(value.substr(equals + 1, end == std::string::npos ? end : end - equals - 1));
        }
        if (name == key) {
            return found;
        }
        at = end;
    }
    return std::string();
}

}  // namespace

std::string MultipartBoundary(const std::string& contentType) {
    const std::string boundary = Parameter(contentType, "boundary");
    return boundary.size() <= kMaxBoundaryLength ? boundary : std::string();
}

MultipartStream::MultipartStream(const std::string& boundary, PartBegin begin, PartData data)
    : m_delimiter(std::string(kCrlf) + "--" + boundary),
      m_begin(std::move(begin)),
      m_data(std::move(data)) {}

bool MultipartStream::Feed(const char* data, std::size_t size) {
    if (m_state == State::Failed) {
        return false;
    }
    if (m_state == State::Epilogue) {
        return true;
    }
    m_pending.append(data, size);
    while (Step()) {
    }
    return m_state != State::Failed;
}

// One step on the pending bytes; false when it needs more bytes (or the body failed).
bool MultipartStream::Step() {
    switch (m_state) {
        case State::Preamble:
            return FindFirstDelimiter();
        case State::AfterDelimiter:
            return AfterDelimiter();
        case State::Head:
            return Head();
        case State::Body:
            return Body();
        case State::Epilogue:
            m_pending.clear();
            return false;
        case State::Failed:
            break;
    }
    return false;
}

bool MultipartStream::Fail() {
    m_state = State::Failed;
    m_pending.clear();
    return false;
}

// The first delimiter opens the body, or ends a preamble line.
bool MultipartStream::FindFirstDelimiter() {
    const std::string first = m_delimiter.substr(2);
    const bool atStart = m_pending.rfind(first, 0) == 0;
    const size_t at = atStart ? 0 : m_pending.find(m_delimiter);
    const size_t length = atStart ? first.size() : m_delimiter.size();
    if (at == std::string::npos) {
        return m_pending.size() > kMaxPreambleBytes + m_delimiter.size() ? Fail() : false;
    }
    m_pending.erase(0, at + length);
    m_state = State::AfterDelimiter;
    return true;
}

// "--" closes the body; CRLF starts the next part's head.
bool MultipartStream::AfterDelimiter() {
    if (m_pending.size() < 2) {
        return false;
    }
    if (m_pending.compare(0, 2, "--") == 0) {
        m_state = State::Epilogue;
        return true;
    }
    if (m_pending.compare(0, 2, kCrlf) != 0) {
        return Fail();
    }
    m_pending.erase(0, 2);
    m_state = State::Head;
    return true;
}

// The part's header lines up to the empty line; its name, filename and type are announced.
bool MultipartStream::Head() {
    const bool empty = m_pending.compare(0, 2, kCrlf) == 0;
    const size_t end = empty ? 0 : m_pending.find("\r\n\r\n");
    if (end == std::string::npos) {
        return m_pending.size() > kMaxHeadBytes ? Fail() : false;
    }
    if (end > kMaxHeadBytes) {
        return Fail();
    }
    std::string name, filename, type;
    size_t line = 0;
    while (line < end) {
        size_t lineEnd = m_pending.find(kCrlf, line);
        const std::string text = m_pending.substr(line, lineEnd - line);
        const size_t colon = text.find(':');
        const std::string field = ToLowerAscii(Trim(text.substr(0, colon)));
        const std::string value =
            colon == std::string::npos ? std::string() : text.substr(colon + 1);
        if (field == "content-disposition") {
            name = Parameter(value, "name");
            filename = Parameter(value, "filename");
        } else if (field == "content-type") {
            type = Trim(value);
        }
        line = lineEnd + 2;
    }
    m_pending.erase(0, end + (empty ? 2 : 4));
    m_state = State::Body;
    return m_begin(name, filename, type) || Fail();
}

// A part's bytes up to the next delimiter; all but what could be the start of one go out now.
bool MultipartStream::Body() {
    const size_t at = m_pending.find(m_delimiter);
    if (at == std::string::npos) {
        const size_t keep = std::min(m_pending.size(), m_delimiter.size() - 1);
        const size_t ready = m_pending.size() - keep;
        if (ready > 0) {
            if (!m_data(m_pending.data(), ready)) {
                return Fail();
            }
            m_pending.erase(0, ready);
        }
        return false;
    }
    if (at > 0 && !m_data(m_pending.data(), at)) {
        return Fail();
    }
    m_pending.erase(0, at + m_delimiter.size());
    m_state = State::AfterDelimiter;
    return true;
}
