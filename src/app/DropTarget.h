#pragma once

#include <QStringList>

class QFileInfo;
class QMimeData;

// The source box that a path dropped on the main window fills.
enum class DropBox { Folder, File, DicomDir };

// A folder goes to Folder, a file named DICOMDIR (in any letter case, as media are written on
// every system) to DICOMDIR, any other file to File.
DropBox DropBoxFor(const QFileInfo& path);

// The local paths that a drag carries, in its order; empty when it carries none (plain text, a
// web address), which the window leaves to the box under the pointer.
QStringList DroppedPaths(const QMimeData* mime);
