/*
 * Holds the calculator's arithmetic: slider ranges, slide-format lookup, the three lens formulas,
 * text formatting and spin steps, plus access to LensState's fields by Quantity. Each user action
 * on LensCalculator first calls touch(), then changes the state, then calls recalculate().
 * recalculate() overwrites whichever quantity isComputed() names, using the other two. The
 * formulas work in 64-bit and saturate back to 32-bit, so large computed values do not wrap when
 * they later serve as inputs.
 */
#include "calc/lens_calculator.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace calc {

namespace {

// Clamps a 64-bit result into the int32_t range instead of letting the narrowing cast wrap.
int32_t saturated(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

constexpr int32_t kMetricStep = 5; // cm

// Indexed by Quantity.
constexpr std::array<int32_t LensState::*, 3> kValueFields{
    &LensState::FocalLength, &LensState::Distance, &LensState::ScreenWidth};

} // namespace

// Width shares the fallback after the switch, so any other value of q also gets the width range.
SliderRange sliderRange(Quantity q) {
    switch (q) {
    case Quantity::Focal:
        return {25, 500};
    case Quantity::Distance:
        return {50, 5000};
    case Quantity::Width:
        break;
    }
    return {50, 2000};
}

int32_t clampToSlider(Quantity q, int32_t value) {
    const SliderRange range = sliderRange(q);
    return std::clamp(value, range.min, range.max);
}

uint16_t validSlideWidth(int32_t stored) {
    for (const SlideFormat& format : kSlideFormats)
        if (stored == format.SlideWidth)
            return format.SlideWidth;
    return kDefaultSlideWidth;
}

int formatIndex(uint16_t slideWidth) {
    for (size_t i = 0; i < kSlideFormats.size(); ++i)
        if (kSlideFormats[i].SlideWidth == slideWidth)
            return static_cast<int>(i);
    return 0;
}

int32_t widthFromFocalAndDistance(int32_t f, int32_t D, int32_t s) {
    if (f == 0)
        return 0;
    // With the defaults f 92, D 800, s 348: (8000 - 92) * 348 = 2751984, / 92 = 29912, / 100 = 299
    // cm.
    return saturated((int64_t(10) * D - f) * s / f / 100);
}

int32_t distanceFromFocalAndWidth(int32_t f, int32_t W, int32_t s) {
    if (s == 0)
        return 0;
    return saturated(int64_t(f) * (int64_t(100) * W + s) * 10 / s / 100);
}

int32_t focalFromDistanceAndWidth(int32_t D, int32_t W, int32_t s) {
    const int64_t divisor = int64_t(100) * W + s;
    if (divisor == 0)
        return 0;
    // With D 800, W 299, s 348: 2784000 / 30248 = 92 mm, which gives back the focal length used
    // for the width above.
    return saturated(int64_t(10) * D * s / divisor);
}

std::string formatFocalLength(int32_t mm) {
    return std::to_string(mm) + " mm";
}

std::string formatLength(int32_t cm, bool feet) {
    char text[48];
    if (feet) {
        // Through hundredths of a centimetre: 3048 to the foot, 254 to the inch.
        const int64_t hundredths = int64_t(cm) * 100;
        // 800 cm gives 80000 hundredths: 80000 / 3048 = 26 feet, and the remainder 752 / 254 = 2
        // inches, so "26' 2\"". Inches are truncated, not rounded.
        std::snprintf(text, sizeof text, "%lld' %lld\"", static_cast<long long>(hundredths / 3048),
                      static_cast<long long>(hundredths % 3048 / 254));
    } else if (cm < 100) {
        // The precision pads to at least two digits, so 7 cm shows as "07 cm".
        std::snprintf(text, sizeof text, "%2.2d cm", cm);
    } else {
        std::snprintf(text, sizeof text, "%d.%2.2d m", cm / 100, cm % 100);
    }
    return text;
}

int32_t spinValue(Quantity q, int32_t value, bool up, bool feet) {
    int64_t next;
    if (q == Quantity::Focal) {
        next = int64_t(value) + (up ? 1 : -1);
    } else if (!feet) {
        // Snaps down to a multiple of 5 before stepping: 303 goes up to 305 and down to 295, and
        // 300 also goes to 305 or 295.
        next = int64_t(value) / kMetricStep * kMetricStep + (up ? kMetricStep : -kMetricStep);
    } else {
        // Down to the whole inch in hundredths of a centimetre, then one inch
        // on, with a centimetre's margin against the truncation on the way back.
        const int64_t wholeInches = int64_t(value) * 100 / 254 * 254;
        // From 800 cm: 80000 / 254 = 314 inches, which is 79756 hundredths. Up gives 80110 / 100 =
        // 801 cm (315 inches); down gives 79602 / 100 = 796 cm (313 inches).
        next = (wholeInches + (up ? 354 : -154)) / 100;
    }
    const SliderRange range = sliderRange(q);
    return static_cast<int32_t>(std::clamp<int64_t>(next, range.min, range.max));
}

int32_t LensState::value(Quantity q) const {
    return this->*kValueFields[static_cast<size_t>(q)];
}

int32_t& LensState::value(Quantity q) {
    return this->*kValueFields[static_cast<size_t>(q)];
}

bool LensCalculator::isComputed(Quantity q) const {
    // When NowChanged and LastChanged differ, exactly one quantity is computed; if a loaded state
    // has them equal, two are.
    return m_state.NowChanged != q && m_state.LastChanged != q;
}

void LensCalculator::touch(Quantity q) {
    // Touching the newest input again changes nothing, so the older input keeps its place. With
    // Last Focal and Now Distance, touching Width makes Last Distance and Now Width, and focal
    // length becomes computed.
    if (m_state.NowChanged != q) {
        m_state.LastChanged = m_state.NowChanged;
        m_state.NowChanged = q;
    }
}

void LensCalculator::moveSlider(Quantity q, int32_t position) {
    touch(q);
    // touch() comes first so that recalculate() already treats q as an input and does not
    // overwrite the value just set.
    m_state.value(q) = position;
    recalculate();
}

void LensCalculator::spin(Quantity q, bool up) {
    touch(q);
    m_state.value(q) = spinValue(q, m_state.value(q), up, m_state.Feet);
    recalculate();
}

void LensCalculator::setSlideWidth(uint16_t slideWidth) {
    m_state.SlideWidth = slideWidth;
    recalculate();
}

void LensCalculator::setFeet(bool feet) {
    m_state.Feet = feet;
    recalculate();
}

void LensCalculator::recalculate() {
    LensState& s = m_state;
    // Focal length is computed before distance, and distance before width. In a state with two
    // computed quantities, the later formula therefore uses the value just computed.
    if (isComputed(Quantity::Focal))
        s.FocalLength = focalFromDistanceAndWidth(s.Distance, s.ScreenWidth, s.SlideWidth);
    if (isComputed(Quantity::Distance))
        s.Distance = distanceFromFocalAndWidth(s.FocalLength, s.ScreenWidth, s.SlideWidth);
    if (isComputed(Quantity::Width))
        s.ScreenWidth = widthFromFocalAndDistance(s.FocalLength, s.Distance, s.SlideWidth);
}

std::string LensCalculator::valueText(Quantity q) const {
    if (q == Quantity::Focal)
        return formatFocalLength(m_state.FocalLength);
    return formatLength(m_state.value(q), m_state.Feet);
}

std::array<ThumbColour, 3> LensCalculator::thumbColours() const {
    // Each computed quantity in turn paints its own thumb as button face and
    // the others as inputs; with two computed quantities the later one wins.
    std::array<ThumbColour, 3> colours{ThumbColour::ActiveCaption, ThumbColour::ActiveCaption,
                                       ThumbColour::ActiveCaption};
    for (Quantity computed : kQuantities) {
        if (!isComputed(computed))
            continue;
        for (Quantity q : kQuantities)
            colours[static_cast<size_t>(q)] =
                q == computed ? ThumbColour::ButtonFace : ThumbColour::ActiveCaption;
    }
    return colours;
}

} // namespace calc
