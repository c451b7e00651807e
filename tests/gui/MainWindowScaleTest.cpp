// The main window at a scale of 2: it must fit a 1080-line screen with room for a task bar.
#include "MainWindowFixture.h"

namespace {

constexpr int kMostDevicePixels = 1000;

TEST_F(MainWindowTest, AtScaleTwoTheWindowFitsA1080LineScreen) {
    CCirroliftDlg& dlg = Open();
    ASSERT_EQ(dlg.devicePixelRatio(), 2.0);
    // The least the window can be made, in the screen's own pixels.
    const int least = std::max(dlg.minimumSizeHint().height(), dlg.minimumHeight());
    EXPECT_LE(least * dlg.devicePixelRatio(), kMostDevicePixels) << least << " logical pixels";
}

}  // namespace
