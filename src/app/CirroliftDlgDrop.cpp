// Files and folders dropped from a file manager onto the main window fill the source boxes, as
// if the user had typed their paths there.
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>

#include "app/CirroliftDlg.h"
#include "app/DropTarget.h"
#include "app/controls/BrowseEdit.h"
#include "ui_CirroliftDlg.h"

void CCirroliftDlg::AcceptDrops() {
    setAcceptDrops(true);
    // The line edits would take a dropped file as text at the caret; paths go to their own box
    // wherever they are dropped. Plain text still drops into the box under the pointer.
    for (QLineEdit* edit : findChildren<QLineEdit*>()) {
        edit->installEventFilter(this);
    }
}

bool CCirroliftDlg::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
            if (watched == m_ui->editAccessCode &&
                static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
                OnCopyAccessCode();
                return true;
            }
            break;
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            if (DroppedPaths(drop->mimeData()).isEmpty()) {
                break;
            }
            HandleDrop(drop);
            return true;
        }
        default:
            break;
    }
    return CKitDialog::eventFilter(watched, event);
}

void CCirroliftDlg::dragEnterEvent(QDragEnterEvent* event) {
    HandleDrop(event);
}

void CCirroliftDlg::dragMoveEvent(QDragMoveEvent* event) {
    HandleDrop(event);
}

void CCirroliftDlg::dropEvent(QDropEvent* event) {
    HandleDrop(event);
}

void CCirroliftDlg::HandleDrop(QDropEvent* event) {
    const QStringList paths = DroppedPaths(event->mimeData());
    if (paths.isEmpty()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    if (event->type() == QEvent::Drop) {
        DropPaths(paths);
    }
}

void CCirroliftDlg::DropPaths(const QStringList& paths) {
    // Several paths of one kind: the first fills the box, as only one fits.
    bool filled[3] = {false, false, false};
    for (const QString& path : paths) {
        const QFileInfo info(path);
        const DropBox box = DropBoxFor(info);
        bool& done = filled[static_cast<int>(box)];
        if (done) {
            continue;
        }
        done = true;
        const QString text = QDir::toNativeSeparators(info.absoluteFilePath());
        switch (box) {
            case DropBox::Folder:
                m_editFolder->setText(text);
                break;
            case DropBox::DicomDir:
                m_ui->editDicomDir->setText(text);
                break;
            case DropBox::File:
                m_ui->editFile->setText(text);
                break;
        }
    }
}
