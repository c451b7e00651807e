#include "app/resources/AppImages.h"

#include <QString>

// The pictures are compiled into a static library, whose resources register only when asked
// by name: nothing else refers to them, so the linker would otherwise leave them out.
static void RegisterImageResources() {
    Q_INIT_RESOURCE(images);
}

namespace {

struct ImageEntry {
    int id;
    const char* file;
    int size;
};

constexpr ImageEntry kImages[] = {
    {IDR_MAINFRAME, "cirrolift.svg", 128},
    {IDB_SETTINGS, "settings.svg", 32},
    {IDB_UPLOAD, "upload.svg", 32},
    {IDB_LOGIN, "login.svg", 32},
    {IDB_FOLDER, "folder.svg", 16},
    {IDB_COPY, "copy.svg", 16},
    {IDB_OK, "ok.svg", 24},
    {IDB_CANCEL, "cancel.svg", 24},
    {IDB_EXIT, "exit.svg", 32},
};

const ImageEntry* FindImage(int id) {
    for (const ImageEntry& entry : kImages) {
        if (entry.id == id) {
            return &entry;
        }
    }
    return nullptr;
}

}  // namespace

QIcon AppImage(int id) {
    static const bool registered = (RegisterImageResources(), true);
    (void)registered;
    const ImageEntry* entry = FindImage(id);
    if (!entry) {
        return QIcon();
    }
    return QIcon(QStringLiteral(":/images/") + QString::fromLatin1(entry->file));
}

QSize AppImageSize(int id) {
    const ImageEntry* entry = FindImage(id);
    return entry ? QSize(entry->size, entry->size) : QSize();
}

QIcon AppIcon() {
    return AppImage(IDR_MAINFRAME);
}
