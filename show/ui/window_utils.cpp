#include "show/ui/window_utils.h"

#include "engine/ui/mm_screen.h"
#include "platform/registry.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <optional>

namespace show {

QSize screenSize() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().size() : QSize(1024, 768);
}

TDesktopAreas DesktopAreas() {
    TDesktopAreas areas;
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (primary)
        areas.push_back(toTRect(primary->availableGeometry()));
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen != primary && !screen->availableGeometry().isEmpty())
            areas.push_back(toTRect(screen->availableGeometry()));
    return areas;
}

QRect WorkAreaFor(const QRect& Frame) {
    return toQRect(AreaFor(DesktopAreas(), toTRect(Frame)));
}

TRect FitRectToScreen(const TRect& rect) {
    const QSize size = screenSize();
    return FitRectToScreen(rect, size.width(), size.height());
}

TRect LoadRectFromIni(std::string_view section, platform::IniFile& ini) {
    const QSize size = screenSize();
    return LoadRectFromIni(section, ini, size.width(), size.height());
}

TRect LoadRectFromRegistry(std::string_view key) {
    const QSize size = screenSize();
    return LoadRectFromRegistry(key, size.width(), size.height());
}

// ---- Placements -------------------------------------------------------------------

namespace {

// Position and size as the window reports them: for a top-level window the
// position of its frame and the size of its client area, so that a restore
// by move() and resize() gives back exactly what was saved.
void savePlacement(OptionStore& store, std::string_view section, const QWidget* control) {
    store.writeInteger(section, "Valid", 1);
    store.writeInteger(section, "Left", control->x());
    store.writeInteger(section, "Top", control->y());
    store.writeInteger(section, "Width", control->width());
    store.writeInteger(section, "Height", control->height());
    store.writeBool(section, "Visible", control->isVisible());
}

// Stored bounds may come from a settings file written elsewhere. Qt keeps
// sizes within the widget's limits, but a position near the ends of the
// 32-bit range overflows its rectangle arithmetic, so both are held to the
// largest extent a window can have.
void applyBounds(QWidget* window, int32_t left, int32_t top, int32_t width, int32_t height) {
    auto position = [](int32_t v) { return std::clamp(v, -QWIDGETSIZE_MAX, QWIDGETSIZE_MAX); };
    auto extent = [](int32_t v) { return std::clamp(v, 0, QWIDGETSIZE_MAX); };
    MoveFrame(*window, position(left), position(top));
    window->resize(extent(width), extent(height));
}

// Just framed, the window may still be where Qt put it while Qt learns
// where the window manager put its frame, and Qt's own conversion of a
// frame's place then misses: the inside is placed, inside the frame the
// window manager states.
void moveFramed(QWidget& window, QPoint place) {
    QWindow* const handle = window.windowHandle();
    if (!handle) {
        window.move(place);
        return;
    }
    const QMargins frame = handle->frameMargins();
    handle->setPosition(place + QPoint(frame.left(), frame.top()));
}

/// Watches a window's native window for its first event with a frame, then
/// runs its work; or, for MoveFrame's second move, moves the frame to its
/// place and sees it get there.
class TFramedWatch : public QObject {
public:
    TFramedWatch(QWidget& Window, const char* Key, std::function<void()> Done)
        : QObject(&Window), m_window(Window), m_done(std::move(Done)) {
        setObjectName(QString::fromLatin1(Key));
        Window.windowHandle()->installEventFilter(this);
    }
    TFramedWatch(QWidget& Window, const char* Key, QPoint Place)
        : TFramedWatch(Window, Key, std::function<void()>{}) {
        m_place = Place;
    }

    bool eventFilter(QObject* Watched, QEvent* Event) override {
        // The frame's size may come a moment after the first exposure (the
        // window manager states it in a property): every event of the
        // window looks again. After the event is handled: the window runs
        // no placing of its own inside its event. Queued to the watch, so
        // that a newer placing that deletes the watch before it runs drops
        // it: a stale place must not win over a newer one.
        if (!m_queued && Framed(m_window)) {
            m_queued = true;
            QMetaObject::invokeMethod(this, [this] { run(); }, Qt::QueuedConnection);
        } else if (m_moved && Event->type() == QEvent::Move) {
            // Looked at once the widget has taken the move: the window
            // manager may have answered a configure from before the move
            // (or Qt took the move for one to where it believed the window
            // already was), and the frame is told its place again.
            QMetaObject::invokeMethod(this, [this] { correct(); }, Qt::QueuedConnection);
        }
        return QObject::eventFilter(Watched, Event);
    }

    /// Where MoveFrame's second move puts the frame; none for other work.
    std::optional<QPoint> Place() const { return m_place; }

private:
    static constexpr int MaxCorrections = 3;
    static constexpr int SettleMs = 5000;

    void correct() {
        if (m_corrections >= MaxCorrections || FrameRect(m_window).topLeft() == *m_place)
            return;
        ++m_corrections;
        moveFramed(m_window, *m_place);
    }

    void run() {
        if (m_place) {
            // Kept a while (a newer place still drops it) to see the frame
            // arrive.
            m_moved = true;
            moveFramed(m_window, *m_place);
            QTimer::singleShot(SettleMs, this, [this] { deleteLater(); });
            return;
        }
        // Out of reach of a cancel from inside done; deleted once the call
        // has returned.
        setObjectName(QString());
        deleteLater();
        const std::function<void()> Done = std::move(m_done);
        Done();
    }

    QWidget& m_window;
    std::function<void()> m_done;
    std::optional<QPoint> m_place;
    bool m_queued = false;
    bool m_moved = false;
    int m_corrections = 0;
};

TFramedWatch* watchOf(const QWidget& window, const char* key) {
    return window.findChild<TFramedWatch*>(QString::fromLatin1(key), Qt::FindDirectChildrenOnly);
}

void dropWhenFramed(QWidget& window, const char* key) {
    delete watchOf(window, key);
}

template <typename TWork> void watchFramed(QWidget& window, const char* key, TWork work) {
    if (!window.isWindow())
        return;
    (void)window.winId(); // the native window the watch listens to
    dropWhenFramed(window, key);
    new TFramedWatch(window, key, std::move(work));
}

} // namespace

bool Framed(const QWidget& window) {
    // The native window asks the server when the window manager reparented
    // it; the widget's own frame geometry follows only at its next move.
    const QWindow* const handle = window.windowHandle();
    return handle && !handle->frameMargins().isNull();
}

QRect FrameRect(const QWidget& window) {
    const QWindow* const handle = window.isWindow() ? window.windowHandle() : nullptr;
    return handle ? window.geometry().marginsAdded(handle->frameMargins()) : window.frameGeometry();
}

QRect PlannedFrameRect(const QWidget& window) {
    const QRect frame = FrameRect(window);
    const TFramedWatch* const watch = watchOf(window, PlaceWhenFramed);
    const std::optional<QPoint> place = watch ? watch->Place() : std::nullopt;
    return place ? frame.translated(*place - frame.topLeft()) : frame;
}

void WhenFramed(QWidget& window, const char* key, std::function<void()> done) {
    watchFramed(window, key, std::move(done));
}

void MoveFrame(QWidget& window, int32_t left, int32_t top) {
    window.move(left, top);
    if (!window.isWindow())
        return;
    // A window not made yet takes the place as its frame's when it is; one
    // made without a known frame took it as its inside's.
    if (window.testAttribute(Qt::WA_WState_Created) && !Framed(window))
        watchFramed(window, PlaceWhenFramed, QPoint(left, top));
    else
        dropWhenFramed(window, PlaceWhenFramed); // this place is newer than a waiting one
}

void PlaceFrame(QWidget& window, int32_t left, int32_t top, QSize inside) {
    if (!window.isWindow() || !Framed(window)) {
        MoveFrame(window, left, top);
        window.resize(inside);
        return;
    }
    const QMargins frame = window.windowHandle()->frameMargins();
    window.setGeometry(QRect(QPoint(left + frame.left(), top + frame.top()), inside));
    dropWhenFramed(window, PlaceWhenFramed); // this place is newer than a waiting one
}

void SavePlacementToIni(std::string_view section, const QWidget* control, platform::IniFile& ini) {
    IniOptionStore store(ini);
    savePlacement(store, section, control);
}

void SavePlacementToRegistry(const QWidget* control, std::string_view key) {
    RegistryOptionStore store;
    platform::Registry::Batch batch;
    savePlacement(store, key, control);
}

void LoadPlacementFromRegistry(QWidget* window, std::string_view key) {
    RegistryOptionStore store;
    if (!store.readBool(key, "Valid", false))
        return;
    window->setVisible(store.readBool(key, "Visible", window->isVisible()));
    applyBounds(window, store.readInteger(key, "Left", 0), store.readInteger(key, "Top", 0),
                store.readInteger(key, "Width", 100), store.readInteger(key, "Height", 100));
}

void LoadPlacementFromIni(std::string_view section, QWidget* window, platform::IniFile& ini) {
    IniOptionStore store(ini);
    if (!store.readBool(section, "Valid", false))
        return;
    const bool visible = store.readBool(section, "Visible", true);
    if (!visible)
        window->hide();
    const int32_t width = store.readInteger(section, "Width", window->width());
    const int32_t height = store.readInteger(section, "Height", window->height());
    const int32_t top = store.readInteger(section, "Top", window->y());
    const int32_t left = store.readInteger(section, "Left", window->x());
    applyBounds(window, left, top, width, height);
    if (visible)
        window->show();
}

// ---- Drag frame ----------------------------------------------------------------------

void DrawDragFrame(const QWidget* control, const TRect& rect) {
    // Coordinates beyond what a window can span would overflow on the way
    // to the screen; such a frame could not be seen anyway.
    for (int32_t v : {rect.Left, rect.Top, rect.Right, rect.Bottom})
        if (v < -QWIDGETSIZE_MAX || v > QWIDGETSIZE_MAX)
            return;
    engine::DrawScreenFocusRect(const_cast<QWidget*>(control), rect);
}

// ---- Bitmap headers --------------------------------------------------------------------

int32_t InitBitmapInfoHeader(const QImage& bitmap, int32_t colourRequest, TBitmapInfoHeader& header) {
    return FillBitmapInfoHeader(bitmap.width(), bitmap.height(), bitmap.depth(), colourRequest, header);
}

int32_t InitBitmapInfoHeader(const QPixmap& bitmap, int32_t colourRequest, TBitmapInfoHeader& header) {
    return FillBitmapInfoHeader(bitmap.width(), bitmap.height(), bitmap.depth(), colourRequest, header);
}

// ---- Drawing ---------------------------------------------------------------------------------

namespace {

/// Draws text with its top-left corner at (x, y), as the text cell's top.
void textOut(QPainter& canvas, int32_t x, int32_t y, const QString& text) {
    canvas.drawText(QPoint(x, y + canvas.fontMetrics().ascent()), text);
}

} // namespace

void DrawTextCentered(QPainter& canvas, const TRect& rect, const QString& text) {
    const QFontMetrics metrics = canvas.fontMetrics();
    const int32_t dx = std::max(0, (rect.Width() - metrics.horizontalAdvance(text)) / 2);
    const int32_t dy = std::max(0, (rect.Height() - metrics.height()) / 2);
    textOut(canvas, rect.Left + dx, rect.Top + dy, text);
}

void DrawTextVCentered(QPainter& canvas, const TRect& rect, int32_t xOffset, const QString& text) {
    textOut(canvas, rect.Left + xOffset, rect.Top + (rect.Height() - canvas.fontMetrics().height()) / 2, text);
}

void DrawFrameRect(QPainter& canvas, const TRect& rect, int32_t width, int32_t height) {
    if (width <= 0 || height <= 0)
        return;
    const int32_t x0 = rect.Left, y0 = rect.Top;
    const int32_t x1 = x0 + width - 1, y1 = y0 + height - 1;
    canvas.drawLine(x0, y0, x1, y0);
    canvas.drawLine(x1, y0, x1, y1);
    canvas.drawLine(x1, y1, x0, y1);
    canvas.drawLine(x0, y1, x0, y0);
}

int32_t FrameHeight() { return 2 * engine::SizingFrameHeight(); }

} // namespace show
