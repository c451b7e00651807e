/*
 * Stands in for the person at the screen: ScriptedUi fills the table behind Seams() with hooks
 * that log each request and answer it from a queue, and GuiTest installs and removes it around
 * each test. Dialog scripts such as LoginWith run inside the runDialog hook and act on the real
 * widgets through DriveDialog. The remaining helpers send drops to a widget and measure rendered
 * pixels.
 */
#include "GuiTestSupport.h"

#include <stdlib.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <QWidget>

// The hooks capture this object's address, so it must stay in place for as long as they are
// installed.
ScriptedUi::ScriptedUi() {
    UiSeams& seams = Seams();
    seams.message = [this](QWidget*, const std::string& text) { messages.push_back(text); };
    // Answers are used up in order: with {false} queued, the first question gets No and the next
    // falls back to Yes.
    seams.confirm = [this](QWidget*, const std::string& text) {
        questions.push_back(text);
        if (confirmAnswers.empty()) {
            return true;
        }
        const bool answer = confirmAnswers.front();
        confirmAnswers.pop_front();
        return answer;
    };
    seams.runDialog = [this](QDialog& dialog) {
        dialogs.push_back(dialog.objectName());
        if (dialogScripts.empty()) {
            const bool summary = dialog.objectName() == QLatin1String("CUploadSummaryDlg");
            return static_cast<int>(summary ? QDialog::Accepted : QDialog::Rejected);
        }
        // The script leaves the queue before it runs, so a dialog opened from inside it takes the
        // next script and not the same one again.
        DialogScript script = std::move(dialogScripts.front());
        dialogScripts.pop_front();
        return script(dialog);
    };
    seams.openFile = [this](QWidget*, const OpenFileRequest& request) {
        fileRequests.push_back(request);
        if (fileAnswers.empty()) {
            return QString();
        }
        const QString answer = fileAnswers.front();
        fileAnswers.pop_front();
        return answer;
    };
    seams.chooseFolder = [this](QWidget*, const QString& start) {
        folderStarts.push_back(start);
        if (folderAnswers.empty()) {
            return QString();
        }
        const QString answer = folderAnswers.front();
        folderAnswers.pop_front();
        return answer;
    };
    seams.openTarget = [this](const std::string& target) { opened.push_back(target); };
}

ScriptedUi::~ScriptedUi() {
    // Puts back a default-constructed table, not the one found at construction, so two overlapping
    // instances would not restore each other.
    Seams() = UiSeams();
}

void GuiTest::SetUp() {
    // A fatal failure here skips the test body but still runs TearDown, where resetting the null
    // pointers does nothing.
    ASSERT_TRUE(m_work.isValid());
    m_home = std::make_unique<PrivateHome>();
    m_ui = std::make_unique<ScriptedUi>();
}

void GuiTest::TearDown() {
    m_ui.reset();
    // Close whatever a test left open before its settings folder goes.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        widget->close();
    }
    // Events left over from closing are handled while the private home still exists.
    QApplication::processEvents();
    m_home.reset();
}

int DriveDialog(QDialog& dialog, const std::function<void(QDialog&)>& act) {
    // Clears the result of an earlier run, so a dialog used twice cannot report its old answer.
    dialog.setResult(QDialog::Rejected);
    dialog.show();
    QApplication::processEvents();
    act(dialog);
    QApplication::processEvents();
    // Closing a dialog through accept or reject hides it and stores its result, so one still
    // visible was never answered. This must be read before the hide() below, which would make both
    // cases look alike.
    const int result = dialog.isVisible() ? static_cast<int>(QDialog::Rejected) : dialog.result();
    dialog.hide();
    return result;
}

bool DropOn(QWidget* target, const QStringList& paths) {
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString& path : paths) {
        urls.append(QUrl::fromLocalFile(path));
    }
    mime.setUrls(urls);
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // A refused enter ends the drag, as on a desktop, so the target never sees a drop it did not
    // agree to.
    if (!enter.isAccepted()) {
        return false;
    }
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

QImage Render(QWidget& widget) {
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

int CountColour(const QImage& image, const QColor& colour) {
    const QRgb wanted = colour.rgb();
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Both sides are forced opaque, so alpha plays no part: 0x80102030 and 0xff102030
            // count as the same colour.
            count += (image.pixel(x, y) | 0xff000000u) == (wanted | 0xff000000u) ? 1 : 0;
        }
    }
    return count;
}

QRect InkBounds(const QImage& image, const QColor& background) {
    QRect bounds;
    const QRgb plain = background.rgb() | 0xff000000u;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if ((image.pixel(x, y) | 0xff000000u) != plain) {
                // Uniting with a null rectangle gives the other one, so the first differing pixel
                // starts the bounds, and an image of plain background returns a null rectangle.
                // Ink at (2,3) and (5,4) gives x 2, y 3, width 4, height 2.
                bounds |= QRect(x, y, 1, 1);
            }
        }
    }
    return bounds;
}

ScriptedUi::DialogScript LoginWith(const QString& name, const QString& password) {
    // The strings are captured by value because the script runs later, when the caller's arguments
    // may be gone. The inner lambda can use references, since DriveDialog calls it before
    // returning.
    return [name, password](QDialog& d) {
        return DriveDialog(d, [&](QDialog& login) {
            auto* user = login.findChild<QLineEdit*>(QStringLiteral("editUserName"));
            // Typed keys add to what the field already holds, so a name filled in beforehand has
            // to go first.
            user->clear();
            QTest::keyClicks(user, name);
            QTest::keyClicks(login.findChild<QLineEdit*>(QStringLiteral("editPassword")), password);
            QTest::mouseClick(login.findChild<QToolButton*>(QStringLiteral("btnOk")),
                              Qt::LeftButton);
        });
    };
}

ScriptedUi::DialogScript SettingsWithAddress(const QString& address) {
    return [address](QDialog& d) {
        return DriveDialog(d, [&](QDialog& settings) {
            settings.findChild<QLineEdit*>(QStringLiteral("editCloudServer"))->setText(address);
            QTest::mouseClick(settings.findChild<QToolButton*>(QStringLiteral("btnOk")),
                              Qt::LeftButton);
        });
    };
}
