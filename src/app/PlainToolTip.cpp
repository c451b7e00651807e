#include "app/PlainToolTip.h"

#include <QString>
#include <QWidget>

void SetPlainToolTip(QWidget* widget, const std::string& text) {
    if (text.empty()) {
        widget->setToolTip(QString());
        return;
    }
    // A tooltip that looks like markup is drawn as rich text; an escaped one inside a paragraph
    // shows every character as it is.
    widget->setToolTip(QStringLiteral("<p style=\"white-space:pre\">") +
                       QString::fromStdString(text).toHtmlEscaped() + QStringLiteral("</p>"));
}
