/*
 * Keeps a scroll bar's range, slider window and locator, maps values to pixels and turns mouse
 * input into slider changes. Each setter stores only a changed value and asks the view to repaint.
 * Every slider change passes through storeSlider, which orders the ends, widens an empty window
 * and holds both ends in the range. A press records the grabbed zone and grab offset, and moves
 * drag by them. The left release clears the zone and fires OnTrackEnd.
 */
#include "arranger/scroll_panel_model.h"

#include "arranger/time_mapping.h"
#include "show/show_utils.h"

#include <algorithm>
#include <limits>

namespace arranger {

namespace {
// Bounds may come in either order; taking min and max first keeps std::clamp's lower bound at or
// below its upper one, so clampBetween(-5, 100, 0) gives 0. Callers pass 64-bit sums, which can't
// overflow before the saturation to int32.
int32_t clampBetween(int64_t value, int64_t bound1, int64_t bound2) {
    return SaturateInt32(std::clamp(value, std::min(bound1, bound2), std::max(bound1, bound2)));
}
} // namespace

void TScrollPanelModel::SetSize(int32_t Size) {
    if (Size == m_size)
        return;
    m_size = Size;
    invalidate();
}

void TScrollPanelModel::SetBorder(int32_t Value) {
    if (Value == m_border)
        return;
    m_border = Value;
    invalidate();
}

void TScrollPanelModel::SetKind(TScrollPanelKind Value) {
    if (Value == m_kind)
        return;
    m_kind = Value;
    invalidate();
}

void TScrollPanelModel::SetRange(int32_t Min, int32_t Max) {
    if (Max < Min)
        std::swap(Min, Max);
    if (Min == m_rangeMin && Max == m_rangeMax)
        return;
    m_rangeMin = Min;
    m_rangeMax = Max;
    invalidate();
}

void TScrollPanelModel::SetSliderRange(int32_t Min, int32_t Max) {
    if (Min == m_sliderMin && Max == m_sliderMax)
        return;
    storeSlider(Min, Max);
    trackEnd();
}

void TScrollPanelModel::storeSlider(int32_t Min, int32_t Max) {
    if (Max < Min)
        std::swap(Min, Max);
    int64_t lo = Min;
    int64_t hi = Max;
    // An empty window grows by one, in 64 bits, so the slider keeps a width: (500, 500) becomes
    // (500, 501), and with RangeMax 120000, (120000, 120000) becomes (119999, 120000).
    if (lo == hi) {
        if (hi == m_rangeMax)
            --lo;
        else
            ++hi;
    }
    if (lo == m_sliderMin && hi == m_sliderMax)
        return;
    m_sliderMin = clampBetween(lo, m_rangeMin, m_rangeMax);
    m_sliderMax = clampBetween(hi, m_rangeMin, m_rangeMax);
    invalidate();
}

void TScrollPanelModel::SetSliderColor(TColor Value) {
    if (Value == m_sliderColor)
        return;
    m_sliderColor = Value;
    invalidate();
}

void TScrollPanelModel::SetLocatorColor(TColor Value) {
    if (Value == m_locatorColor)
        return;
    m_locatorColor = Value;
    invalidate();
}

void TScrollPanelModel::SetShowTime(bool Value) {
    if (Value == m_showTime)
        return;
    m_showTime = Value;
    invalidate();
}

void TScrollPanelModel::SetSecMode(bool Value) {
    if (Value == m_secMode)
        return;
    m_secMode = Value;
    invalidate();
}

void TScrollPanelModel::SetMilliSec(bool Value) {
    if (Value == m_milliSec)
        return;
    m_milliSec = Value;
    invalidate();
}

// Only LocatorMoved is sent, not a repaint, and only when the drawn pixel changes. A move within
// one pixel, or between two positions outside the range (both -1), is stored silently.
void TScrollPanelModel::SetLocator(int32_t Value) {
    if (Value == m_locator)
        return;
    const int32_t oldPixel = pixelInRange(m_locator);
    m_locator = Value;
    const int32_t newPixel = pixelInRange(m_locator);
    if (oldPixel != newPixel && m_view)
        m_view->LocatorMoved(oldPixel, newPixel);
}

int32_t TScrollPanelModel::pixelInRange(int32_t V) const {
    if (V < m_rangeMin || V > m_rangeMax)
        return -1;
    return ValueToPixel(V);
}

int32_t TScrollPanelModel::ValueToPixel(int32_t V) const {
    // RangeMin lands on the border pixel and RangeMax on Size - border - 1, so Size 200 with
    // border 3 gives 3 and 196. Results are held to ±PixelLimit, so values far outside the range
    // give bounded pixels.
    return InterpolateHeld(V, m_rangeMin, m_rangeMax, m_border, SaturateInt32(int64_t{m_size} - m_border - 1),
                           -PixelLimit, PixelLimit);
}

int32_t TScrollPanelModel::PixelToValue(int32_t Pixel) const {
    return InterpolateHeld(Pixel, m_border, SaturateInt32(int64_t{m_size} - m_border - 1), m_rangeMin,
                           m_rangeMax, std::numeric_limits<int32_t>::min(),
                           std::numeric_limits<int32_t>::max());
}

void TScrollPanelModel::SliderPixels(int32_t& P, int32_t& Q) const {
    P = ValueToPixel(m_sliderMin);
    Q = ValueToPixel(m_sliderMax);
    if (Q - P > MinSliderPixels - 1)
        return;
    // A narrow slider is spread by d on each side, then kept inside the range's pixels at 15
    // pixels wide. P 100 and Q 104 give d 5 and 95..109. At the range start, P 3 and Q 5 give d 6;
    // P -3 clamps to 3 and Q 11 clamps up to 18.
    const int32_t d = (P - Q + MinSliderPixels) / 2;
    const int32_t rangeLo = ValueToPixel(m_rangeMin);
    const int32_t rangeHi = ValueToPixel(m_rangeMax);
    P = clampBetween(int64_t{P} - d, rangeLo, int64_t{rangeHi} - MinSliderPixels);
    Q = clampBetween(int64_t{Q} + d, int64_t{rangeLo} + MinSliderPixels, rangeHi);
}

uint8_t TScrollPanelModel::ZoneAt(int32_t Pixel) const {
    int32_t p;
    int32_t q;
    SliderPixels(p, q);
    // Ends are tested before the body, so the EdgeGrab pixels at each end resize rather than move
    // the slider, and only when Sizeable. Range pixels outside the slider are track; the border is
    // none.
    if (m_sizeable && Pixel >= p && Pixel <= p + EdgeGrab)
        return szLowerEdge;
    if (m_sizeable && Pixel >= q - EdgeGrab && Pixel <= q)
        return szUpperEdge;
    if (Pixel >= p && Pixel <= q)
        return szBody;
    if (Pixel >= ValueToPixel(m_rangeMin) && Pixel <= ValueToPixel(m_rangeMax))
        return szTrack;
    return szNone;
}

std::string TScrollPanelModel::SpanText() const {
    return show::MsToText(SaturateInt32(int64_t{m_sliderMax} - m_sliderMin), m_secMode, m_milliSec);
}

void TScrollPanelModel::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    if (Button != TMouseButton::mbLeft || (Shift & ssDouble))
        return;
    const int32_t pixel = along(X, Y);
    m_zone = ZoneAt(pixel);
    const int32_t value = PixelToValue(pixel);
    // The offset is the distance from the press to the end the drag holds: SliderMax for the upper
    // edge, SliderMin otherwise. This keeps the grabbed end from jumping to the pointer.
    m_grabOffset = m_zone == szUpperEdge ? SaturateInt32(int64_t{m_sliderMax} - value)
                                         : SaturateInt32(int64_t{value} - m_sliderMin);
    if (m_zone == szBody) {
        m_pressed = true;
        invalidate();
    } else if (m_zone == szTrack) {
        const int64_t w = int64_t{m_sliderMax} - m_sliderMin;
        SetSliderRange(clampBetween(value - w / 2, m_rangeMin, m_rangeMax - w),
                       clampBetween(value + w / 2, m_rangeMin + w, m_rangeMax));
    }
}

void TScrollPanelModel::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
    const int32_t pixel = along(X, Y);
    if (m_view) {
        const uint8_t zone = m_zone != szNone ? m_zone : ZoneAt(pixel);
        m_view->SizingCursor(zone == szLowerEdge || zone == szUpperEdge);
    }
    const int64_t value = PixelToValue(pixel);
    // Measured in values, this is the span of MinSliderPixels pixels and at least 1, so dragging
    // an end never makes the window narrower than the smallest drawn slider.
    const int64_t smallest =
        std::max<int64_t>(int64_t{PixelToValue(MinSliderPixels)} - PixelToValue(0), 1);
    switch (m_zone) {
    case szBody: {
        const int64_t size = int64_t{m_sliderMax} - m_sliderMin;
        const int32_t start = clampBetween(value - m_grabOffset, m_rangeMin, m_rangeMax - size);
        storeSlider(start, SaturateInt32(start + size));
        track();
        break;
    }
    // The dragged end is held between its range end and the other end, one smallest span away.
    case szLowerEdge:
        storeSlider(clampBetween(value - m_grabOffset, m_rangeMin, m_sliderMax - smallest),
                    m_sliderMax);
        track();
        break;
    case szUpperEdge:
        storeSlider(m_sliderMin,
                    clampBetween(value + m_grabOffset, m_sliderMin + smallest, m_rangeMax));
        track();
        break;
    default:
        break;
    }
}

void TScrollPanelModel::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    if (Button != TMouseButton::mbLeft)
        return;
    // Every left release ends the drag and fires OnTrackEnd, even after a track click or a press
    // outside the slider.
    m_zone = szNone;
    if (m_pressed) {
        m_pressed = false;
        invalidate();
    }
    trackEnd();
}

void TScrollPanelModel::CancelMode(int32_t X, int32_t Y) {
    if (m_zone != szNone)
        MouseUp(TMouseButton::mbLeft, 0, X, Y);
}

void TScrollPanelModel::DoubleClick(int32_t X, int32_t Y) {
    if (!m_sizeable)
        return;
    int32_t p;
    int32_t q;
    SliderPixels(p, q);
    const int32_t pixel = along(X, Y);
    if (pixel < p || pixel > q)
        return;
    // Toggles between the full range and the saved window. Window 30000..45000 in range 0..120000
    // is saved and widened; a second double click restores it and clears the save. If the window
    // is already full and nothing is saved, nothing happens.
    if (m_sliderMin == m_rangeMin && m_sliderMax == m_rangeMax) {
        if (m_savedMin != 0 || m_savedMax != 0)
            SetSliderRange(m_savedMin, m_savedMax);
        m_savedMin = 0;
        m_savedMax = 0;
    } else {
        m_savedMin = m_sliderMin;
        m_savedMax = m_sliderMax;
        SetSliderRange(m_rangeMin, m_rangeMax);
    }
}

void TScrollPanelModel::track() {
    if (Loading)
        return;
    // An end drag reports through OnTrackSize and a body drag through OnTrack; a track click
    // reports only through OnTrackEnd.
    const bool edge = m_zone == szLowerEdge || m_zone == szUpperEdge;
    const TScrollChangeEvent& event = edge ? OnTrackSize : OnTrack;
    if (event)
        event(*this, m_sliderMin, m_sliderMax);
}

void TScrollPanelModel::trackEnd() {
    if (!Loading && OnTrackEnd)
        OnTrackEnd(*this, m_sliderMin, m_sliderMax);
}

void TScrollPanelModel::invalidate() {
    if (m_view)
        m_view->Invalidate();
}

} // namespace arranger
