#pragma once
// The virtual screen window: a small tool window, on top of the others when
// ScreenOnTop is set, whose one panel shows the picture mixer's screen
// bitmap stretched over it. A 100 ms timer thread hands each tick to the
// main thread, where the model collects, mixes and the panel redraws.
// Dragging its edges keeps the picture area's proportions between one and
// three times its size; keys go on to the main window's play keys and the
// pop-up menu opens the screen designer. The window frees itself when
// closed. Main thread only.

#include "slides/virtual_screen_model.h"

#include "engine/mm_hi_timer.h"

#include <QFrame>
#include <QImage>
#include <QTimer>
#include <QRect>
#include <QWidget>

#include <utility>
#include <vector>

class QMenu;
class QAction;

namespace slides {

/// The panel VPanel: black, a one-pixel lowered bevel, the screen bitmap
/// stretched over its inside.
class TVirtualScreenPanel : public QFrame {
    Q_OBJECT
public:
    explicit TVirtualScreenPanel(TPictureMixer& Mixer, QWidget* Parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TPictureMixer& m_mixer;
    QImage m_shown; // the bitmap as drawn, converted once per render
    int64_t m_shownRender = -1;
};

class TVirtualScreen : public QWidget {
    Q_OBJECT
public:
    /// Acquires the mixer and takes the whole picture area at the host's
    /// remembered place and ScreenScale; the timer starts when shown.
    explicit TVirtualScreen(TVirtualScreenHost& Host, QWidget* Parent = nullptr);
    ~TVirtualScreen() override;

    TVirtualScreenModel& Model() { return m_model; }
    TVirtualScreenPanel* VPanel() const { return m_panel; }
    QMenu* VScreenPopup() const { return m_popup; }
    QAction* ScreenDesigner() const { return m_screenDesigner; }
    engine::TMMHiTimer& MMHiTimer1() { return m_timer; }

    /// Sizes the mixer and places the window (see TVirtualScreenModel).
    void SetScreenGeometry(int32_t Left, int32_t Top, int32_t Width, int32_t Height, double Scale);
    /// One tick of the timer: collect and mix unless an AVI export runs,
    /// then redraw.
    void TimerTick();

    /// The rules' frame allowances and desktop for this window system: the
    /// desktop is the work area of the monitor Near stands on (the
    /// primary's for an empty rectangle).
    static TScreenMetrics SystemMetrics(const QRect& Near = QRect());

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    /// How long new drag limits wait for the window manager to take the
    /// placing made for them.
    static constexpr int LimitsDelayMs = 2000;

    /// The window's outer rectangle (frame and caption included).
    engine::TRect outerRect(const TScreenMetrics& metrics) const;
    /// Places the window's outer rectangle as it may stand; returns that.
    engine::TRect placeOuter(const engine::TRect& outer, const TScreenMetrics& metrics);
    /// The window stands where one of our own placings put it (or is on
    /// its way there): no move or drag of the user's.
    bool placedByRules() const;
    /// The frame's place with the inside's size.
    QRect placeAndSize() const { return QRect(pos(), size()); }
    /// The window's place and size as one of our placings gave it.
    void asked();
    /// The user moved or sized the window: what our placings asked for
    /// before is answered.
    void placedByUser();
    /// The inside's smallest and largest drag sizes.
    static std::pair<QSize, QSize> insideLimits(const TScreenSizeLimits& limits,
                                                const TScreenMetrics& metrics);
    void applySizeLimits();

    TVirtualScreenModel m_model;
    TVirtualScreenPanel* m_panel = nullptr;
    QMenu* m_popup = nullptr;
    QAction* m_screenDesigner = nullptr;
    bool m_loading = true;    // being built: moves are not remembered
    bool m_adjusting = false; // our own resize: no aspect rule
    engine::TRect m_lastOuter{};
    /// The frame's places with the inside's sizes that our placings gave
    /// since the user last moved or sized the window, newest last: the
    /// window system's answers to them come late on a busy desktop, after
    /// newer placings, and are no move of the user's.
    std::vector<QRect> m_asked;
    /// New drag limits, set once the window manager has taken the placing
    /// made for them.
    QTimer m_limitsLater;
    engine::TMMHiTimer m_timer; // last: stopped and joined before the rest goes
};

/// The open virtual screen, nullptr while it is closed.
extern TVirtualScreen* VirtualScreen;

} // namespace slides
