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
#include <QWidget>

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

    /// The rules' frame allowances and desktop for this window system.
    static TScreenMetrics SystemMetrics();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    /// The window's outer rectangle (frame and caption included).
    engine::TRect outerRect(const TScreenMetrics& metrics) const;
    /// Places the window's outer rectangle as it may stand; returns that.
    engine::TRect placeOuter(const engine::TRect& outer, const TScreenMetrics& metrics);
    /// The window stands where our own placing put it (or is on its way
    /// there): no move or drag of the user's.
    bool placedByRules() const;
    void applySizeLimits();

    TVirtualScreenModel m_model;
    TVirtualScreenPanel* m_panel = nullptr;
    QMenu* m_popup = nullptr;
    QAction* m_screenDesigner = nullptr;
    bool m_loading = true;    // being built: moves are not remembered
    bool m_adjusting = false; // our own resize: no aspect rule
    engine::TRect m_lastOuter{};
    QPoint m_placedAt;          // the frame's place our last placing gave
    QSize m_placedSize;         // and the inside's size
    engine::TMMHiTimer m_timer; // last: stopped and joined before the rest goes
};

/// The open virtual screen, nullptr while it is closed.
extern TVirtualScreen* VirtualScreen;

} // namespace slides
