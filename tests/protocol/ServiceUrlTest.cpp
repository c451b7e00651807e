#include <gtest/gtest.h>

#include "protocol/ServiceUrl.h"

namespace {

struct Accepted {
    const char* url;
    bool secure;
    const char* host;
    int port;
    const char* target;
};

TEST(SplitServiceUrl, SchemeDecidesTlsAndDefaultPort) {
    const Accepted cases[] = {
        {"http://h/php/a.php", false, "h", 80, "/php/a.php"},
        {"https://h/php/a.php", true, "h", 443, "/php/a.php"},
        {"HTTPS://h", true, "h", 443, "/"},
        {"hTtP://h:8080", false, "h", 8080, "/"},
        {"https://h:80/x", true, "h", 80, "/x"},
        {"http://127.0.0.1:65535/x?y=1#frag", false, "127.0.0.1", 65535, "/x?y=1"},
        {"http://[::1]:9/x", false, "[::1]", 9, "/x"},
        {"http://[::1]/", false, "[::1]", 80, "/"},
        {"http://user:pw@h:81/", false, "h", 81, "/"},
        {"http://h?q", false, "h", 80, "/?q"},
    };
    for (const auto& c : cases) {
        const auto url = SplitServiceUrl(c.url);
        ASSERT_TRUE(url.has_value()) << c.url;
        EXPECT_EQ(url->secure, c.secure) << c.url;
        EXPECT_EQ(url->host, c.host) << c.url;
        EXPECT_EQ(url->port, c.port) << c.url;
        EXPECT_EQ(url->target, c.target) << c.url;
    }
}

TEST(SplitServiceUrl, RefusesWhatNamesNoReachableHttpHost) {
    const char* refused[] = {
        "php/getRealAddress.php",  // empty service address joined with a path
        "",
        "ftp://h/x",
        "file:///etc/passwd",
        "http://",
        "http:///x",
        "http://:80/x",
        "http://h:65536/x",
        "http://h:99999999999/x",
        "http://h:0/x",
        "http://h:-1/x",
        "http://h:8a/x",
        "http://h:/x",
        "http://[::1/x",
        "http://[::1]x/",
        "http://[]/",
        "http//h/x",
    };
    for (const char* url : refused) {
        EXPECT_FALSE(SplitServiceUrl(url).has_value()) << url;
    }
}

TEST(WithLowerCaseScheme, ChangesOnlyTheScheme) {
    EXPECT_EQ(WithLowerCaseScheme("HTTPS://Host/Path"), "https://Host/Path");
    EXPECT_EQ(WithLowerCaseScheme("no-scheme/Path"), "no-scheme/Path");
}

TEST(WithoutUserInfo, DropsTheUserPartAndNothingElse) {
    const struct {
        const char* url;
        const char* expected;
    } rows[] = {
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
        {"http://ann:secret@127.0.0.1:8080/base", "http://127.0.0.1:8080/base"},
        {"https://ann@[::1]:8443", "https://[::1]:8443"},
        // A password may hold "@": everything up to the last one before the host goes.
        {"http://ann:p@ss@127.0.0.1/", "http://127.0.0.1/"},
        // An "@" in the path or query is not a user part.
        {"http://127.0.0.1/files?by=ann@clinic", "http://127.0.0.1/files?by=ann@clinic"},
        {"http://ann:x@127.0.0.1/a@b", "http://127.0.0.1/a@b"},
        {"not a url @ all", "not a url @ all"},
        {"", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.url);
        EXPECT_EQ(WithoutUserInfo(row.url), row.expected);
    }
}

}  // namespace
