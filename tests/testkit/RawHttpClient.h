#pragma once

// A bare HTTP/1.1 exchange over a socket to 127.0.0.1, for requests no well-behaved client would
// send (a body cut short, a wrong content type, no length), for reading the answer's status and
// headers, and for a plain GET of a page.

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

struct RawAnswer {
    bool received = false;  // a complete status line and headers arrived
    int status = 0;
    std::string head;  // status line and headers
    std::string body;

    // The first value of a header (name in any case), or empty.
    std::string Header(const std::string& name) const;
};

// Sends `request` on a new connection to 127.0.0.1:port and reads one answer, waiting at most
// `limit` in all. With halfClose the sending side is shut after the request, as a client that
// gives up mid-body does.
RawAnswer RawExchange(int port, const std::string& request, bool halfClose = false,
                      std::chrono::seconds limit = std::chrono::seconds(15));

// The same with the request sent in pieces, each after a pause, so that the server reads the
// request split where the pieces end (as a slow network splits it).
RawAnswer RawExchangeInPieces(int port, const std::vector<std::string>& pieces,
                              std::chrono::milliseconds pause = std::chrono::milliseconds(10));

// A connection to 127.0.0.1:port held open across calls, for tests that keep many open at once
// or look at how the server ends one. `source` is the loopback address it comes from (such as
// 127.0.0.2, to stand for another client); empty for the usual one.
class RawConnection {
public:
    explicit RawConnection(int port, const std::string& source = std::string());
    ~RawConnection();
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool Connected() const { return m_fd >= 0; }
    // All the bytes, or false when the server stopped taking them.
    bool Send(const std::string& bytes);
    // Everything the server sends until it closes, waiting at most `limit`. `cleanEnd` is true
    // when the server closed in order (not by a reset, not by the limit passing).
    std::string ReadToEnd(std::chrono::seconds limit, bool& cleanEnd);

private:
    int m_fd = -1;
};

// A POST head with the given type and length (which may differ from the body's real length).
std::string PostHead(const std::string& path, const std::string& contentType,
                     std::size_t contentLength);

// One plain GET of a http://127.0.0.1:PORT/... URL with a bounded wait; the answer's body, or
// empty when there was none.
std::string HttpGet(const std::string& url);
