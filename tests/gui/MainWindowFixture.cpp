/*
 * Reads a widget's words as a person sees them, so tests can compare plain text without markup or
 * shortcut marks.
 */
#include "MainWindowFixture.h"

#include <QLabel>
#include <QTextDocument>

#include "app/controls/HyperlinkStatic.h"

std::string MainWindowTest::ShownToolTip(const char* name) const {
    const QString tip = W(name)->toolTip();
    if (!Qt::mightBeRichText(tip)) {
        return tip.toStdString();
    }
    QTextDocument shown;
    shown.setHtml(tip);
    return shown.toPlainText().toStdString();
}

// A widget of none of the kinds tried here gives an empty string.
QString MainWindowTest::Text(const char* name) const {
    QWidget* widget = W(name);
    if (auto* link = qobject_cast<CHyperlinkStatic*>(widget)) {
        return QString::fromStdString(link->Caption());
    }
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        return label->text();
    }
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        return edit->text();
    }
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        // As it reads: the "&" that marks the Alt key's letter is not shown.
        QString shown = button->text();
        // Doubled marks are parked as \x01 so that removing the single ones cannot eat them: "Save
        // && &Exit" loses the mark before Exit and reads "Save & Exit".
        return shown.replace(QStringLiteral("&&"), QStringLiteral("\x01"))
            .remove(QLatin1Char('&'))
            .replace(QLatin1Char('\x01'), QLatin1Char('&'));
    }
    return QString();
}
