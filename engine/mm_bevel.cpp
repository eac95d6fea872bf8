/*
 * Implements the bevel's colour access, copying, extent and painting. GetBevelExtent adds up the
 * same bands that PaintBevel takes from the rectangle, so a caller can reserve room before
 * painting. PaintBevel hands the bands to the canvas's Frame3D from the outside in, and each call
 * shrinks the rectangle for the next. Every setter goes through store, and Assign brackets its
 * setter calls with BeginUpdate and EndUpdate.
 */
#include "engine/mm_bevel.h"

namespace engine {

TColor TMMBevel::GetColor(int32_t Index) const {
    // Out-of-range indexes such as -1 or 6 read as clBlack.
    return Index >= 0 && Index < int32_t(m_colors.size()) ? m_colors[Index] : clBlack;
}

void TMMBevel::SetColor(int32_t Index, TColor Value) {
    // In range, store announces only a differing value; out of range nothing is stored, but
    // Changed still runs.
    if (Index >= 0 && Index < int32_t(m_colors.size()))
        store(m_colors[Index], Value);
    else
        Changed();
}

void TMMBevel::Assign(const TPersistent* Source) {
    const auto* other = dynamic_cast<const TMMBevel*>(Source);
    if (!other) {
        TMMObject::Assign(Source);
        return;
    }
    if (other == this)
        return;
    BeginUpdate();
    SetBevelInner(other->m_bevelInner);
    SetBevelOuter(other->m_bevelOuter);
    SetBevelInnerWidth(other->m_bevelInnerWidth);
    SetBevelOuterWidth(other->m_bevelOuterWidth);
    SetBorderStyle(other->m_borderStyle);
    SetBorderWidth(other->m_borderWidth);
    SetBorderSpace(other->m_borderSpace);
    for (int32_t i = 0; i < int32_t(m_colors.size()); ++i)
        SetColor(i, other->m_colors[i]);
    EndUpdate();
}

int32_t TMMBevel::GetBevelExtent() const {
    // Example: border 2, space 1, lowered outer bevel of width 1, no inner bevel and single style
    // give 2 + 1 + 1 + 1 = 5.
    int32_t extent = m_borderWidth + m_borderSpace;
    if (m_bevelOuter != TBevelCut::bvNone)
        extent += m_bevelOuterWidth;
    if (m_bevelInner != TBevelCut::bvNone)
        extent += m_bevelInnerWidth;
    if (m_borderStyle == TBorderStyle::bsSingle)
        extent += 1;
    return extent;
}

void TMMBevel::PaintBevel(TMMBevelCanvas& Canvas, TRect Rect, TRect& InnerRect,
                          bool FillBorder) const {
    // A lowered cut puts the shadow colour top-left; bvNone draws nothing and leaves Rect as it
    // is.
    const auto bevel = [&](TBevelCut cut, TColor light, TColor shadow, int32_t width) {
        if (cut == TBevelCut::bvLowered)
            Canvas.Frame3D(Rect, shadow, light, width);
        else if (cut == TBevelCut::bvRaised)
            Canvas.Frame3D(Rect, light, shadow, width);
    };
    if (m_borderStyle == TBorderStyle::bsSingle)
        Canvas.Frame3D(Rect, clWindowFrame, clWindowFrame, 1);
    bevel(m_bevelOuter, OuterLightColor(), OuterShadowColor(), m_bevelOuterWidth);
    if (FillBorder)
        Canvas.Frame3D(Rect, BorderColor(), BorderColor(), m_borderWidth);
    else
        InflateRect(Rect, -m_borderWidth, -m_borderWidth);
    bevel(m_bevelInner, InnerLightColor(), InnerShadowColor(), m_bevelInnerWidth);
    if (m_borderSpace != 0)
        Canvas.Frame3D(Rect, BorderSpaceColor(), BorderSpaceColor(), m_borderSpace);
    InnerRect = Rect;
}

} // namespace engine
