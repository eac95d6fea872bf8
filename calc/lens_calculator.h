#pragma once
// The lens calculator's arithmetic and state. Of the three quantities focal
// length of the projector's lens, projection distance and screen width, the
// two most recently touched ones are inputs and the third is computed for the
// slide gate format in use. No Qt here: the window (lensor_window.h) only
// forwards the user's actions and shows what this class holds.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace calc {

/// The three quantities, numbered as Screen.ini stores them in LastChanged and NowChanged.
enum class Quantity : int32_t { Focal = 0, Distance = 1, Width = 2 };
inline constexpr std::array<Quantity, 3> kQuantities{Quantity::Focal, Quantity::Distance,
                                                     Quantity::Width};

/// Range of a quantity's slider: focal length in mm, distance and width in cm.
struct SliderRange {
    int32_t min;
    int32_t max;
};
SliderRange sliderRange(Quantity q);
int32_t clampToSlider(Quantity q, int32_t value);

/// A slide gate format: its radio button caption and its slide width in 0.1 mm.
struct SlideFormat {
    std::string_view caption;
    uint16_t SlideWidth;
};
inline constexpr std::array<SlideFormat, 4> kSlideFormats{
    {{" 24 x 36 ", 348}, {" 4 x 4 ", 373}, {" 6 x 6 ", 540}, {" 6 x 7 ", 675}}};
inline constexpr uint16_t kDefaultSlideWidth = 348;

/// A stored slide width that is not one of the formats' becomes the 24 x 36 width.
uint16_t validSlideWidth(int32_t stored);
/// Index into kSlideFormats of a valid slide width (0 for any other).
int formatIndex(uint16_t slideWidth);

// The lens formulas: f in mm, D and W in cm, s in 0.1 mm. Integer arithmetic
// with division truncating toward zero, in exactly this order of operations,
// because users compare the figures with the ones they know. Values computed
// earlier may lie far outside the slider ranges and become inputs later, so
// the intermediates are 64-bit; a zero divisor (a computed focal length of 0
// used as an input) gives 0 instead of a crash.

/// W = ((10 D - f) * s div f) div 100
int32_t widthFromFocalAndDistance(int32_t f, int32_t D, int32_t s);
/// D = (f * (100 W + s) * 10 div s) div 100
int32_t distanceFromFocalAndWidth(int32_t f, int32_t W, int32_t s);
/// f = 10 D * s div (100 W + s)
int32_t focalFromDistanceAndWidth(int32_t D, int32_t W, int32_t s);

/// "92 mm".
std::string formatFocalLength(int32_t mm);
/// A distance or width: "38 cm", "2.99 m", or in feet and inches "26' 2\"".
std::string formatLength(int32_t cm, bool feet);

/// The value after a spin button press, clamped to the quantity's slider range.
/// The focal length steps by 1 mm; distance and width step to the next
/// multiple of 5 cm, or in the feet display by about an inch.
int32_t spinValue(Quantity q, int32_t value, bool up, bool feet);

/// The persistent state; field names follow the keys of Screen.ini.
struct LensState {
    int32_t FocalLength = 92;  // mm
    int32_t Distance = 800;    // cm
    int32_t ScreenWidth = 302; // cm
    uint16_t SlideWidth = kDefaultSlideWidth;
    Quantity LastChanged = Quantity::Focal;
    Quantity NowChanged = Quantity::Distance;
    bool Feet = false;

    int32_t value(Quantity q) const;
    int32_t& value(Quantity q);
    bool operator==(const LensState&) const = default;
};

/// Colour of a slider's thumb: inputs stand out in the active-caption colour,
/// the computed quantity blends in with the button face.
enum class ThumbColour { ButtonFace, ActiveCaption };

class LensCalculator {
public:
    /// Takes the state as loaded; call recalculate() to bring the computed quantity up to date.
    explicit LensCalculator(const LensState& state = {}) : m_state(state) {}

    const LensState& state() const { return m_state; }
    int32_t value(Quantity q) const { return m_state.value(q); }
    /// Neither of the two most recently touched quantities.
    bool isComputed(Quantity q) const;

    /// The user turned to a quantity (its slider got the focus or moved, or a
    /// spin button was pressed): it becomes the newest input and the one
    /// touched before it stays the other input.
    void touch(Quantity q);
    /// The user moved a slider to a position.
    void moveSlider(Quantity q, int32_t position);
    /// A spin button of a quantity was pressed.
    void spin(Quantity q, bool up);
    /// A format radio button was chosen.
    void setSlideWidth(uint16_t slideWidth);
    /// The info box switched the feet/inch display.
    void setFeet(bool feet);

    /// Computes every quantity that is not an input, in the order focal length,
    /// distance, width (a degenerate state with one input computes two).
    void recalculate();

    std::string valueText(Quantity q) const;
    /// Where the quantity's slider stands: its value clamped to the slider range
    /// (the value itself is not clamped).
    int32_t sliderPosition(Quantity q) const { return clampToSlider(q, value(q)); }
    /// Thumb colours in the order focal length, distance, width.
    std::array<ThumbColour, 3> thumbColours() const;

private:
    LensState m_state;
};

} // namespace calc
