#include <gtest/gtest.h>

#include "protocol/EndpointUrl.h"
#include "protocol/Endpoints.h"

namespace {

TEST(BuildEndpointUrl, JoinsWithExactlyOneAddedSlash) {
    const struct {
        const char* base;
        const char* url;
    } cases[] = {
        {"http://cloud.example", "http://cloud.example/php/remoteLogin.php"},
        {"http://cloud.example/", "http://cloud.example/php/remoteLogin.php"},
        {"http://cloud.example/sub", "http://cloud.example/sub/php/remoteLogin.php"},
        // an answer's line break is kept and the slash goes after it
        {"http://cloud.example\n", "http://cloud.example\n/php/remoteLogin.php"},
        {"http://cloud.example//", "http://cloud.example//php/remoteLogin.php"},
        // an empty base names no host at all
        {"", "php/remoteLogin.php"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BuildEndpointUrl(c.base, endpoint::kRemoteLogin), c.url) << c.base;
    }
}

}  // namespace
