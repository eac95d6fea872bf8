#pragma once
// TScrollPanelModel: a scroll bar whose slider is a window onto a range:
// horizontally the shown time span of the arranger, vertically the shown
// lanes. The slider's body moves the window, its ends (when Sizeable) resize
// it, a click on the track centres it there, and a double click on it shows
// the whole range and back. A locator line marks a position across the bar.
// Pixels count along the bar from the panel's edge; b (the border) lies on
// each side. Main thread only.

#include "arranger/panel_input.h"
#include "engine/mm_color.h"

#include <cstdint>
#include <functional>
#include <string>

namespace arranger {

using engine::TColor;

enum class TScrollPanelKind : uint8_t { spHorizontal, spVertical };

/// What a press on the bar grabbed.
enum TScrollZone : uint8_t {
    szNone = 0,
    szLowerEdge = 1,
    szUpperEdge = 2,
    szBody = 3,
    szTrack = 4,
};

/// What the model asks of its window; the defaults do nothing.
class TScrollPanelView {
public:
    virtual ~TScrollPanelView() = default;
    virtual void Invalidate() {}
    /// The locator line moved from one pixel to another (-1: not drawn).
    virtual void LocatorMoved(int32_t FromPixel, int32_t ToPixel) {}
    /// A sizing cursor (true) or the default one.
    virtual void SizingCursor(bool On) {}
};

class TScrollPanelModel {
public:
    using TScrollChangeEvent =
        std::function<void(TScrollPanelModel& Sender, int32_t Min, int32_t Max)>;

    /// The smallest slider the bar draws and hits, in pixels.
    static constexpr int32_t MinSliderPixels = 15;
    /// The slider's ends grab within this many pixels.
    static constexpr int32_t EdgeGrab = 4;

    void SetView(TScrollPanelView* View) { m_view = View; }

    /// The body or a track click moved the window.
    TScrollChangeEvent OnTrack;
    /// An end of the slider is being dragged.
    TScrollChangeEvent OnTrackSize;
    /// A drag ended, or the owner set the slider.
    TScrollChangeEvent OnTrackEnd;

    /// Width (horizontal) or height (vertical) in pixels.
    int32_t Size() const { return m_size; }
    void SetSize(int32_t Size);
    /// Border plus bevel width on each side (3: a border of 2 inside a
    /// lowered bevel of 1).
    int32_t Border() const { return m_border; }
    void SetBorder(int32_t Value);

    TScrollPanelKind Kind() const { return m_kind; }
    void SetKind(TScrollPanelKind Value);

    int32_t RangeMin() const { return m_rangeMin; }
    int32_t RangeMax() const { return m_rangeMax; }
    /// Ordered; when changed: stored and repainted. The slider is not held
    /// into the new range.
    void SetRange(int32_t Min, int32_t Max);

    int32_t SliderMin() const { return m_sliderMin; }
    int32_t SliderMax() const { return m_sliderMax; }
    /// When either end differs: the slider is stored (see StoreSlider) and
    /// OnTrackEnd fires.
    void SetSliderRange(int32_t Min, int32_t Max);

    bool Sizeable() const { return m_sizeable; }
    void SetSizeable(bool Value) { m_sizeable = Value; }
    TColor SliderColor() const { return m_sliderColor; }
    void SetSliderColor(TColor Value);
    TColor LocatorColor() const { return m_locatorColor; }
    void SetLocatorColor(TColor Value);
    bool ShowTime() const { return m_showTime; }
    void SetShowTime(bool Value);
    bool SecMode() const { return m_secMode; }
    void SetSecMode(bool Value);
    bool MilliSec() const { return m_milliSec; }
    void SetMilliSec(bool Value);

    int32_t Locator() const { return m_locator; }
    /// When changed: stored; the line moves when its pixel changed.
    void SetLocator(int32_t Value);
    /// The locator line's pixel, -1 when the locator lies outside the range.
    int32_t LocatorPixel() const { return pixelInRange(m_locator); }

    /// Value to pixel along the bar: RangeMin on b, RangeMax on Size - b - 1.
    int32_t ValueToPixel(int32_t V) const;
    int32_t PixelToValue(int32_t Pixel) const;

    /// The slider's pixels, spread symmetrically to 15 pixels when it is
    /// narrower, within the range's pixels.
    void SliderPixels(int32_t& P, int32_t& Q) const;
    /// The zone at a pixel along the bar.
    uint8_t ZoneAt(int32_t Pixel) const;
    /// The slider's span as a time text (ShowTime on a horizontal bar).
    std::string SpanText() const;

    /// The slider is drawn sunken while its body is dragged.
    bool Pressed() const { return m_pressed; }
    uint8_t DragZone() const { return m_zone; }

    // Mouse input in the panel's client coordinates.
    void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
    void MouseMove(TShiftState Shift, int32_t X, int32_t Y);
    void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
    void DoubleClick(int32_t X, int32_t Y);
    /// Ends a left press whose release went to another window as the
    /// release would; any other press ends without a word.
    void CancelMode(int32_t X, int32_t Y);

    /// The window before a double click widened it (both 0: none saved).
    int32_t SavedMin() const { return m_savedMin; }
    int32_t SavedMax() const { return m_savedMax; }

    /// Set while a project's settings are read: no events.
    bool Loading = false;

private:
    int32_t along(int32_t X, int32_t Y) const { return m_kind == TScrollPanelKind::spHorizontal ? X : Y; }
    int32_t pixelInRange(int32_t V) const;
    /// Ordered; an empty window grows by one (down at RangeMax, else up);
    /// when changed: both ends held into the range, repaint.
    void storeSlider(int32_t Min, int32_t Max);
    void track();
    void trackEnd();
    void invalidate();

    TScrollPanelView* m_view = nullptr;
    int32_t m_size = 0;
    int32_t m_border = 3;
    TScrollPanelKind m_kind = TScrollPanelKind::spHorizontal;
    bool m_pressed = false;
    int32_t m_rangeMin = 0;
    int32_t m_rangeMax = 120000;
    int32_t m_sliderMin = 0;
    int32_t m_sliderMax = 15000;
    bool m_sizeable = true;
    TColor m_sliderColor = 0xC0C0C0;
    TColor m_locatorColor = 0x00FFFF;
    bool m_showTime = false;
    bool m_secMode = false;
    bool m_milliSec = false;
    int32_t m_locator = -1;
    int32_t m_grabOffset = 0;
    uint8_t m_zone = szNone;
    int32_t m_savedMin = 0;
    int32_t m_savedMax = 0;
};

} // namespace arranger
