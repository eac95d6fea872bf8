/*
 * Draws the logo with a QPainter on a white image using only pure red. keepPureRed then replaces
 * every other pixel, the white fill included, with the given button-face colour.
 */
#include "calc/lensor_logo.h"

#include <QFont>
#include <QPainter>
#include <QPolygon>

namespace calc {

namespace {

constexpr QRgb kPureRed = 0xffff0000;

} // namespace

void keepPureRed(QImage& image, const QColor& background) {
    // Converting to ARGB32 lets each scan line be read as a run of QRgb values, which the loop
    // below rewrites in place.
    image = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb fill = background.rgba();
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (line[x] != kPureRed)
                line[x] = fill;
    }
}

QImage lensorLogo(const QColor& buttonFace) {
    QImage image(132, 64, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        // No antialiasing: blended edge pixels would not be pure red and
        // would vanish into the background.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setRenderHint(QPainter::TextAntialiasing, false);
        // This is the same constant keepPureRed compares against, so every drawn pixel survives
        // the repaint.
        const QColor red(kPureRed);
        painter.setPen(QPen(red, 1));
        painter.setBrush(red);

        // The projector with its lens, the light beam and the screen.
        painter.drawRect(4, 18, 22, 14);
        painter.drawRect(26, 21, 6, 8);
        painter.setBrush(Qt::NoBrush);
        painter.drawLine(32, 22, 118, 4);
        painter.drawLine(32, 28, 118, 46);
        painter.setPen(QPen(red, 3));
        // The screen is a three-pixel vertical bar at the far end of the beams.
        painter.drawLine(121, 2, 121, 48);

        QFont font("DejaVu Sans", 9);
        font.setBold(true);
        font.setStyleStrategy(QFont::NoAntialias);
        painter.setFont(font);
        painter.setPen(red);
        painter.drawText(QRect(0, 48, image.width(), 16), Qt::AlignCenter, "LENSOR");
    }
    keepPureRed(image, buttonFace);
    return image;
}

} // namespace calc
