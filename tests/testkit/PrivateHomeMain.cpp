// The main of every test program: the whole run has a private home, so that even a test that
// forgets to make its own never touches the real user's settings or runtime files. A child the
// test started again keeps its parent's, or the two would not share their named mutexes.
#include <gtest/gtest.h>

#include <optional>

#include "testkit/PrivateHome.h"
#include "testkit/SelfChild.h"

int main(int argc, char** argv) {
    std::optional<PrivateHome> home;
    if (!RunningAsSelfChild()) {
        home.emplace();
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
