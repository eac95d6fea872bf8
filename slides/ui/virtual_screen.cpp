#include "slides/ui/virtual_screen.h"

#include "show/settings.h"
#include "show/ui/key_codes.h"
#include "show/ui/window_utils.h"

#include "engine/ui/mm_screen.h"

#include "platform/main_thread.h"

#include <QAction>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>

#include <algorithm>

namespace slides {

TVirtualScreen* VirtualScreen = nullptr;

// ---- VPanel ---------------------------------------------------------------------

TVirtualScreenPanel::TVirtualScreenPanel(TPictureMixer& Mixer, QWidget* Parent)
    : QFrame(Parent), m_mixer(Mixer) {
    setObjectName("VPanel");
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
    setAutoFillBackground(false);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TVirtualScreenPanel::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRect inside = contentsRect();
    const QImage& bitmap = m_mixer.ScreenBitmap();
    if (bitmap.isNull()) {
        painter.fillRect(inside, Qt::black);
    } else {
        // Converted once per render rather than on every stretch.
        if (m_shownRender != m_mixer.Renders() || m_shown.size() != bitmap.size()) {
            m_shown = bitmap.convertToFormat(QImage::Format_RGB32);
            m_shownRender = m_mixer.Renders();
        }
        // At the picture area's own proportions, whatever the window's:
        // the window system or the desktop may give it another shape.
        const engine::TRect shown =
            PictureRect(inside.width(), inside.height(), m_shown.width(), m_shown.height());
        const QRect target(inside.left() + shown.Left, inside.top() + shown.Top, shown.Width(),
                           shown.Height());
        if (target != inside)
            painter.fillRect(inside, Qt::black);
        painter.drawImage(target, m_shown);
    }
    painter.end();
    QFrame::paintEvent(event); // the bevel
}

// ---- The window -----------------------------------------------------------------

TVirtualScreen::TVirtualScreen(TVirtualScreenHost& Host, QWidget* Parent)
    : QWidget(Parent, Qt::Tool), m_model(Host) {
    setObjectName("VirtualScreen");
    setAttribute(Qt::WA_DeleteOnClose);
    if (show::Settings.ScreenOnTop)
        setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowTitle(QString::fromStdString(TVirtualScreenModel::Caption()));

    m_panel = new TVirtualScreenPanel(m_model.Mixer(), this);
    m_popup = new QMenu(this);
    m_popup->setObjectName("VScreenPopup");
    m_screenDesigner =
        m_popup->addAction(QString::fromStdString(TVirtualScreenModel::ScreenDesignerCaption()));
    m_screenDesigner->setObjectName("ScreenDesigner");
    connect(m_screenDesigner, &QAction::triggered, this,
            [this] { m_model.Host().ScreenDesignerClick(); });
    m_panel->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_panel, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { m_popup->popup(m_panel->mapToGlobal(at)); });
    setFocusPolicy(Qt::StrongFocus);

    m_timer.SetEnabled(false); // until shown
    m_timer.SetCallBackMode(engine::cmThread);
    m_timer.SetInterval(100);
    m_timer.SetOnTimer([this](engine::TObject*) { TimerTick(); });

    m_limitsLater.setSingleShot(true);
    m_limitsLater.setInterval(LimitsDelayMs);
    connect(&m_limitsLater, &QTimer::timeout, this, [this] { applySizeLimits(); });

    const engine::TPoint remembered = Host.VirtualScreenPlace();
    const TScreenMetrics metrics = SystemMetrics(QRect(remembered.X, remembered.Y, 1, 1));
    const engine::TRect outer = m_model.CreationGeometry(metrics);
    applySizeLimits();
    placeOuter(outer, metrics);
    m_loading = false;
}

TVirtualScreen::~TVirtualScreen() {
    m_timer.SetOnTimer(nullptr);
    m_timer.SetEnabled(false);
    if (VirtualScreen == this)
        VirtualScreen = nullptr;
}

TScreenMetrics TVirtualScreen::SystemMetrics(const QRect& Near) {
    const show::TDesktopAreas areas = show::DesktopAreas();
    const QRect desktop = !Near.isNull()  ? show::WorkAreaFor(Near)
                          : areas.empty() ? QRect(0, 0, 1024, 768)
                                          : show::toQRect(areas.front());
    TScreenMetrics metrics{2 * engine::SizingFrameHeight(), engine::CaptionFrameHeight(),
                           desktop.width(), desktop.height()};
    metrics.DesktopLeft = desktop.left();
    metrics.DesktopTop = desktop.top();
    return metrics;
}

engine::TRect TVirtualScreen::outerRect(const TScreenMetrics& metrics) const {
    // Qt places a window by its frame and sizes it by its inside.
    return {x(), y(), x() + width() + metrics.F, y() + height() + metrics.C};
}

engine::TRect TVirtualScreen::placeOuter(const engine::TRect& wanted,
                                         const TScreenMetrics& metrics) {
    const TScreenSizeLimits limits = m_model.SizeLimits(metrics);
    const engine::TRect outer = HoldOnDesktop(wanted, limits, metrics);
    const auto [smallest, largest] = insideLimits(limits, metrics);
    const QSize inside = QSize(outer.Width() - metrics.F, outer.Height() - metrics.C)
                             .expandedTo(smallest)
                             .boundedTo(largest);
    m_adjusting = true;
    // The rules place the frame.
    show::PlaceFrame(*this, outer.Left, outer.Top, inside);
    m_adjusting = false;
    asked();
    m_lastOuter = outerRect(metrics); // as the size limits let it be
    m_panel->setGeometry(rect());
    return outer;
}

void TVirtualScreen::asked() {
    constexpr size_t Kept = 16; // more than a burst of placings answered late
    const QRect now = placeAndSize();
    if (!m_asked.empty() && m_asked.back() == now)
        return;
    if (m_asked.size() >= Kept)
        m_asked.erase(m_asked.begin());
    m_asked.push_back(now);
}

bool TVirtualScreen::placedByRules() const {
    if (m_adjusting || m_loading)
        return true;
    // A second move of our placing is still to come (the window manager
    // framed the window where its inside was to stand), or the window
    // system answers one of our placings, maybe one a newer placing
    // overtook.
    if (show::PlannedFrameRect(*this).topLeft() != show::FrameRect(*this).topLeft())
        return true;
    return std::find(m_asked.begin(), m_asked.end(), placeAndSize()) != m_asked.end();
}

void TVirtualScreen::placedByUser() {
    m_asked.assign(1, placeAndSize());
}

std::pair<QSize, QSize> TVirtualScreen::insideLimits(const TScreenSizeLimits& limits,
                                                     const TScreenMetrics& metrics) {
    return {QSize(std::max(limits.MinTrack.X - metrics.F, 1),
                  std::max(limits.MinTrack.Y - metrics.C, 1)),
            QSize(std::max(limits.MaxTrack.X - metrics.F, 1),
                  std::max(limits.MaxTrack.Y - metrics.C, 1))};
}

void TVirtualScreen::applySizeLimits() {
    const TScreenMetrics metrics = SystemMetrics(show::FrameRect(*this));
    const auto [smallest, largest] = insideLimits(m_model.SizeLimits(metrics), metrics);
    // New limits resize the window at once: that is no drag of the user's,
    // whose sides would follow the picture area from the old place.
    m_adjusting = true;
    setMinimumSize(smallest);
    setMaximumSize(largest);
    m_adjusting = false;
}

void TVirtualScreen::SetScreenGeometry(int32_t Left, int32_t Top, int32_t Width, int32_t Height,
                                       double Scale) {
    // The monitor the window is to stand on sets its room.
    const QRect frame = show::FrameRect(*this);
    const TScreenMetrics metrics = SystemMetrics(
        QRect(Left == -1 ? frame.left() : Left, Top == -1 ? frame.top() : Top, frame.width(), frame.height()));
    const engine::TRect outer = m_model.SetScreenGeometry(Left, Top, Width, Height, Scale, metrics);
    // The picture area may have changed with the options, and its limits
    // with it. Set at once, they would resize the window where it stands,
    // to a size that may not fit there; and the window manager reads them
    // when it gets to them, maybe only after our placing, and holds the
    // window's old size to them first: a place and size we never asked
    // for, and no move of the user's. Loosened, the window goes to its new
    // place and size in one step; the limits follow once the window
    // manager has had its time.
    if (insideLimits(m_model.SizeLimits(metrics), metrics) !=
        std::pair(minimumSize(), maximumSize())) {
        m_adjusting = true;
        setMinimumSize(1, 1);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        m_adjusting = false;
        m_limitsLater.start();
    }
    placeOuter(outer, metrics);
    m_panel->update();
}

void TVirtualScreen::TimerTick() {
    m_model.Tick();
    m_panel->update();
}

void TVirtualScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_timer.SetEnabled(true);
}

void TVirtualScreen::closeEvent(QCloseEvent* event) {
    m_timer.SetEnabled(false);
    if (VirtualScreen == this)
        VirtualScreen = nullptr;
    m_model.Host().VirtualScreenClosed();
    QWidget::closeEvent(event);
}

void TVirtualScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const TScreenMetrics metrics = SystemMetrics(show::FrameRect(*this));
    const engine::TRect now = outerRect(metrics);
    if (m_adjusting)
        asked();
    if (placedByRules()) {
        m_lastOuter = now;
        m_panel->setGeometry(rect());
        m_panel->update();
        return;
    }
    // The user's drag: the sides that moved follow the picture area's
    // proportions, and the place and scale it leaves are the user's.
    engine::TRect dragged = now;
    const auto edge = DraggedEdge(m_lastOuter, now);
    const engine::TRect kept =
        edge ? KeepAspect(now, *edge, show::Settings.clampedRealSizeX(),
                          show::Settings.clampedRealSizeY(), metrics.F, metrics.C)
             : now;
    placedByUser();
    if (kept != now) {
        dragged = placeOuter(kept, metrics);
    } else {
        m_lastOuter = now;
        m_panel->setGeometry(rect());
    }
    m_model.Host().VirtualScreenMoved({dragged.Left, dragged.Top});
    // The panel's whole width, as the scale was given for: opening the
    // window at a scale then keeps that scale.
    m_model.Resized(dragged.Width() - metrics.F);
    m_panel->update();
}

void TVirtualScreen::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    if (m_adjusting)
        asked();
    const TScreenMetrics metrics = SystemMetrics(show::FrameRect(*this));
    const engine::TRect now = outerRect(metrics);
    if (now.Width() == m_lastOuter.Width() && now.Height() == m_lastOuter.Height())
        m_lastOuter = now; // a move; a drag of a left or top side is the resize's
    // The window system framed the window where its inside was to stand
    // (the title bar above the desktop's top): the frame goes back on it,
    // unless its second move to its place is still to come.
    const QRect frame = frameGeometry();
    const bool placing = show::PlannedFrameRect(*this).topLeft() != show::FrameRect(*this).topLeft();
    if (!m_adjusting && !m_loading && !placing && frame != geometry() &&
        !show::WorkAreaFor(frame).contains(frame)) {
        placeOuter(now, metrics);
        return;
    }
    // Only where the user moved it is its place: one the rules gave for a
    // picture area that did not fit there is left again when one fits.
    if (!placedByRules()) {
        placedByUser();
        m_model.Host().VirtualScreenMoved({x(), y()});
        // Moved onto another monitor, it may be dragged to that one's size.
        m_limitsLater.start();
    }
}

void TVirtualScreen::keyPressEvent(QKeyEvent* event) {
    const uint16_t code = show::WindowsKeyCode(event->key());
    uint16_t key = code;
    if (code != 0)
        m_model.Host().HandlePlayKeys(key);
    if (code != 0 && key == 0)
        event->accept(); // consumed by the play keys
    else
        QWidget::keyPressEvent(event);
}

} // namespace slides
