// The program's pictures come from its SVG resources: each one is there, has ink, keeps its
// button size, and draws sharp at twice its size (a picture that fell back to a fixed bitmap
// would come out no larger than its own size).
#include <QToolButton>
#include <ostream>

#include "GuiTestSupport.h"
#include "app/controls/BrowseEdit.h"
#include "app/controls/KitButton.h"
#include "app/resources/AppImages.h"

namespace {

struct ImageCase {
    const char* name;
    int id;
    int size;
};

const ImageCase kImageCases[] = {
    {"AppIcon", IDR_MAINFRAME, 128},
    {"Settings", IDB_SETTINGS, 32},
    {"Upload", IDB_UPLOAD, 32},
    {"Login", IDB_LOGIN, 32},
    {"Folder", IDB_FOLDER, 16},
    {"Copy", IDB_COPY, 16},
    {"Ok", IDB_OK, 24},
    {"Cancel", IDB_CANCEL, 24},
    {"Exit", IDB_EXIT, 32},
};

void PrintTo(const ImageCase& c, std::ostream* os) {
    *os << c.name;
}

int OpaquePixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            count += qAlpha(image.pixel(x, y)) > 128 ? 1 : 0;
        }
    }
    return count;
}

class AppImageTest : public GuiTest, public ::testing::WithParamInterface<ImageCase> {};

TEST_P(AppImageTest, HasItsSizeAndDrawsSharpAtDoubleSize) {
    const ImageCase& c = GetParam();
    EXPECT_EQ(AppImageSize(c.id), QSize(c.size, c.size));
    const QIcon icon = AppImage(c.id);
    ASSERT_FALSE(icon.isNull());
    for (int size : {c.size, 2 * c.size}) {
        const QImage image = icon.pixmap(QSize(size, size), 1.0).toImage();
        EXPECT_EQ(image.size(), QSize(size, size)) << "at " << size;
        // Every picture covers a fair part of its square, not a stray pixel or two.
        EXPECT_GT(OpaquePixels(image), size * size / 10) << "at " << size;
    }
}

INSTANTIATE_TEST_SUITE_P(Pictures, AppImageTest, ::testing::ValuesIn(kImageCases),
                         [](const ::testing::TestParamInfo<ImageCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(AppImageLookup, UnknownNumberHasNoPicture) {
    EXPECT_TRUE(AppImage(0).isNull());
    EXPECT_TRUE(AppImageSize(0).isEmpty());
}

TEST(AppImageLookup, AppIconIsTheMainFramePicture) {
    const QImage icon = AppIcon().pixmap(QSize(64, 64), 1.0).toImage();
    const QImage mainFrame = AppImage(IDR_MAINFRAME).pixmap(QSize(64, 64), 1.0).toImage();
    EXPECT_EQ(icon, mainFrame);
}

class KitImageTest : public GuiTest {};

TEST_F(KitImageTest, KitButtonShowsThePictureAtItsOwnSize) {
    QToolButton button;
    SetKitBitmap(&button, IDB_UPLOAD);
    EXPECT_EQ(button.iconSize(), QSize(32, 32));
    EXPECT_EQ(button.toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    EXPECT_EQ(button.icon().pixmap(QSize(32, 32), 1.0).toImage(),
              AppImage(IDB_UPLOAD).pixmap(QSize(32, 32), 1.0).toImage());
}

TEST_F(KitImageTest, BrowseEditButtonShowsTheFolderPicture) {
    QWidget owner;
    CBrowseEdit edit(&owner);
    edit.Initialize(&owner);
    ASSERT_NE(edit.BrowseAction(), nullptr);
    EXPECT_EQ(edit.BrowseAction()->icon().pixmap(QSize(16, 16), 1.0).toImage(),
              AppImage(IDB_FOLDER).pixmap(QSize(16, 16), 1.0).toImage());
}

}  // namespace
