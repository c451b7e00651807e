#include <magic.h>

#include "cloud/SystemSniffer.h"

namespace {

// One opened libmagic per thread (a cookie must not be used by two threads at once), with only
// its built-in tests. Each answers from the first bytes alone in microseconds.
class MagicCookie {
public:
    MagicCookie() : m_cookie(magic_open(MAGIC_MIME_TYPE | MAGIC_ERROR | MAGIC_NO_CHECK_SOFT)) {
        if (m_cookie != nullptr && magic_load(m_cookie, nullptr) != 0) {
            magic_close(m_cookie);
            m_cookie = nullptr;
        }
    }
    ~MagicCookie() {
        if (m_cookie != nullptr) {
            magic_close(m_cookie);
        }
    }
    MagicCookie(const MagicCookie&) = delete;
    MagicCookie& operator=(const MagicCookie&) = delete;

    magic_t Get() const { return m_cookie; }

private:
    magic_t m_cookie;
};

}  // namespace

std::string SystemContentType(const unsigned char* data, std::size_t size) {
    thread_local MagicCookie cookie;
    if (cookie.Get() == nullptr) {
        return {};
    }
    const char* type = magic_buffer(cookie.Get(), data, size);
    return type == nullptr ? std::string() : std::string(type);
}
