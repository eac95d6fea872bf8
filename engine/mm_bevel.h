#pragma once
// TMMBevel: the frame that every panel and control of the engine draws
// around its content: an optional one-pixel window-frame line, an outer
// bevel, a border band, an inner bevel and a space band, from the outside in.
// The bevel only describes and sequences the frame; the pixels are drawn by a
// TMMBevelCanvas, which the window library implements on Qt.

#include "engine/mm_color.h"
#include "engine/mm_object.h"
#include "engine/mm_rect.h"

#include <array>
#include <cstdint>

namespace engine {

enum class TBevelCut : uint8_t { bvNone = 0, bvLowered = 1, bvRaised = 2 };
enum class TBorderStyle : uint8_t { bsNone = 0, bsSingle = 1 };

/// Where a bevel draws: one operation, the three-dimensional frame.
class TMMBevelCanvas {
public:
    virtual ~TMMBevelCanvas() = default;
    /// Draws a frame of Width rings inside Rect: the top and left edges in
    /// TopColor, the bottom and right edges in BottomColor; then shrinks Rect
    /// by Width on every side.
    virtual void Frame3D(TRect& Rect, TColor TopColor, TColor BottomColor, int32_t Width) = 0;
};

class TMMBevel : public TMMObject {
public:
    /// Indexes of the colour properties (SetColor/GetColor).
    enum ColorIndex : int32_t {
        ciBorderColor = 0,
        ciBorderSpaceColor = 1,
        ciInnerLightColor = 2,
        ciInnerShadowColor = 3,
        ciOuterLightColor = 4,
        ciOuterShadowColor = 5,
    };

    TMMBevel() = default;

    void Assign(const TPersistent* Source) override;

    /// Width of everything the bevel draws on one side, in pixels.
    int32_t GetBevelExtent() const;

    /// Draws the bevel inside Rect; InnerRect receives what is left. Without
    /// FillBorder the border band is skipped (left as it is) but still taken
    /// from the rectangle.
    virtual void PaintBevel(TMMBevelCanvas& Canvas, TRect Rect, TRect& InnerRect,
                            bool FillBorder) const;

    TBevelCut BevelInner() const { return m_bevelInner; }
    TBevelCut BevelOuter() const { return m_bevelOuter; }
    int32_t BevelInnerWidth() const { return m_bevelInnerWidth; }
    int32_t BevelOuterWidth() const { return m_bevelOuterWidth; }
    TBorderStyle BorderStyle() const { return m_borderStyle; }
    int32_t BorderWidth() const { return m_borderWidth; }
    int32_t BorderSpace() const { return m_borderSpace; }
    /// The colour with the given index; clBlack for an index outside 0..5.
    TColor GetColor(int32_t Index) const;
    TColor BorderColor() const { return m_colors[ciBorderColor]; }
    TColor BorderSpaceColor() const { return m_colors[ciBorderSpaceColor]; }
    TColor InnerLightColor() const { return m_colors[ciInnerLightColor]; }
    TColor InnerShadowColor() const { return m_colors[ciInnerShadowColor]; }
    TColor OuterLightColor() const { return m_colors[ciOuterLightColor]; }
    TColor OuterShadowColor() const { return m_colors[ciOuterShadowColor]; }

    // Each setter announces a change only when the value differs.
    void SetBevelInner(TBevelCut Value) { store(m_bevelInner, Value); }
    void SetBevelOuter(TBevelCut Value) { store(m_bevelOuter, Value); }
    void SetBevelInnerWidth(int32_t Value) { store(m_bevelInnerWidth, Value); }
    void SetBevelOuterWidth(int32_t Value) { store(m_bevelOuterWidth, Value); }
    void SetBorderStyle(TBorderStyle Value) { store(m_borderStyle, Value); }
    void SetBorderWidth(int32_t Value) { store(m_borderWidth, Value); }
    void SetBorderSpace(int32_t Value) { store(m_borderSpace, Value); }
    /// Index outside 0..5 stores nothing but still announces a change.
    void SetColor(int32_t Index, TColor Value);
    void SetBorderColor(TColor Value) { SetColor(ciBorderColor, Value); }
    void SetBorderSpaceColor(TColor Value) { SetColor(ciBorderSpaceColor, Value); }
    void SetInnerLightColor(TColor Value) { SetColor(ciInnerLightColor, Value); }
    void SetInnerShadowColor(TColor Value) { SetColor(ciInnerShadowColor, Value); }
    void SetOuterLightColor(TColor Value) { SetColor(ciOuterLightColor, Value); }
    void SetOuterShadowColor(TColor Value) { SetColor(ciOuterShadowColor, Value); }

private:
    template <class T> void store(T& field, T value) {
        if (field != value) {
            field = value;
            Changed();
        }
    }

    TBevelCut m_bevelInner = TBevelCut::bvNone;
    TBevelCut m_bevelOuter = TBevelCut::bvLowered;
    int32_t m_bevelInnerWidth = 1;
    int32_t m_bevelOuterWidth = 1;
    TBorderStyle m_borderStyle = TBorderStyle::bsNone;
    int32_t m_borderWidth = 0;
    int32_t m_borderSpace = 0;
    std::array<TColor, 6> m_colors = {clBtnFace,   clBlack,        clBtnHighlight,
                                      clBtnShadow, clBtnHighlight, clBtnShadow};
};

} // namespace engine
