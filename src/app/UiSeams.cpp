/*
 * Shows the program's dialogs and opens its links; each call first tries its function in one
 * shared UiSeams object and uses the real Qt call when that is empty. Message and question boxes
 * go on through RunModal, so runDialog can still answer them when message or confirm is unset. The
 * file and folder choosers run their Qt dialogs directly, past runDialog.
 */
#include "app/UiSeams.h"

#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QUrl>

#include "app/dialogs/MessageBox.h"

namespace {

const QString kBoxTitle = QStringLiteral("Cirrolift");

}  // namespace

UiSeams& Seams() {
    static UiSeams seams;
    return seams;
}

void ShowMessage(QWidget* parent, const std::string& text) {
    ShowMessage(parent, text, std::string());
}

void ShowMessage(QWidget* parent, const std::string& text, const std::string& detail) {
    if (Seams().message) {
        Seams().message(parent, text);
        return;
    }
    CMessageBox box(parent, kBoxTitle, QString::fromStdString(text), CMessageBox::Buttons::Ok);
    if (!detail.empty()) {
        box.SetDetail(QString::fromStdString(detail));
    }
    RunModal(box);
}

bool AskYesNo(QWidget* parent, const std::string& text) {
    if (Seams().confirm) {
        return Seams().confirm(parent, text);
    }
    CMessageBox box(parent, kBoxTitle, QString::fromStdString(text), CMessageBox::Buttons::YesNo);
    return RunModal(box) == QDialog::Accepted;
}

bool AskYesNoDefaultNo(QWidget* parent, const std::string& text) {
    if (Seams().confirm) {
        // Shares the confirm seam with AskYesNo, so an installed answer cannot tell which default
        // the box would have had.
        return Seams().confirm(parent, text);
    }
    CMessageBox box(parent, kBoxTitle, QString::fromStdString(text),
                    CMessageBox::Buttons::YesNoDefaultNo);
    return RunModal(box) == QDialog::Accepted;
}

int RunModal(QDialog& dialog) {
    if (Seams().runDialog) {
        return Seams().runDialog(dialog);
    }
    return dialog.exec();
}

QString ChooseOpenFile(QWidget* parent, const OpenFileRequest& request) {
    if (Seams().openFile) {
        return Seams().openFile(parent, request);
    }
    QFileDialog dialog(parent);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilter(request.filter);
    dialog.setDefaultSuffix(request.defaultExt);
    dialog.selectFile(request.initialName);
    // Cancelling and accepting without a file both give the empty text, so first() below never
    // meets an empty list.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return QString();
    }
    return QFileInfo(dialog.selectedFiles().first()).absoluteFilePath();
}

QString ChooseFolder(QWidget* parent, const QString& startFolder) {
    if (Seams().chooseFolder) {
        return Seams().chooseFolder(parent, startFolder);
    }
    // An empty path needs its own test because QDir takes it for the current directory, which
    // exists.
    const QString start =
        QDir(startFolder).exists() && !startFolder.isEmpty() ? startFolder : QString();
    return QFileDialog::getExistingDirectory(parent, QString(), start);
}

void OpenTarget(const std::string& target) {
    if (Seams().openTarget) {
        Seams().openTarget(target);
        return;
    }
    // Accepts both kinds of target: an absolute path becomes a file URL, and an address without a
    // scheme gets one.
    QDesktopServices::openUrl(QUrl::fromUserInput(QString::fromStdString(target)));
}
