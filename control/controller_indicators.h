#pragma once
// The small indicators of the controller's status window: one per
// projector (letter, slide position, brightness column, snap shutters), per
// relay (letter and an on/off lamp) and per 0-10 V output (letter and
// voltage). They only show what the link hands them and can be dragged
// about on a raster inside their window. Each draws into a bitmap of its
// own size, which paintEvent copies to the screen.
//
// Main thread only, like every widget.

#include <QImage>
#include <QPoint>
#include <QWidget>
#include <cstdint>

namespace control {

/// Our drawings of the indicator bitmaps, made once and kept until exit.
/// The projector bitmap is 86 x 36: the indicator's background on the left
/// 72 x 36; right of it, rows 0..11 a lit brightness column 14 wide on a
/// base row 12, and
/// rows 20..32 the two snap-shutter marks (6 and 8 wide).
const QImage& projectorBitmap();
/// The relay lamp, 26 x 25, lit or dark.
const QImage& relayBitmap(bool on);

/// What the three indicators share: number, drag raster, bitmap and dragging.
class IndicatorPanel : public QWidget {
    Q_OBJECT
public:
    uint16_t Nr() const { return m_nr; }
    void SetNr(uint16_t nr);
    uint16_t GridX() const { return m_gridX; }
    void SetGridX(uint16_t grid) { m_gridX = grid; }
    uint16_t GridY() const { return m_gridY; }
    void SetGridY(uint16_t grid) { m_gridY = grid; }

    bool dragging() const { return m_dragging; }
    /// The bitmap as last drawn.
    const QImage& bitmap() const { return m_bitmap; }
    /// How often the bitmap was drawn (a redraw that was not needed costs
    /// time on every locator move).
    int renderCount() const { return m_renderCount; }

protected:
    enum class Frame { None, Raised };
    IndicatorPanel(QWidget* parent, QSize size, Frame restingFrame, uint16_t gridX,
                   uint16_t gridY);
    /// Sets the number and draws for the first time (from the derived
    /// constructor, once drawContent can be called).
    void start(uint16_t nr);

    /// Draws the whole bitmap again and shows it.
    void redraw();
    /// Stores the value and redraws, when it differs.
    template <class T> void changeAndRedraw(T& field, T value) {
        if (field == value)
            return;
        field = value;
        redraw();
    }
    virtual void drawContent(QPainter& painter) = 0;

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void drawFrame(QPainter& painter);

    uint16_t m_nr = 0;
    uint16_t m_gridX = 1;
    uint16_t m_gridY = 1;
    Frame m_restingFrame;
    bool m_dragging = false;
    QPoint m_grab;
    QImage m_bitmap;
    int m_renderCount = 0;
};

class TProjektor : public IndicatorPanel {
    Q_OBJECT
public:
    static constexpr int kWidth = 72;
    static constexpr int kHeight = 36;

    explicit TProjektor(QWidget* parent = nullptr, uint16_t nr = 0);

    uint16_t Pos() const { return m_pos; }
    void SetPos(uint16_t pos);
    /// Brightness 0..1000.
    uint16_t Hell() const { return m_hell; }
    /// Redraws only when the column's height changes.
    void SetHell(uint16_t hell);
    bool Snap() const { return m_snap; }
    void SetSnap(bool snap);

    /// Top row of the brightness column: 0 for a full column, 12 for an empty one.
    static int levelColumnTop(int hell);

protected:
    void drawContent(QPainter& painter) override;

private:
    uint16_t m_pos = 0;
    uint16_t m_hell = 0;
    bool m_snap = false;
};

class TRelais : public IndicatorPanel {
    Q_OBJECT
public:
    static constexpr int kWidth = 28;
    static constexpr int kHeight = 36;

    explicit TRelais(QWidget* parent = nullptr, uint16_t nr = 0);

    bool State() const { return m_state; }
    void SetState(bool state);

    /// The relays are lettered in groups of three, skipping every fourth
    /// letter: 0..11 read A, B, C, E, F, G, I, J, K, M, N, O.
    static QChar letter(int nr);

protected:
    void drawContent(QPainter& painter) override;

private:
    bool m_state = false;
};

class TDimmer : public IndicatorPanel {
    Q_OBJECT
public:
    static constexpr int kWidth = 28;
    static constexpr int kHeight = 36;

    explicit TDimmer(QWidget* parent = nullptr, uint16_t nr = 0);

    /// 0..1000 for 0.0..10.0 V.
    uint16_t Volt() const { return m_volt; }
    /// Redraws only when the shown tenth of a volt changes.
    void SetVolt(uint16_t volt);

    /// The voltage as shown: 1000 gives "10.0", 55 gives "0.5".
    static QString voltText(int volt);

protected:
    void drawContent(QPainter& painter) override;

private:
    uint16_t m_volt = 0;
};

} // namespace control
