#include "app/controls/NewLabel.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QStringList>

CNewLabel::CNewLabel(QWidget* parent) : CNewLabel(QString(), parent) {}

CNewLabel::CNewLabel(const QString& text, QWidget* parent)
    : QLabel(text, parent), m_crText(palette().color(QPalette::WindowText)) {
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

CNewLabel& CNewLabel::SetText(const QString& text) {
    setText(text);
    repaint();
    return *this;
}

CNewLabel& CNewLabel::SetTextColor(const QColor& colour) {
    m_crText = colour;
    repaint();
    return *this;
}

CNewLabel& CNewLabel::SetFontBold(bool bold) {
    QFont f = font();
    f.setWeight(bold ? QFont::Bold : QFont::Normal);
    setFont(f);
    repaint();
    return *this;
}

void CNewLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    // Repaint the whole area once in the new look.
    if (event->type() == QEvent::EnabledChange) {
        update();
    }
}

namespace {

int BlockTop(Qt::Alignment align, int areaHeight, int blockHeight) {
    if (align & Qt::AlignBottom) {
        return areaHeight - blockHeight;
    }
    if (align & Qt::AlignVCenter) {
        return (areaHeight - blockHeight) / 2;
    }
    return 0;
}

int LineLeft(Qt::Alignment align, int areaWidth, int lineWidth) {
    if (align & Qt::AlignRight) {
        return areaWidth - lineWidth;
    }
    if (align & Qt::AlignHCenter) {
        return (areaWidth - lineWidth) / 2;
    }
    return 0;
}

}  // namespace

void CNewLabel::paintEvent(QPaintEvent*) {
    // The label lets its parent's face show through, so it sits on a group box or a dialog
    // without a visible patch.
    QPainter painter(this);
    painter.setFont(font());

    const QFontMetrics metrics(font());
    const QStringList lines = text().split(QLatin1Char('\n'));
    const int lineHeight = metrics.height();
    // A caption that names a field's key (it has a buddy) shows its "&" as the underlined letter;
    // any other text, such as a service's answer on the status line, is shown as it is.
    const int flags = Qt::AlignLeft | Qt::AlignTop | (buddy() ? Qt::TextShowMnemonic : 0);
    int y = BlockTop(alignment(), height(), lineHeight * int(lines.size()));
    for (const QString& line : lines) {
        const int lineWidth = buddy() ? metrics.size(flags, line).width()
                                      : metrics.horizontalAdvance(line);
        const QRect box(LineLeft(alignment(), width(), lineWidth), y, lineWidth + 1, lineHeight);
        if (isEnabled()) {
            painter.setPen(m_crText);
            painter.drawText(box, flags, line);
        } else {
            painter.setPen(palette().color(QPalette::Light));
            painter.drawText(box.translated(1, 1), flags, line);
            painter.setPen(palette().color(QPalette::Dark));
            painter.drawText(box, flags, line);
        }
        y += lineHeight;
    }
}
