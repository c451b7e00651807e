// Runs the GUI tests on the offscreen platform with a private home, so no test touches the
// user's own settings or opens a real window.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>

#include "testkit/PrivateHome.h"

int main(int argc, char** argv) {
    // Test discovery runs the binary outside ctest's environment, so set the platform here too.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    PrivateHome home;
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
