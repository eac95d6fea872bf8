#pragma once
// The visual roots of the engine's controls and of the program's own panels,
// on Qt Widgets. Each owns a TMMBevel that frames its content:
// TMMCustomControl and TMMGraphicControl paint the bevel and fill the inside
// with their colour; TMMCustomPanel adds paint and background hooks, a
// caption and docking of its children inside the bevel (TMMAlignLayout).
// The time-line panels, lane headers, marker panels and the envelope panel
// derive from TMMCustomPanel (through TMMPanel). Main thread.

#include "engine/mm_bevel.h"
#include "engine/mm_color.h"
#include "engine/ui/mm_align_layout.h"

#include <QPoint>
#include <QRect>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

class QPainter;

namespace engine {

/// Draws bevel frames with a QPainter.
class TMMQtBevelCanvas : public TMMBevelCanvas {
public:
    explicit TMMQtBevelCanvas(QPainter& painter) : m_painter(painter) {}
    void Frame3D(TRect& Rect, TColor TopColor, TColor BottomColor, int32_t Width) override;

private:
    QPainter& m_painter;
};

QRect toQRect(const TRect& r);
TRect toTRect(const QRect& r);

/// What the three roots share: the bevel, the colour, the design state.
class TMMBevelWidget : public QWidget {
public:
    explicit TMMBevelWidget(QWidget* Parent = nullptr);
    ~TMMBevelWidget() override;

    TMMBevel& Bevel() { return *m_bevel; }
    const TMMBevel& Bevel() const { return *m_bevel; }
    /// Copies Bevel's properties (one change).
    void SetBevel(const TMMBevel& Bevel) { m_bevel->Assign(&Bevel); }

    TColor Color() const { return m_color; }
    void SetColor(TColor Value) { setLook(m_color, Value); }

    /// Pixels the bevel takes on each side.
    int GetBevelExtent() const { return m_bevel->GetBevelExtent(); }
    /// The client rectangle less the bevel on every side.
    QRect GetInnerRect() const;

    bool Designing() const { return m_designing; }
    /// Sets the design state here and in every bevelled child, then repaints.
    virtual void SetDesigning(bool Value);

protected:
    /// Something that changes the look: repaints.
    virtual void Changed();
    /// Runs when a bevel property changed; the default calls Changed.
    virtual void BevelChanged();
    /// Stores a look property and repaints when the value differs.
    template <class T> void setLook(T& field, const T& value) {
        if (field != value) {
            field = value;
            Changed();
        }
    }
    /// Paints the bevel around the client rectangle and returns the inside.
    QRect paintBevel(QPainter& Painter, bool FillBorder) const;

private:
    std::unique_ptr<TMMBevel> m_bevel;
    TColor m_color = clBtnFace;
    bool m_designing = false;
};

/// A windowed, opaque control: bevel with border fill, inside in Color.
class TMMCustomControl : public TMMBevelWidget {
public:
    explicit TMMCustomControl(QWidget* Parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

/// A lightweight opaque control: as TMMCustomControl, but NoFill leaves the
/// inside to the descendant's own drawing.
class TMMGraphicControl : public TMMBevelWidget {
public:
    explicit TMMGraphicControl(QWidget* Parent = nullptr);

    bool NoFill() const { return m_noFill; }
    void SetNoFill(bool Value) { setLook(m_noFill, Value); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_noFill = false;
};

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };

class TMMCustomPanel : public TMMBevelWidget {
public:
    /// Draws the whole panel instead of the standard painting.
    using TPaintHook = std::function<void(TMMCustomPanel* Sender, QPainter& Painter)>;
    /// Fills the inside of the bevel instead of the solid colour.
    using TBackgroundHook =
        std::function<void(TMMCustomPanel* Sender, QPainter& Painter, const QRect& InnerRect)>;

    explicit TMMCustomPanel(QWidget* Parent = nullptr);
    ~TMMCustomPanel() override;

    TPaintHook OnPaint;
    TBackgroundHook OnPaintBackground;

    /// Docking of the children, inside the bevel.
    TMMAlignLayout& AlignLayout() { return *m_layout; }

    /// Whether the bevel paints its border band (true at creation).
    bool FillBorder() const { return m_fillBorder; }
    void SetFillBorder(bool Value) { setLook(m_fillBorder, Value); }

    /// UTF-8.
    const std::string& Caption() const { return m_caption; }
    void SetCaption(const std::string& Value) { setLook(m_caption, Value); }
    TAlignment Alignment() const { return m_alignment; }
    void SetAlignment(TAlignment Value) { setLook(m_alignment, Value); }
    TColor FontColor() const { return m_fontColor; }
    void SetFontColor(TColor Value) { setLook(m_fontColor, Value); }

    /// Both corners of Rect (client coordinates) in screen coordinates.
    QRect ClientRectToScreen(const QRect& Rect) const;
    /// A point of Control's client area in this panel's client coordinates.
    QPoint MapPointFrom(const QWidget* Control, const QPoint& Point) const;

protected:
    /// Realigns the children inside the new extent, then Changed.
    void BevelChanged() override;
    void paintEvent(QPaintEvent* event) override;
    /// The standard painting: bevel, background, caption.
    virtual void Paint(QPainter& Painter);

private:
    TMMAlignLayout* m_layout;
    bool m_fillBorder = true;
    std::string m_caption;
    TAlignment m_alignment = TAlignment::taCenter;
    TColor m_fontColor = clWindowText;
};

/// The panel with its standard properties; the base of the time-line panels
/// and lane headers.
class TMMPanel : public TMMCustomPanel {
public:
    using TMMCustomPanel::TMMCustomPanel;
};

} // namespace engine
