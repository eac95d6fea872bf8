/*
 * Keeps the frames on the screen as rectangles paired with the windows that draw them: toggling a
 * listed rectangle destroys its window, and any other rectangle gets a new one shown. Each window
 * is masked to a one-pixel ring and painted with a dot pattern whose phase follows its screen
 * position. The first frame made registers a post routine that empties the list before the
 * application object goes.
 */
#include "engine/ui/screen_frames.h"

#include "platform/main_thread.h"

#include <QApplication>
#include <QBrush>
#include <QImage>
#include <QPainter>
#include <QRegion>
#include <QWidget>
#include <algorithm>
#include <memory>

namespace engine {

namespace {

/// A window covering exactly the one-pixel ring of a rectangle.
class FrameWindow : public QWidget {
public:
    explicit FrameWindow(const QRect& screenRect)
        : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                               Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus |
                               Qt::BypassWindowManagerHint) {
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(screenRect);
        setMask(ringRegion(screenRect.size()));
    }

    static QRegion ringRegion(const QSize& size) {
        const QRect outer(QPoint(0, 0), size);
        // The outer rectangle less one inset by a pixel on each side: size 10x6 leaves a border of
        // 10+10+4+4 = 28 pixels; below 3 in either dimension the inset is empty and the whole
        // rectangle stays.
        return QRegion(outer).subtracted(QRegion(outer.adjusted(1, 1, -1, -1)));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // A two-pixel checker anchored to the screen, so neighbouring frames
        // and a frame drawn again at another place keep the same dot phase.
        static const QImage dots = [] {
            QImage image(2, 2, QImage::Format_RGB32);
            image.setPixel(0, 0, qRgb(0, 0, 0));
            image.setPixel(1, 1, qRgb(0, 0, 0));
            image.setPixel(1, 0, qRgb(255, 255, 255));
            image.setPixel(0, 1, qRgb(255, 255, 255));
            return image;
        }();
        QPainter painter(this);
        QBrush brush(dots);
        // Shifts the pattern by the window's position parity: at x = 5, window pixel 0 takes
        // column 1, as screen pixel 5 would.
        brush.setTransform(QTransform::fromTranslate(-(x() & 1), -(y() & 1)));
        const QRect r = rect();
        // bottom() and right() are the last row and column, so the four strips cover exactly the
        // masked ring.
        painter.fillRect(QRect(r.left(), r.top(), r.width(), 1), brush);
        painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), brush);
        painter.fillRect(QRect(r.left(), r.top(), 1, r.height()), brush);
        painter.fillRect(QRect(r.right(), r.top(), 1, r.height()), brush);
    }
};

struct Frame {
    QRect rect;
    std::unique_ptr<FrameWindow> window;
};

std::vector<Frame>& frames() {
    static std::vector<Frame> list;
    return list;
}

void clearAtExit() {
    frames().clear();
}

} // namespace

void toggleScreenFrame(const QRect& screenRect) {
    assertMainThread();
    if (screenRect.isEmpty())
        return;
    std::vector<Frame>& list = frames();
    const auto found = std::find_if(list.begin(), list.end(),
                                    [&](const Frame& f) { return f.rect == screenRect; });
    // Erasing the entry destroys its window, which takes the frame off the screen.
    if (found != list.end()) {
        list.erase(found);
        return;
    }
    static const bool cleanupAdded = [] {
        // Frames are windows: they must go before the application object does.
        qAddPostRoutine(clearAtExit);
        return true;
    }();
    (void)cleanupAdded;
    Frame frame{screenRect, std::make_unique<FrameWindow>(screenRect)};
    frame.window->show();
    list.push_back(std::move(frame));
}

std::vector<QRect> screenFrames() {
    std::vector<QRect> rects;
    for (const Frame& f : frames())
        rects.push_back(f.rect);
    return rects;
}

void clearScreenFrames() {
    assertMainThread();
    frames().clear();
}

} // namespace engine
