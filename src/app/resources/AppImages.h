#pragma once

#include <QIcon>
#include <QPixmap>

// The program's pictures, by their resource numbers. They are drawn when first asked for, so the
// build needs no image files and every picture is sharp at its size.
enum AppImageId {
    IDR_MAINFRAME = 128,  // application icon
    IDB_SETTINGS = 131,   // 32 x 32: gear
    IDB_UPLOAD = 132,     // 32 x 32: cloud with an up arrow
    IDB_LOGIN = 133,      // 32 x 32: key
    IDB_OK = 50016,       // 24 x 24: green check mark
    IDB_CANCEL = 50017,   // 24 x 24: orange-red cross
    IDB_EXIT = 50049,     // 32 x 32: door with an arrow
};

// The picture at its own size; a null pixmap for an unknown number.
QPixmap AppBitmap(int id);
// The application icon in the sizes a window manager asks for.
QIcon AppIcon();
