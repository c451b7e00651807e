#include "cloud/ContentSniffer.h"

#include <magic.h>

#include "protocol/Multipart.h"

namespace {

// One loaded database per thread: a magic cookie must not be used by two threads at once.
class MagicCookie {
public:
    MagicCookie() : m_cookie(magic_open(MAGIC_MIME_TYPE | MAGIC_ERROR)) {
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

std::string SniffContentType(const unsigned char* data, std::size_t size) {
    if (size == 0) {
        return kDefaultFileContentType;
    }
    thread_local MagicCookie cookie;
    if (cookie.Get() == nullptr) {
        return kDefaultFileContentType;
    }
    const char* type = magic_buffer(cookie.Get(), data, size);
    if (type == nullptr || *type == '\0') {
        return kDefaultFileContentType;
    }
    return type;
}
