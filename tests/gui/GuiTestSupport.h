#pragma once

#include <gtest/gtest.h>

#include <QDialog>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/UiSeams.h"
#include "testkit/PrivateHome.h"

// What a person would have answered, and what the program showed, for one test. Installing it
// replaces every modal dialog, message box, file chooser and link opening; nothing blocks.
class ScriptedUi {
public:
    using DialogScript = std::function<int(QDialog&)>;

    ScriptedUi();
    ~ScriptedUi();

    std::vector<std::string> messages;   // every OK box, in order
    std::vector<std::string> questions;  // every Yes/No box, in order
    std::vector<std::string> opened;     // every link target opened
    std::vector<QString> dialogs;        // object names of the dialogs run
    std::vector<OpenFileRequest> fileRequests;
    std::vector<QString> folderStarts;

    std::deque<bool> confirmAnswers;  // default when empty: Yes
    // Default when empty: Cancel, except the summary before an upload, which a person reads and
    // answers Yes (the tests of the summary script it).
    std::deque<DialogScript> dialogScripts;
    std::deque<QString> fileAnswers;    // default when empty: cancelled
    std::deque<QString> folderAnswers;  // default when empty: cancelled
};

// Each test gets its own home with its own settings, and a folder to work in.
class GuiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<PrivateHome> m_home;
    QTemporaryDir m_work;
    std::unique_ptr<ScriptedUi> m_ui;
};

// Runs a dialog the way a person would: shows it, lets `act` type and click on the real widgets,
// and answers the result it closed with (Rejected when it stayed open).
int DriveDialog(QDialog& dialog, const std::function<void(QDialog&)>& act);

// Scripts for the dialogs the window opens: the login typed in and OK pressed; the settings with
// the service address set and OK pressed.
ScriptedUi::DialogScript LoginWith(const QString& name, const QString& password);
ScriptedUi::DialogScript SettingsWithAddress(const QString& address);

// Drags local paths over `target` and drops them there, as a file manager does; true when the
// window took them.
bool DropOn(QWidget* target, const QStringList& paths);

// The widget rendered as it would be on screen.
QImage Render(QWidget& widget);
// How many pixels have exactly this colour.
int CountColour(const QImage& image, const QColor& colour);
// The smallest rectangle holding every pixel that differs from `background`.
QRect InkBounds(const QImage& image, const QColor& background);
