/*
 * Draws the track-line pictures and two button icons at run time with QPainter instead of loading
 * image files. The two track pictures start from disc(), which paints a grey-outlined disc with a
 * white hub on a transparent square, and then paint their own mark on top. The two icons share
 * glyph(), which prepares an antialiased 16×16 transparent pixmap with a dark fill and no outline,
 * and lets a lambda draw the shape.
 */
#include "cdcopy/ui/cd_pictures.h"

#include <QPainter>
#include <QPainterPath>

#include <functional>

namespace cdcopy::ui {

namespace {

QPixmap disc(const QColor& Face) {
    QPixmap p(kTrackPictureSize, kTrackPictureSize);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QColor(90, 90, 90));
    g.setBrush(Face);
    // The 0.5 offset and the 15-pixel diameter keep the 1-pixel outline inside the 16-pixel square
    // that kTrackPictureSize sets.
    g.drawEllipse(QRectF(0.5, 0.5, 15, 15));
    g.setBrush(Qt::white);
    g.drawEllipse(QRectF(6, 6, 4, 4));
    return p;
}

QIcon glyph(const std::function<void(QPainter&)>& Draw) {
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(Qt::NoPen);
    g.setBrush(QColor(40, 40, 40));
    Draw(g);
    return QIcon(p);
}

} // namespace

QPixmap AudioTrackPicture() {
    QPixmap p = disc(QColor(200, 220, 250));
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(QColor(20, 40, 120), 1.5));
    // The stem runs at x 11 from y 3 to 11, and the head's ellipse spans x 7.5 to 11.5, so the
    // head meets the foot of the stem.
    g.drawLine(QPointF(11, 3), QPointF(11, 11));
    g.setBrush(QColor(20, 40, 120));
    g.drawEllipse(QRectF(7.5, 10, 4, 3));
    return p;
}

QPixmap DataTrackPicture() {
    QPixmap p = disc(QColor(200, 200, 200));
    QPainter g(&p);
    g.setPen(QColor(60, 60, 60));
    // Rows 3, 5, 11 and 13 leave rows 6 to 10 free for the hub.
    for (int y : {3, 5, 11, 13})
        g.drawLine(4, y, 12, y);
    return p;
}

QIcon EjectIcon() {
    return glyph([](QPainter& g) {
        QPainterPath up;
        up.moveTo(8, 3);
        up.lineTo(14, 10);
        up.lineTo(2, 10);
        up.closeSubpath();
        g.drawPath(up);
        g.drawRect(QRectF(2, 12, 12, 2));
    });
}

QIcon OptionsIcon() {
    return glyph([](QPainter& g) {
        for (int x : {3, 8, 13})
            g.drawEllipse(QPointF(x, 8), 1.5, 1.5);
    });
}

} // namespace cdcopy::ui
