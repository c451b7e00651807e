#include "MainWindowFixture.h"

#include <QLabel>

#include "app/controls/HyperlinkStatic.h"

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
        return button->text();
    }
    return QString();
}
