/*
 * Draws the caption as a link and works out which mouse moves and clicks fall on it. The link font
 * is made in paintEvent, and MeasureCaption needs it, so until the first paint every hit test
 * answers false. After that the measured size is kept and shared by the cursor and the click until
 * SetCaption drops it.
 */
#include "app/controls/HyperlinkStatic.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include "app/UiSeams.h"

CHyperlinkStatic::CHyperlinkStatic(QWidget* parent) : QLabel(parent) {
    setMouseTracking(true);
    setCursor(Qt::ArrowCursor);
}

void CHyperlinkStatic::SetHyperlink(const std::string& target) {
    m_strLink = target;
}

void CHyperlinkStatic::SetCaption(const std::string& text) {
    m_strCaption = text;
    // The old extent belongs to the old text; the next hit test measures again.
    m_sizeCaption.reset();
    setToolTip(QString::fromStdString(text));
}

void CHyperlinkStatic::MeasureCaption() {
    if (m_sizeCaption || !m_fontLink) {
        return;
    }
    const QFontMetrics metrics(*m_fontLink);
    m_sizeCaption =
        QSize(metrics.horizontalAdvance(QString::fromStdString(m_strCaption)), metrics.height());
}

bool CHyperlinkStatic::IsOverCaption(const QPoint& point) {
    MeasureCaption();
    if (!m_sizeCaption) {
        return false;
    }
    // The right and bottom edges are outside: a caption 80 pixels wide takes x from 0 to 79.
    return point.x() >= 0 && point.x() < m_sizeCaption->width() && point.y() >= 0 &&
           point.y() < m_sizeCaption->height();
}

void CHyperlinkStatic::paintEvent(QPaintEvent*) {
    if (!m_fontLink) {
        // The copy is kept for later paints and for measuring, so the live area matches the drawn
        // text.
        QFont f = parentWidget() ? parentWidget()->font() : font();
        f.setUnderline(true);
        m_fontLink = f;
    }
    QPainter painter(this);
    painter.setFont(*m_fontLink);
    painter.setPen(QColor(0, 0, 255));
    painter.drawText(QRect(QPoint(0, 0), size()), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                     QString::fromStdString(m_strCaption));
}

void CHyperlinkStatic::mouseMoveEvent(QMouseEvent* event) {
    // The first move only starts watching for the mouse to leave, as the system's own link
    // controls do; the cursor follows from the next move on.
    if (!m_bTracking) {
        m_bTracking = true;
    } else {
        setCursor(IsOverCaption(event->position().toPoint()) ? Qt::PointingHandCursor
                                                             : Qt::ArrowCursor);
    }
    QLabel::mouseMoveEvent(event);
}

void CHyperlinkStatic::leaveEvent(QEvent* event) {
    // The next entry starts again with a move that only sets the flag.
    m_bTracking = false;
    setCursor(Qt::ArrowCursor);
    QLabel::leaveEvent(event);
}

void CHyperlinkStatic::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && IsOverCaption(event->position().toPoint())) {
        OpenTarget(m_strLink);
    }
    QLabel::mousePressEvent(event);
}
