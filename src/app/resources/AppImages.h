#pragma once

#include <QIcon>
#include <QSize>

// The program's pictures, by their resource numbers. Each is an SVG file in the program's
// resources, drawn at whatever size and screen scale it is shown, so it stays sharp.
enum AppImageId {
    IDR_MAINFRAME = 128,  // application icon
    IDB_SETTINGS = 131,   // 32 x 32: gear
    IDB_UPLOAD = 132,     // 32 x 32: cloud with an up arrow
    IDB_LOGIN = 133,      // 32 x 32: key
    IDB_FOLDER = 134,     // 16 x 16: open folder, for the browse edit's button
    IDB_COPY = 50100,     // 16 x 16: two sheets, for copying the access code
    IDB_OK = 50016,       // 24 x 24: green check mark
    IDB_CANCEL = 50017,   // 24 x 24: orange-red cross
    IDB_EXIT = 50049,     // 32 x 32: door with an arrow
};

// The picture as an icon; a null icon for an unknown number.
QIcon AppImage(int id);
// The size the picture is drawn for on a button (before the screen's scale); empty for an
// unknown number.
QSize AppImageSize(int id);
// The application icon, for windows, the About box and the desktop's menus.
QIcon AppIcon();
