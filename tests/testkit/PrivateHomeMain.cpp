// The main of every test program: the whole run has a private home, so that even a test that
// forgets to make its own never touches the real user's settings or runtime files.
#include <gtest/gtest.h>

#include "testkit/PrivateHome.h"

int main(int argc, char** argv) {
    PrivateHome home;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
