// The service's upload path from the bytes of a multipart body: cpp-httplib's own request
// reading and the service's multipart parser, as the service runs them, feeding the upload sink.
// The request comes from memory through the server's stream interface, in pieces of a size the
// input's first byte chooses, as a network splits it; no socket is opened.
#include <httplib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "FuzzScratch.h"
#include "UploadReader.h"
#include "UploadSink.h"
#include "protocol/Multipart.h"

namespace {

// Small enough that bodies the fuzzer makes reach the size limit too.
const std::uint64_t kMaxFileBytes = 4096;

// A request read from memory; what the server answers is dropped.
class MemoryStream : public httplib::Stream {
public:
    MemoryStream(std::string request, size_t piece)
        : m_request(std::move(request)), m_piece(piece) {}

    bool is_readable() const override { return true; }
    bool is_writable() const override { return true; }
    ssize_t read(char* ptr, size_t size) override {
        const size_t count = std::min({size, m_piece, m_request.size() - m_read});
        std::memcpy(ptr, m_request.data() + m_read, count);
        m_read += count;
        return static_cast<ssize_t>(count);
    }
    ssize_t write(const char*, size_t size) override { return static_cast<ssize_t>(size); }
    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        ip = "127.0.0.1";
        port = 40000;
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        ip = "127.0.0.1";
        port = 8080;
    }
    socket_t socket() const override { return INVALID_SOCKET; }

private:
    std::string m_request;
    size_t m_piece;
    size_t m_read = 0;
};

// The server's request handling, reached without listening.
class MemoryServer : public httplib::Server {
public:
    MemoryServer() {
        Post("/upload", [](const httplib::Request& req, httplib::Response& res,
                           const httplib::ContentReader& reader) {
            UploadSink sink(ScratchDir(), kMaxFileBytes);
            res.status = ReadUploadBody(req, reader, sink) ? 200 : 400;
        });
        set_payload_max_length(2 * kMaxFileBytes);
    }

    void Handle(std::string request, size_t piece) {
        MemoryStream stream(std::move(request), piece);
        bool closed = false;
        process_request(stream, true, closed, [](httplib::Request&) {});
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static MemoryServer server;
    if (size == 0) {
        return 0;
    }
    // Pieces of 1 to 64 bytes, or all at once.
    const size_t piece = data[0] < 64 ? data[0] + 1u : SIZE_MAX;
    const std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
    server.Handle("POST /upload HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: " +
                      MultipartContentType(kFallbackBoundary) +
                      "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body,
                  piece);
    return 0;
}
