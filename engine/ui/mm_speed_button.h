#pragma once
// TMMSpeedButton: a flat-faced button that draws its own raised or sunken
// edge, as the lane buttons and the lane headers use. With GroupIndex 0 it
// is a push button; with another GroupIndex it stays down after a click,
// and pressing it raises the siblings (same parent) of the same group. A
// button that may be released (AllowAllUp) goes up again on a click, so a
// group of one toggles. Main thread only.

#include "engine/mm_color.h"

#include <QString>
#include <QWidget>
#include <functional>

namespace engine {

class TMMSpeedButton : public QWidget {
public:
    explicit TMMSpeedButton(QWidget* Parent = nullptr);

    /// After a click has changed Down.
    std::function<void(TMMSpeedButton* Sender)> OnClick;

    const QString& Caption() const { return m_caption; }
    void SetCaption(const QString& Value);
    /// The edge's width on each side (two rings of a pixel).
    static constexpr int EdgeWidth = 2;
    /// What shows the caption whole at the button's font: a layout that
    /// takes it keeps the caption readable at any font (a design size is
    /// the minimum size).
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    int32_t GroupIndex() const { return m_groupIndex; }
    void SetGroupIndex(int32_t Value) { m_groupIndex = Value; }
    bool AllowAllUp() const { return m_allowAllUp; }
    void SetAllowAllUp(bool Value) { m_allowAllUp = Value; }
    /// Stays down (grouped buttons only); setting it raises the group's others.
    bool Down() const { return m_down; }
    void SetDown(bool Value);
    /// The face while down.
    TColor DownColor() const { return m_downColor; }
    void SetDownColor(TColor Value);
    TColor FaceColor() const { return m_faceColor; }
    void SetFaceColor(TColor Value);
    TColor FontColor() const { return m_fontColor; }
    void SetFontColor(TColor Value);
    int32_t Tag = 0;

    /// Drawn sunken: down, or held by the mouse.
    bool Sunken() const { return m_down || m_pressed; }
    /// What a click does: toggles or presses as the group says, then OnClick.
    void Click();
    /// Forgets a press held by the mouse, so its release clicks nothing (a
    /// drag of the button started).
    void CancelPress();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void raiseGroup();

    QString m_caption;
    int32_t m_groupIndex = 0;
    bool m_allowAllUp = false;
    bool m_down = false;
    bool m_pressed = false;
    bool m_held = false;
    TColor m_downColor = clBtnFace;
    TColor m_faceColor = clBtnFace;
    TColor m_fontColor = clBtnText;
};

} // namespace engine
