#pragma once
// TMMSlider: a horizontal slider whose position is kept exactly as set
// (any value of Min..Max); its scale (engine/mm_slider_scale.h, linear or
// logarithmic) only places the thumb, and a drag picks the position of the
// pixel under the thumb's centre. The groove is drawn sunken in the groove
// colour, the thumb as a raised block with three grip lines. Main thread.

#include "engine/mm_color.h"

#include <QWidget>
#include <functional>

namespace engine {

class TMMSlider : public QWidget {
public:
    explicit TMMSlider(QWidget* Parent = nullptr);

    /// The user moved the thumb (not for SetPosition).
    std::function<void(TMMSlider* Sender)> OnChange;

    int32_t Min() const { return m_min; }
    int32_t Max() const { return m_max; }
    /// Ordered; the position is held into the new range.
    void SetRange(int32_t Min, int32_t Max);
    int32_t Position() const { return m_position; }
    /// Held to Min..Max and kept exactly.
    void SetPosition(int32_t Value);
    bool Logarithmic() const { return m_logarithmic; }
    void SetLogarithmic(bool Value);

    /// Thumb size in pixels (15 x 18).
    QSize ThumbSize() const { return m_thumbSize; }
    void SetThumbSize(QSize Value);
    TColor ThumbColor() const { return m_thumbColor; }
    void SetThumbColor(TColor Value);
    /// The background and the groove.
    TColor BevelColor() const { return m_bevelColor; }
    void SetBevelColor(TColor Value);
    TColor GrooveColor() const { return m_grooveColor; }
    void SetGrooveColor(TColor Value);
    /// Height of the groove in pixels (1).
    int32_t GrooveSize() const { return m_grooveSize; }
    void SetGrooveSize(int32_t Value);

    /// Pixels the thumb's left edge can travel.
    int32_t Travel() const;
    /// The thumb's left edge for the present position.
    int32_t ThumbLeft() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void moveTo(int32_t ThumbLeft);

    int32_t m_min = 0;
    int32_t m_max = 100;
    int32_t m_position = 0;
    bool m_logarithmic = false;
    QSize m_thumbSize{15, 18};
    TColor m_thumbColor = clBtnFace;
    TColor m_bevelColor = clBtnFace;
    TColor m_grooveColor = clBtnFace;
    int32_t m_grooveSize = 1;
    bool m_dragging = false;
    int32_t m_grab = 0; ///< pointer x minus the thumb's left at the press
};

} // namespace engine
