#pragma once

#include <QString>
#include <functional>
#include <string>

class QDialog;
class QWidget;

// What the system's file-open dialog is asked for.
struct OpenFileRequest {
    QString filter;       // Qt form: "DICOM File (*.dcm);;All Files (*.*)"
    QString defaultExt;   // added when the user types a name without one
    QString initialName;  // the name offered in the box
};

// Every modal dialog and message box the program shows, and every link it opens, goes through
// these calls. By default they show the real thing; tests install answers instead, so no test
// waits on a person and none opens a browser.
struct UiSeams {
    std::function<void(QWidget* parent, const std::string& text)> message;
    std::function<bool(QWidget* parent, const std::string& text)> confirm;
    std::function<int(QDialog& dialog)> runDialog;
    std::function<QString(QWidget* parent, const OpenFileRequest& request)> openFile;
    std::function<QString(QWidget* parent, const QString& startFolder)> chooseFolder;
    std::function<void(const std::string& target)> openTarget;
};

// The process's seams; an empty function means the real dialog.
UiSeams& Seams();

// A message box with OK only (and the warning icon). Without a `message` seam it is run through
// RunModal, so a test may look at the real box.
void ShowMessage(QWidget* parent, const std::string& text);
// The same box with a second, smaller text under the first: the cause of a failure and what to
// try. A `message` seam hears the first text only, as for the box without it.
void ShowMessage(QWidget* parent, const std::string& text, const std::string& detail);
// A message box with Yes and No (and the question icon); true for Yes. Without a `confirm` seam
// it is run through RunModal, like ShowMessage's.
bool AskYesNo(QWidget* parent, const std::string& text);
// The same question with No as the default answer, for a Yes that loses something.
bool AskYesNoDefaultNo(QWidget* parent, const std::string& text);
// Runs the dialog modally and answers its result (QDialog::Accepted or Rejected).
int RunModal(QDialog& dialog);
// The chosen file's full path, or an empty text when the user cancelled.
QString ChooseOpenFile(QWidget* parent, const OpenFileRequest& request);
// The chosen folder, or an empty text when the user cancelled.
QString ChooseFolder(QWidget* parent, const QString& startFolder);
// Opens an address or a path with the desktop's handler; a failure is not reported.
void OpenTarget(const std::string& target);
