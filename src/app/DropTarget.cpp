/*
 * Picks the source box for a dropped path and pulls the local paths out of a drag's URLs.
 */
#include "app/DropTarget.h"

#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

DropBox DropBoxFor(const QFileInfo& path) {
    if (path.isDir()) {
        return DropBox::Folder;
    }
    // Folders have already returned, so a directory named DICOMDIR still fills Folder.
    if (path.fileName().compare(QLatin1String("DICOMDIR"), Qt::CaseInsensitive) == 0) {
        return DropBox::DicomDir;
    }
    return DropBox::File;
}

QStringList DroppedPaths(const QMimeData* mime) {
    QStringList paths;
    if (!mime || !mime->hasUrls()) {
        return paths;
    }
    for (const QUrl& url : mime->urls()) {
        if (url.isLocalFile()) {
            paths.append(url.toLocalFile());
        }
    }
    return paths;
}
