#pragma once

#include <cstddef>
#include <functional>
#include <string>

// The boundary of a "multipart/form-data; boundary=..." type (quoted or not), or empty when the
// type has none or one that a body could not use (longer than 70 characters).
std::string MultipartBoundary(const std::string& contentType);

// Parses a multipart/form-data body as it arrives, in pieces of any size: a delimiter, a head or
// a part's bytes may be split anywhere between two pieces. Each part is announced with its name,
// filename and type (as sent, still escaped), then its bytes follow in one or more calls.
class MultipartStream {
public:
    using PartBegin = std::function<bool(const std::string& name, const std::string& filename,
                                         const std::string& contentType)>;
    using PartData = std::function<bool(const char* data, std::size_t size)>;

    MultipartStream(const std::string& boundary, PartBegin begin, PartData data);

    // False when the body is malformed or a callback returned false; nothing more is taken then.
    bool Feed(const char* data, std::size_t size);
    // The closing delimiter has arrived; what follows it is ignored.
    bool Complete() const { return m_state == State::Epilogue; }

private:
    enum class State { Preamble, AfterDelimiter, Head, Body, Epilogue, Failed };
    bool Step();
    bool FindFirstDelimiter();
    bool AfterDelimiter();
    bool Head();
    bool Body();
    bool Fail();

    std::string m_delimiter;  // CRLF "--" boundary: the first one is matched without its CRLF
    PartBegin m_begin;
    PartData m_data;
    State m_state = State::Preamble;
    std::string m_pending;  // bytes not yet handled: never more than a head or a delimiter
};
