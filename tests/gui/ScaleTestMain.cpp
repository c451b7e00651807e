// Runs the window tests that measure it at a scale of 2, as on a 1080-line screen set to 200%:
// the scale is read when the toolkit starts, so these tests get a program of their own.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>

#include "testkit/PrivateHome.h"

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("QT_SCALE_FACTOR", "2", 1);
    PrivateHome home;
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
