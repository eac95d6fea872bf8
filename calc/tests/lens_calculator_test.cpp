/*
 * Unit tests for the lens calculator's pure functions and for the language helpers. The formula
 * tests pin exact truncated integer results, zero divisors and overflow. The text and spin tests
 * pin labels and stepping per quantity and unit. The LensCalculator tests drive touch, moveSlider,
 * spin, setSlideWidth and setFeet, then check which quantity is computed and its value, text,
 * slider position and thumb colour. The language tests map locale names and, through ScopedEnv,
 * the locale environment variables.
 */
#include "calc/lens_calculator.h"
#include "calc/lensor_texts.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>

using namespace calc;

namespace {

constexpr Quantity F = Quantity::Focal;
constexpr Quantity D = Quantity::Distance;
constexpr Quantity W = Quantity::Width;

// Builds a state with both inputs chosen and all three values set directly. A test can start from
// any combination this way, including a degenerate one where last and now are the same quantity.
LensState inputs(Quantity last, Quantity now, int32_t f, int32_t d, int32_t w,
                 uint16_t s = kDefaultSlideWidth) {
    LensState state;
    state.LastChanged = last;
    state.NowChanged = now;
    state.FocalLength = f;
    state.Distance = d;
    state.ScreenWidth = w;
    state.SlideWidth = s;
    return state;
}

} // namespace

TEST(LensFormulas, TruncatingIntegerArithmeticInTheFixedOrder) {
    // Each case names which of the three formulas to call, with a and b in that formula's argument
    // order. The expected value is the exact truncated integer, so any change in rounding or in
    // the order of multiplying and dividing shows up.
    enum Formula { Width, Distance, Focal };
    struct Case {
        Formula formula;
        int32_t a, b, s; // the two inputs in the formula's argument order
        int32_t expected;
        const char* what;
    } cases[] = {
        {Width, 92, 800, 348, 299, "start values: f 92 mm, D 8 m"},
        {Width, 92, 800, 540, 464, "6 x 6 slide"},
        {Width, 600, 50, 348, 0, "negative quotient truncates toward zero, not down"},
        {Width, 500, 50, 675, 0, "lens at the shortest distance"},
        {Distance, 25, 50, 348, 38, "shortest lens, narrowest screen"},
        {Distance, 92, 299, 348, 799, "the computed width back to a distance"},
        {Distance, 500, 2000, 675, 14864, "longest lens, widest screen"},
        {Focal, 800, 302, 348, 91, "10 x 800 x 348 div 30548"},
        {Focal, 50, 2000, 348, 0, "short distance and wide screen give 0 mm"},
        {Focal, 5000, 50, 675, 5947, "far above the slider range"},
    };
    for (const Case& c : cases) {
        int32_t result = 0;
        switch (c.formula) {
        case Width:
            result = widthFromFocalAndDistance(c.a, c.b, c.s);
            break;
        case Distance:
            result = distanceFromFocalAndWidth(c.a, c.b, c.s);
            break;
        case Focal:
            result = focalFromDistanceAndWidth(c.a, c.b, c.s);
            break;
        }
        EXPECT_EQ(result, c.expected) << c.what;
    }
}

TEST(LensFormulas, ZeroDivisorGivesZeroInsteadOfCrashing) {
    // Each call passes a zero that ends up as a divisor, and the expected result is 0.
    EXPECT_EQ(widthFromFocalAndDistance(0, 800, 348), 0);
    EXPECT_EQ(distanceFromFocalAndWidth(92, 300, 0), 0);
    EXPECT_EQ(focalFromDistanceAndWidth(800, 0, 0), 0);
}

TEST(LensFormulas, LargeComputedInputsDoNotWrapAround) {
    // 5947 x 200675 x 10 does not fit 32 bits.
    EXPECT_EQ(distanceFromFocalAndWidth(5947, 2000, 675), 176802);
    // Feeds the computed distance 176802 back in as an input, as happens when a computed value
    // later becomes an input. The width must also come out without wrapping.
    EXPECT_EQ(widthFromFocalAndDistance(25, 176802, 675), 477358);
    EXPECT_EQ(focalFromDistanceAndWidth(INT32_MAX, 50, 675), INT32_MAX) << "saturates";
}

TEST(LensTexts, ValueLabels) {
    struct Case {
        int32_t cm;
        bool feet;
        const char* expected;
    } cases[] = {
        {299, false, "2.99 m"},      {38, false, "38 cm"},     {5, false, "05 cm"},
        {0, false, "00 cm"},         {99, false, "99 cm"},     {100, false, "1.00 m"},
        {1005, false, "10.05 m"},    {5000, false, "50.00 m"}, {800, true, "26' 2\""},
        {30, true, "0' 11\""},       {31, true, "1' 0\""},     {176802, false, "1768.02 m"},
        {176802, true, "5800' 7\""},
    };
    // Metric labels show whole centimetres with two digits below 1 m, and metres with two decimals
    // from 100 cm. Feet labels truncate to whole inches: 800 x 100 / 254 = 314 inches = 26' 2". 31
    // cm gives 12 inches, which rolls over to 1' 0".
    for (const Case& c : cases)
        EXPECT_EQ(formatLength(c.cm, c.feet), c.expected) << c.cm << (c.feet ? " feet" : " metric");
    EXPECT_EQ(formatFocalLength(92), "92 mm");
    EXPECT_EQ(formatFocalLength(0), "0 mm");
}

TEST(LensSpin, StepsAndClampsPerQuantityAndDisplay) {
    struct Case {
        Quantity q;
        int32_t value;
        bool up;
        bool feet;
        int32_t expected;
    } cases[] = {
        {F, 92, true, false, 93},   {F, 92, false, false, 91},    {F, 500, true, false, 500},
        {F, 25, false, false, 25},  {F, 0, true, false, 25},      {F, 5947, false, false, 500},
        {D, 800, true, false, 805}, {D, 802, true, false, 805},   {D, 802, false, false, 795},
        {D, 50, false, false, 50},  {D, 4999, true, false, 5000}, {D, 176802, false, false, 5000},
        {W, 299, true, false, 300}, {W, 2000, true, false, 2000}, {D, 800, true, true, 801},
        {D, 801, false, true, 798}, {W, 2000, true, true, 2000},  {W, 50, false, true, 50},
        {F, 92, true, true, 93},
    };
    // Focal length stays within 25..500, metric distance moves to the next multiple of 5 cm within
    // 50..5000, and width stops at 50 and 2000. Values outside a range, such as 0 or 5947, jump to
    // the nearest end. In feet the distance step moves the shown inch: 800 cm (314 in) goes up to
    // 801 (315 in), and 801 goes down to 798 (314 in).
    for (const Case& c : cases)
        EXPECT_EQ(spinValue(c.q, c.value, c.up, c.feet), c.expected)
            << static_cast<int>(c.q) << " from " << c.value << (c.up ? " up" : " down")
            << (c.feet ? " feet" : "");
}

TEST(LensSpin, FeetStepMovesTheShownInchByOne) {
    // This is the same truncation to whole inches as the feet labels. Every centimetre from 1 m to
    // 9.99 m must move the shown inch by exactly one each way.
    const auto shownInches = [](int32_t cm) { return cm * 100 / 254; };
    for (int32_t cm = 100; cm < 1000; ++cm) {
        EXPECT_EQ(shownInches(spinValue(D, cm, true, true)), shownInches(cm) + 1) << cm;
        EXPECT_EQ(shownInches(spinValue(D, cm, false, true)), shownInches(cm) - 1) << cm;
    }
}

TEST(LensTouch, TwoMostRecentlyTouchedAreTheInputs) {
    struct Case {
        Quantity last, now, touched;
        Quantity expectLast, expectNow;
    } cases[] = {
        {F, D, D, F, D}, // touching the newest input again changes nothing
        {F, D, F, D, F}, // the older input becomes the newest
        {F, D, W, D, W},
        {D, F, D, F, D}, // moving distance while NowChanged is 0 computes the width
        {W, W, F, W, F}, // a degenerate state heals on the next touch
    };
    // Touching the newest input leaves the pair unchanged. Touching any other quantity moves the
    // newest into LastChanged and puts the touched one into NowChanged. The quantity in neither
    // field is the computed one.
    for (const Case& c : cases) {
        LensCalculator calculator(inputs(c.last, c.now, 92, 800, 302));
        calculator.touch(c.touched);
        EXPECT_EQ(calculator.state().LastChanged, c.expectLast);
        EXPECT_EQ(calculator.state().NowChanged, c.expectNow);
    }
    LensCalculator calculator(inputs(D, F, 92, 800, 302));
    calculator.touch(D);
    // isComputed answers per quantity, and only the one outside the new pair reports true.
    EXPECT_TRUE(calculator.isComputed(W));
    EXPECT_FALSE(calculator.isComputed(F));
    EXPECT_FALSE(calculator.isComputed(D));
}

TEST(LensCalculatorTest, StartWithoutSettingsComputesWidthFromFocalAndDistance) {
    LensCalculator calculator;
    calculator.recalculate();
    EXPECT_EQ(calculator.value(W), 299);
    EXPECT_EQ(calculator.valueText(F), "92 mm");
    EXPECT_EQ(calculator.valueText(D), "8.00 m");
    EXPECT_EQ(calculator.valueText(W), "2.99 m");
    // Thumb colours come in focal, distance, width order. The two inputs get ActiveCaption and the
    // computed width gets the button face.
    EXPECT_EQ(calculator.thumbColours(),
              (std::array{ThumbColour::ActiveCaption, ThumbColour::ActiveCaption,
                          ThumbColour::ButtonFace}));
}

TEST(LensCalculatorTest, ComputedValueOutsideRangeIsKeptButSliderIsClamped) {
    LensCalculator calculator(inputs(D, W, 92, 50, 2000));
    calculator.recalculate();
    // Distance 50 with width 2000 computes focal length 0, and 0 is what gets shown. The slider
    // stops at its minimum of 25, but the value itself is not clamped.
    EXPECT_EQ(calculator.value(F), 0);
    EXPECT_EQ(calculator.valueText(F), "0 mm");
    EXPECT_EQ(calculator.sliderPosition(F), 25);

    // With the 675 slide width the computed focal length is 5947, far above the slider's 500.
    LensCalculator far(inputs(D, W, 92, 5000, 50, 675));
    far.recalculate();
    EXPECT_EQ(far.value(F), 5947);
    EXPECT_EQ(far.sliderPosition(F), 500);
}

TEST(LensCalculatorTest, ComputedZeroFocalLengthUsedAsInputDoesNotDivideByZero) {
    LensCalculator calculator(inputs(D, W, 92, 50, 2000));
    calculator.recalculate();
    calculator.touch(F); // the focal slider gets the focus
    // Afterwards focal length and distance are the inputs (the test checks that the width is
    // computed). The width therefore comes from focal length 0, which yields 0.
    calculator.moveSlider(D, 300);
    EXPECT_TRUE(calculator.isComputed(W));
    EXPECT_EQ(calculator.value(W), 0);
    EXPECT_EQ(calculator.valueText(W), "00 cm");
    EXPECT_EQ(calculator.value(F), 0);
}

TEST(LensCalculatorTest, LargeComputedFocalLengthUsedAsInputGivesTheTrueDistance) {
    LensCalculator calculator(inputs(D, W, 92, 5000, 50, 675));
    calculator.recalculate();
    calculator.touch(F);
    // Focal length 5947 and width 2000 give the distance 176802 cm, the same number
    // LargeComputedInputsDoNotWrapAround checks. It is shown in full while the slider stops at
    // 5000.
    calculator.moveSlider(W, 2000);
    EXPECT_TRUE(calculator.isComputed(D));
    EXPECT_EQ(calculator.value(D), 176802);
    EXPECT_EQ(calculator.valueText(D), "1768.02 m");
    EXPECT_EQ(calculator.sliderPosition(D), 5000);
}

TEST(LensCalculatorTest, SliderSpinFormatAndFeetRecalculate) {
    LensCalculator calculator;
    calculator.recalculate();
    // Distance 10 m with the start focal length of 92 mm gives 3.74 m.
    calculator.moveSlider(D, 1000);
    EXPECT_EQ(calculator.valueText(W), "3.74 m");

    calculator.spin(F, true); // focal and distance stay the inputs
    EXPECT_EQ(calculator.value(F), 93);
    EXPECT_TRUE(calculator.isComputed(W));

    // Changing the slide width recomputes the width from the current inputs, 93 mm and 1000 cm.
    calculator.setSlideWidth(540);
    EXPECT_EQ(calculator.value(W), widthFromFocalAndDistance(93, 1000, 540));

    // Switching to feet changes only the length labels; focal length stays in millimetres.
    calculator.setFeet(true);
    EXPECT_EQ(calculator.valueText(F), "93 mm");
    EXPECT_EQ(calculator.valueText(D), formatLength(1000, true));
}

TEST(LensCalculatorTest, DegenerateSingleInputComputesTheOtherTwoInOrder) {
    // Only focal length is an input. The distance is computed first, from focal length and the
    // stored width 1, and the width is then recomputed from that new distance, so the order of the
    // two steps matters.
    LensCalculator calculator(inputs(F, F, 92, 1, 1));
    calculator.recalculate();
    EXPECT_EQ(calculator.value(D), distanceFromFocalAndWidth(92, 1, 348));
    EXPECT_EQ(calculator.value(W), widthFromFocalAndDistance(92, calculator.value(D), 348));

    // Both focal length and distance computed: the later one keeps the button face.
    LensCalculator twoComputed(inputs(W, W, 92, 800, 302));
    EXPECT_EQ(twoComputed.thumbColours(),
              (std::array{ThumbColour::ActiveCaption, ThumbColour::ButtonFace,
                          ThumbColour::ActiveCaption}));
}

TEST(LensSlideWidth, OnlyTheFourFormatsAreAccepted) {
    struct Case {
        int32_t stored;
        uint16_t expected;
        int index;
    } cases[] = {{348, 348, 0}, {373, 373, 1}, {540, 540, 2}, {675, 675, 3},
                 {500, 348, 0}, {0, 348, 0},   {-1, 348, 0},  {65536 + 373, 348, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(validSlideWidth(c.stored), c.expected) << c.stored;
        EXPECT_EQ(formatIndex(validSlideWidth(c.stored)), c.index) << c.stored;
    }
}

TEST(LensorLanguage, LocaleNamesToLanguageCodes) {
    struct Case {
        const char* locale;
        const char* expected;
    } cases[] = {{"it_IT.UTF-8", "ITA"},
                 {"it", "ITA"},
                 {"de_DE.UTF-8", "DEU"},
                 {"de_CH", "DEU"},
                 {"DE_AT", "DEU"},
                 {"nl_BE@euro", "NLD"},
                 {"en_GB.UTF-8", "ENU"},
                 {"fr_FR.UTF-8", "ENU"},
                 {"C", "ENU"},
                 {"POSIX", "ENU"},
                 {"", "ENU"},
                 {"ita", "ENU"}};
    // A two-letter language prefix in either case picks the code: it, de and nl map to ITA, DEU
    // and NLD. Everything else maps to ENU, including the three-letter "ita".
    for (const Case& c : cases)
        EXPECT_EQ(languageFromLocale(c.locale), c.expected) << c.locale;
}

TEST(LensorLanguage, RowCaptionsPerLanguage) {
    using Captions = std::array<std::string_view, 3>;
    // The language code is matched without regard to case, and an unknown code falls back to the
    // English captions.
    EXPECT_EQ(rowCaptions("ITA"), (Captions{"Lung. Focale", "Distanza", "Larghezza"}));
    EXPECT_EQ(rowCaptions("deu"), (Captions{"Brennweite", "Abstand", "Bildbreite"}));
    EXPECT_EQ(rowCaptions("NLD"), (Captions{"brandpuntsafst.", "projectieafst.", "schermbreedte"}));
    EXPECT_EQ(rowCaptions("ENU"), (Captions{"Focal Length", "Distance", "Screen Width"}));
    EXPECT_EQ(rowCaptions("FRA"), rowCaptions("ENU"));
}

namespace {

/// Sets or unsets an environment variable for one test and restores it.
class ScopedEnv {
public:
    // The previous value is copied into m_old before setenv or unsetenv changes it, and a null
    // value unsets the variable. m_name keeps the caller's pointer, so the name must outlive the
    // object.
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    // Restores the saved value, or unsets the variable if it had none before the test.
    ~ScopedEnv() {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

} // namespace

TEST(LensorLanguage, MessagesLocaleFollowsThePosixPrecedence) {
    {
        // LC_ALL wins over LC_MESSAGES and LANG. The next blocks show that an empty LC_ALL is
        // skipped, that LC_MESSAGES then wins over LANG, and that with none set the result is ENU.
        // Each block's ScopedEnv objects restore the environment when the block ends.
        ScopedEnv all("LC_ALL", "it_IT.UTF-8"), messages("LC_MESSAGES", "de_DE"),
            lang("LANG", "nl_NL");
        EXPECT_EQ(userLanguage(), "ITA");
    }
    {
        ScopedEnv all("LC_ALL", ""), messages("LC_MESSAGES", "de_DE"), lang("LANG", "nl_NL");
        EXPECT_EQ(userLanguage(), "DEU");
    }
    {
        ScopedEnv all("LC_ALL", nullptr), messages("LC_MESSAGES", nullptr), lang("LANG", "nl_NL");
        EXPECT_EQ(userLanguage(), "NLD");
    }
    {
        ScopedEnv all("LC_ALL", nullptr), messages("LC_MESSAGES", nullptr), lang("LANG", nullptr);
        EXPECT_EQ(userLanguage(), "ENU");
    }
}
