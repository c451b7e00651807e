#include "app/resources/AppImages.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace {

const QColor kTeal(0, 128, 128);
const QColor kSky(66, 133, 214);
const QColor kSkyLight(170, 205, 245);

QPixmap Blank(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// A cloud filling the unit square's lower part, scaled to `size`.
QPainterPath CloudPath(qreal size) {
    const qreal s = size / 32.0;
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.addEllipse(QRectF(3 * s, 13 * s, 12 * s, 12 * s));
    path.addEllipse(QRectF(9 * s, 6 * s, 15 * s, 15 * s));
    path.addEllipse(QRectF(18 * s, 12 * s, 12 * s, 12 * s));
    path.addRoundedRect(QRectF(7 * s, 17 * s, 18 * s, 8 * s), 2 * s, 2 * s);
    return path.simplified();
}

QPainterPath UpArrow(qreal cx, qreal top, qreal width, qreal height) {
    QPainterPath arrow;
    const qreal head = height * 0.45;
    arrow.moveTo(cx, top);
    arrow.lineTo(cx + width / 2, top + head);
    arrow.lineTo(cx + width / 5, top + head);
    arrow.lineTo(cx + width / 5, top + height);
    arrow.lineTo(cx - width / 5, top + height);
    arrow.lineTo(cx - width / 5, top + head);
    arrow.lineTo(cx - width / 2, top + head);
    arrow.closeSubpath();
    return arrow;
}

void DrawCloudWithArrow(QPainter& p, qreal size, const QColor& arrowColour) {
    const qreal s = size / 32.0;
    QLinearGradient fill(0, 6 * s, 0, 26 * s);
    fill.setColorAt(0, kSkyLight);
    fill.setColorAt(1, kSky);
    p.setPen(QPen(kSky.darker(140), qMax(1.0, s)));
    p.setBrush(fill);
    p.drawPath(CloudPath(size));
    p.setPen(QPen(arrowColour.darker(150), qMax(1.0, 0.8 * s)));
    p.setBrush(arrowColour);
    p.drawPath(UpArrow(16 * s, 10 * s, 12 * s, 20 * s));
}

QPixmap DrawUpload() {
    QPixmap pixmap = Blank(32);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    DrawCloudWithArrow(p, 32, QColor(46, 160, 67));
    return pixmap;
}

QPixmap DrawExit() {
    QPixmap pixmap = Blank(32);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Door frame and the open door.
    p.setPen(QPen(QColor(90, 60, 30), 1.5));
    p.setBrush(QColor(240, 230, 210));
    p.drawRect(QRectF(4.5, 3.5, 14, 25));
    p.setBrush(QColor(160, 105, 55));
    QPolygonF door;
    door << QPointF(4.5, 3.5) << QPointF(12.5, 6.5) << QPointF(12.5, 31) << QPointF(4.5, 28.5);
    p.drawPolygon(door);
    p.setBrush(QColor(250, 210, 60));
    p.drawEllipse(QPointF(10.5, 17), 1.2, 1.2);
    // Arrow leaving to the right.
    p.setPen(QPen(QColor(200, 40, 30), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(16, 16), QPointF(28, 16));
    p.drawLine(QPointF(23, 11), QPointF(28, 16));
    p.drawLine(QPointF(23, 21), QPointF(28, 16));
    return pixmap;
}

QPixmap DrawLogin() {
    QPixmap pixmap = Blank(32);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor gold(222, 170, 40);
    p.setPen(QPen(gold.darker(160), 1.5));
    p.setBrush(gold);
    // Key bow with its hole, then the blade with two teeth.
    QPainterPath key;
    key.setFillRule(Qt::OddEvenFill);
    key.addEllipse(QPointF(10, 12), 7, 7);
    key.addEllipse(QPointF(8, 10), 2.2, 2.2);
    p.drawPath(key);
    QPainterPath blade;
    blade.moveTo(14.5, 16);
    blade.lineTo(28, 27);
    blade.lineTo(26, 29.5);
    blade.lineTo(23.5, 27.5);
    blade.lineTo(21.5, 29.5);
    blade.lineTo(19.5, 27.5);
    blade.lineTo(21, 25.5);
    blade.lineTo(12.5, 18.5);
    blade.closeSubpath();
    p.drawPath(blade);
    return pixmap;
}

QPixmap DrawSettings() {
    QPixmap pixmap = Blank(32);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(16, 16);
    QPainterPath gear;
    gear.setFillRule(Qt::OddEvenFill);
    const int teeth = 8;
    for (int i = 0; i < teeth * 2; ++i) {
        const qreal outer = (i % 2 == 0) ? 14.0 : 10.5;
        const qreal a0 = (i - 0.5) * M_PI / teeth;
        const qreal a1 = (i + 0.5) * M_PI / teeth;
        const QPointF p0 = centre + QPointF(outer * qCos(a0), outer * qSin(a0));
        const QPointF p1 = centre + QPointF(outer * qCos(a1), outer * qSin(a1));
        if (i == 0) {
            gear.moveTo(p0);
        } else {
            gear.lineTo(p0);
        }
        gear.lineTo(p1);
    }
    gear.closeSubpath();
    gear.addEllipse(centre, 4.5, 4.5);
    p.setPen(QPen(QColor(70, 80, 95), 1.2));
    p.setBrush(QColor(140, 152, 168));
    p.drawPath(gear);
    return pixmap;
}

QPixmap DrawCheck() {
    QPixmap pixmap = Blank(24);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(30, 150, 50), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF() << QPointF(4, 13) << QPointF(10, 19) << QPointF(20, 5));
    return pixmap;
}

QPixmap DrawCross() {
    QPixmap pixmap = Blank(24);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(235, 80, 30), 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(5, 5), QPointF(19, 19));
    p.drawLine(QPointF(19, 5), QPointF(5, 19));
    return pixmap;
}

QPixmap DrawIcon(int size) {
    QPixmap pixmap = Blank(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size / 32.0;
    p.setPen(Qt::NoPen);
    p.setBrush(kTeal);
    p.drawRoundedRect(QRectF(0.5 * s, 0.5 * s, 31 * s, 31 * s), 6 * s, 6 * s);
    p.translate(0, -1 * s);
    DrawCloudWithArrow(p, size, Qt::white);
    return pixmap;
}

}  // namespace

QPixmap AppBitmap(int id) {
    switch (id) {
        case IDR_MAINFRAME:
            return DrawIcon(128);
        case IDB_SETTINGS:
            return DrawSettings();
        case IDB_UPLOAD:
            return DrawUpload();
        case IDB_LOGIN:
            return DrawLogin();
        case IDB_OK:
            return DrawCheck();
        case IDB_CANCEL:
            return DrawCross();
        case IDB_EXIT:
            return DrawExit();
        default:
            return QPixmap();
    }
}

QIcon AppIcon() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        icon.addPixmap(DrawIcon(size));
    }
    return icon;
}
