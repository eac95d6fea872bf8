#include "show/ui/show_cursors.h"

#include "platform/main_thread.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <initializer_list>
#include <map>

namespace show {

namespace {

void clearSlots();

std::map<int, QCursor>& cursorSlots() {
    static std::map<int, QCursor> map = [] {
        // Cursors hold pixmaps, which must go before the application object does.
        qAddPostRoutine(clearSlots);
        return std::map<int, QCursor>{};
    }();
    return map;
}

bool& loaded() {
    static bool done = false;
    return done;
}

void clearSlots() {
    cursorSlots().clear();
    loaded() = false;
}

// The shapes are drawn black with a white outline so that they show on the
// dark lanes as well as on the light rulers.
QPixmap canvas() {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

/// Straight lines through the points, closed into a polygon when asked.
QPainterPath lines(std::initializer_list<QPointF> points, bool closed) {
    QPainterPath path;
    path.moveTo(*points.begin());
    for (auto p = points.begin() + 1; p != points.end(); ++p)
        path.lineTo(*p);
    if (closed)
        path.closeSubpath();
    return path;
}

void strokeOutlined(QPainter& painter, const QPainterPath& path, bool fill) {
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.strokePath(path, QPen(Qt::white, 3));
    if (fill)
        painter.fillPath(path, Qt::black);
    painter.strokePath(path, QPen(Qt::black, 1));
}

/// A marker: a vertical line under a small flag; the hot spot is on the line.
QCursor markerCursor() {
    QPixmap pixmap = canvas();
    QPainter painter(&pixmap);
    strokeOutlined(painter, lines({{15, 2}, {15, 29}}, false), false);
    strokeOutlined(painter, lines({{10, 2}, {20, 2}, {15, 8}}, true), true);
    painter.end();
    return QCursor(pixmap, 15, 15);
}

/// A magnifying glass with a plus; the hot spot is the lens centre.
QCursor zoomCursor() {
    QPixmap pixmap = canvas();
    QPainter painter(&pixmap);
    QPainterPath lens;
    lens.addEllipse(QRectF(3, 3, 16, 16));
    strokeOutlined(painter, lens, false);
    QPainterPath plus = lines({{7, 11}, {15, 11}}, false);
    plus.addPath(lines({{11, 7}, {11, 15}}, false));
    strokeOutlined(painter, plus, false);
    const QPainterPath handle = lines({{18, 18}, {28, 28}}, false);
    painter.strokePath(handle, QPen(Qt::white, 5));
    painter.strokePath(handle, QPen(Qt::black, 3));
    painter.end();
    return QCursor(pixmap, 11, 11);
}

/// An arrow carrying a small button; the hot spot is the arrow's tip.
QCursor buttonDragCursor() {
    QPixmap pixmap = canvas();
    QPainter painter(&pixmap);
    strokeOutlined(painter, lines({{1, 1}, {1, 17}, {5, 13}, {8, 19}, {10, 18}, {7, 12}, {12, 12}}, true),
                   true);
    QPainterPath button;
    button.addRect(QRectF(13, 18, 16, 10));
    strokeOutlined(painter, button, false);
    painter.fillRect(QRect(14, 19, 15, 9), QColor(192, 192, 192));
    painter.end();
    return QCursor(pixmap, 1, 1);
}

} // namespace

void LoadShowCursors() {
    assertMainThread();
    cursorSlots()[crMarker] = markerCursor();
    cursorSlots()[crZoom] = zoomCursor();
    cursorSlots()[crBtnDrag] = buttonDragCursor();
    loaded() = true;
}

QCursor ScreenCursor(int slot) {
    if (!loaded())
        LoadShowCursors();
    const auto found = cursorSlots().find(slot);
    return found != cursorSlots().end() ? found->second : QCursor(Qt::ArrowCursor);
}

void SetScreenCursor(int slot, const QCursor& cursor) {
    assertMainThread();
    cursorSlots()[slot] = cursor;
}

} // namespace show
