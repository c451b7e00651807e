/*
 * Draws the focus frame after the base class has painted, on the viewport, so that the items do
 * not cover it.
 */
#include "app/controls/ListBox.h"

#include <QPainter>
#include <QStyleOptionFocusRect>

void CListBox::paintEvent(QPaintEvent* event) {
    QListWidget::paintEvent(event);
    if (!hasFocus()) {
        return;
    }
    QPainter painter(viewport());
    QStyleOptionFocusRect frame;
    frame.initFrom(this);
    frame.rect = viewport()->rect().adjusted(1, 1, -1, -1);
    frame.backgroundColor = palette().color(QPalette::Base);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, &painter, this);
}
