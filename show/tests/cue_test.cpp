/*
 * Pins the behaviour of a single TCue: its defaults and reset, the time setters and snap flags,
 * change tracking through ReadyTime, copying and joining, and above all the level it gives at a
 * time. BrightnessAt combines a fade-in from StartBrightness to Brightness, a standing level and a
 * fade-out to EndBrightness. Each fade is straight or shaped by a numbered user curve from a
 * TCurveTable, and the result is masked by the pulse pattern. Many cases feed out-of-range values,
 * as read from files, and check that levels stay within 0..1000 and curve lookups stay inside
 * their table.
 */
#include "show/cue.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace show;

namespace {

/// A cue fading in over Start..FadeInEnd to full, standing, fading out to dark.
TCue fadeCue(int32_t start, int32_t fadeInEnd, int32_t fadeOutStart, int32_t end) {
    // SetTimes takes End before FadeOutStart, so the last two arguments are swapped here. Levels 0
    // → 1000 → 0 make a straight fade of 1000 ms read one level per millisecond.
    TCue cue;
    cue.SetTimes(start, fadeInEnd, end, fadeOutStart);
    cue.StartBrightness = 0;
    cue.EndBrightness = 0;
    cue.Brightness = 1000;
    return cue;
}

// Reset must clear every edited and computed field and drop the slide; the loop holds the reset
// cue and a fresh one to identical expectations.
TEST(CueTest, NewAndResetCueCarryTheDocumentedDefaults) {
    TCue changed;
    changed.SetTimes(5, 6, 8, 7);
    changed.Brightness = 3;
    changed.Active = false;
    changed.Changed = false;
    changed.DissolveLength = 9;
    changed.Dia = std::make_shared<TDia>(1);
    changed.Reset();
    for (const TCue& cue : {TCue(), changed}) {
        EXPECT_EQ(cue.Start, 0);
        EXPECT_EQ(cue.FadeInEnd, 1000);
        EXPECT_EQ(cue.FadeOutStart, 2000);
        EXPECT_EQ(cue.End, 3000);
        EXPECT_EQ(cue.Brightness, 1000);
        EXPECT_EQ(cue.StartBrightness, 0);
        EXPECT_EQ(cue.EndBrightness, 0);
        EXPECT_EQ(cue.DissolveTime, -1);
        EXPECT_EQ(cue.DissolveLength, 0);
        EXPECT_TRUE(cue.Active);
        EXPECT_TRUE(cue.Changed);
        EXPECT_FALSE(cue.Pulse || cue.SnapIn || cue.SnapOut || cue.Selected || cue.Freezed);
        EXPECT_EQ(cue.Dia, nullptr);
        EXPECT_EQ(cue.Lane, nullptr);
    }
}

// MoveBy shifts all four times by the same amount, negative amounts included.
TEST(CueTest, SetTimesTakesStartFadeInEndEndFadeOutStartInThatOrder) {
    TCue cue;
    cue.SetTimes(10, 20, 40, 30);
    EXPECT_EQ(cue.Start, 10);
    EXPECT_EQ(cue.FadeInEnd, 20);
    EXPECT_EQ(cue.End, 40);
    EXPECT_EQ(cue.FadeOutStart, 30);
    cue.MoveBy(-5);
    EXPECT_EQ(cue.Start, 5);
    EXPECT_EQ(cue.FadeInEnd, 15);
    EXPECT_EQ(cue.End, 35);
    EXPECT_EQ(cue.FadeOutStart, 25);
}

// Switching a flag off leaves the fade times alone. Switching it on collapses the fade: FadeInEnd
// moves to Start and FadeOutStart to End.
TEST(CueTest, SnapFlagsReplaceTheCuesOwnFadesOnlyWhenSwitchedOn) {
    TCue cue;
    cue.SetSnapIn(false);
    cue.SetSnapOut(false);
    EXPECT_EQ(cue.FadeInEnd, 1000);
    EXPECT_EQ(cue.FadeOutStart, 2000);
    cue.SetSnapIn(true);
    cue.SetSnapOut(true);
    EXPECT_TRUE(cue.SnapIn && cue.SnapOut);
    EXPECT_EQ(cue.FadeInEnd, cue.Start);
    EXPECT_EQ(cue.FadeOutStart, cue.End);
}

// Changed is set when the old or new ready time lies within Start..End inclusive, or when the move
// jumps across the span. A move from 1000 to 999 counts because the old time was in the span.
TEST(CueTest, ReadyTimeMarksTheCueChangedOnlyWhenItTouchesOrCrossesTheSpan) {
    struct Case {
        int32_t from, to;
        bool changed;
    };
    // The cue spans 1000..3000.
    const Case cases[] = {
        {2000, 2000, false}, // no change
        {500, 800, false},   // stays before the span
        {3500, 4000, false}, // stays after the span
        {500, 1000, true},   // into the span at its inclusive start
        {500, 3000, true},   // into the span at its inclusive end
        {2000, 500, true},   // out of the span
        {500, 4000, true},   // jumps over the span forwards
        {4000, 500, true},   // and backwards
        {1000, 999, true},   // leaves at the start edge
    };
    for (const Case& c : cases) {
        TCue cue;
        cue.SetTimes(1000, 1000, 3000, 3000);
        cue.ReadyTime = c.from;
        cue.Changed = false;
        cue.SetReadyTime(c.to);
        EXPECT_EQ(cue.ReadyTime, c.to);
        EXPECT_EQ(cue.Changed, c.changed) << c.from << " -> " << c.to;
    }
}

// Computed fields return to their defaults, Lane is not taken and the copy's Changed stays false.
// SnapIn goes through its setter, so FadeInEnd lands on Start, 100, not 600.
TEST(CueTest, CopyFromTakesTheEditedFieldsButNotTheComputedOnesLaneOrChangedMark) {
    struct Lane : TCueLane {
    } lane;
    TCue source;
    source.SetTimes(100, 600, 5000, 4000);
    source.Group = 7;
    source.Selected = source.Freezed = source.WaitUp = source.WaitDown = source.Pulse = true;
    source.Connect = true;
    source.Active = false;
    source.Brightness = 800;
    source.StartBrightness = 100;
    source.EndBrightness = 200;
    source.UpCurve = 3;
    source.DownCurve = 4;
    source.PulseOn = 5;
    source.PulseOff = 6;
    source.SnapIn = true; // stored without moving FadeInEnd: the copy's setter moves it
    source.Dia = std::make_shared<TDia>(0x1234);
    source.TransportStart = 11;
    source.ReadyTime = 12;
    source.DissolveTime = 13;
    source.DissolveLength = 14;
    source.Lane = &lane;

    TCue copy;
    copy.Changed = false;
    copy.CopyFrom(source);
    EXPECT_EQ(copy.Start, 100);
    EXPECT_EQ(copy.FadeInEnd, 100);
    EXPECT_EQ(copy.FadeOutStart, 4000);
    EXPECT_EQ(copy.End, 5000);
    EXPECT_EQ(copy.Group, 7);
    EXPECT_TRUE(copy.Selected && copy.Freezed && copy.WaitUp && copy.WaitDown && copy.Pulse);
    EXPECT_TRUE(copy.Connect && copy.SnapIn);
    EXPECT_FALSE(copy.Active || copy.SnapOut);
    EXPECT_EQ(copy.Brightness, 800);
    EXPECT_EQ(copy.StartBrightness, 100);
    EXPECT_EQ(copy.EndBrightness, 200);
    EXPECT_EQ(copy.UpCurve, 3);
    EXPECT_EQ(copy.DownCurve, 4);
    EXPECT_EQ(copy.PulseOn, 5);
    EXPECT_EQ(copy.PulseOff, 6);
    EXPECT_EQ(copy.Dia, source.Dia);
    EXPECT_EQ(copy.TransportStart, 0);
    EXPECT_EQ(copy.ReadyTime, 0);
    EXPECT_EQ(copy.DissolveTime, -1);
    EXPECT_EQ(copy.DissolveLength, 0);
    EXPECT_EQ(copy.Lane, nullptr);
    EXPECT_FALSE(copy.Changed);
}

// With 0 → 1000 over 1000 ms, the straight fade-in level equals the elapsed time. On the fade-out,
// 2999 is one millisecond before the end and reads 1.
TEST(CueTest, LinearFadeInIsHalfWayAtItsMiddle) {
    const TCue cue = fadeCue(0, 1000, 2000, 3000);
    EXPECT_EQ(cue.BrightnessAt(0), 0);
    EXPECT_EQ(cue.BrightnessAt(500), 500);
    EXPECT_EQ(cue.BrightnessAt(999), 999);
    EXPECT_EQ(cue.BrightnessAt(1000), 1000);
    EXPECT_EQ(cue.BrightnessAt(1999), 1000);
    EXPECT_EQ(cue.BrightnessAt(2000), 1000);
    EXPECT_EQ(cue.BrightnessAt(2500), 500);
    EXPECT_EQ(cue.BrightnessAt(2999), 1);
}

// The fade-in from 200 to 600 is at 400 halfway; the fade-out from 600 to 400 is at 500 halfway.
TEST(CueTest, FadesRunBetweenTheirOwnStartAndEndLevels) {
    TCue cue = fadeCue(0, 1000, 2000, 3000);
    cue.StartBrightness = 200;
    cue.Brightness = 600;
    cue.EndBrightness = 400;
    EXPECT_EQ(cue.BrightnessAt(0), 200);
    EXPECT_EQ(cue.BrightnessAt(500), 400);
    EXPECT_EQ(cue.BrightnessAt(1500), 600);
    EXPECT_EQ(cue.BrightnessAt(2500), 500);
}

// UpCurve 1 reads curves[0]. Its 12 points split a fade into 11 intervals, so the middle of a 1000
// ms fade falls halfway between points 5 and 6 (113 and 136). That is 124.5 of 250, giving 498 of
// 1000. The reset points round a straight line, so the whole fade stays within 3 of it.
TEST(CueTest, ResetUserCurveGives498AtTheMiddleAndFadesInNearTheStraightLine) {
    const TCurveTable curves = ResetCurveTable();
    TCue straight = fadeCue(0, 1000, 2000, 3000);
    TCue curved = straight;
    curved.UpCurve = 1;
    curved.DownCurve = 1;
    EXPECT_EQ(curved.BrightnessAt(500, curves), 498);
    EXPECT_EQ(curved.BrightnessAt(2500, curves), 498);
    for (int32_t t = 0; t <= 1000; ++t)
        EXPECT_LE(std::abs(curved.BrightnessAt(t, curves) - straight.BrightnessAt(t, curves)), 3)
            << t;
}

// DownCurve 2 reads curves[1], and 1100 ms gives 100 ms per interval.
TEST(CueTest, FadeOutReadsItsCurveBackwards) {
    TCurveTable curves = ResetCurveTable();
    TCue cue = fadeCue(0, 0, 0, 1100);
    cue.DownCurve = 2;
    // Points 6 and 5 of the reset curve (136 and 113) are the levels 544 and
    // 452 around the middle of an 1100 ms fade-out.
    EXPECT_EQ(cue.FadeOutAt(500, curves), 544);
    EXPECT_EQ(cue.FadeOutAt(550, curves), 498);
    EXPECT_EQ(cue.FadeOutAt(600, curves), 452);
    // A curve that drops at once when read forwards holds the level and
    // drops at the end when read backwards.
    curves[1].Values = {0, 250, 250, 250, 250, 250, 250, 250, 250, 250, 250, 250};
    EXPECT_EQ(cue.FadeOutAt(0, curves), 1000);
    EXPECT_EQ(cue.FadeOutAt(900, curves), 1000);
    EXPECT_EQ(cue.FadeOutAt(1050, curves), 500);
}

// Curve numbers −1, 16 and 300 find no curve, so both fades read dark while the standing part
// keeps its level.
TEST(CueTest, CurveNumbersOutsideTheTableAreDark) {
    for (int16_t number : {int16_t(-1), int16_t(16), int16_t(300)}) {
        TCue cue = fadeCue(0, 1000, 2000, 3000);
        cue.UpCurve = number;
        cue.DownCurve = number;
        EXPECT_EQ(cue.BrightnessAt(500), 0) << number;
        EXPECT_EQ(cue.BrightnessAt(1500), 1000) << number;
        EXPECT_EQ(cue.BrightnessAt(2500), 0) << number;
    }
}

// The period is 250 ms from the cue's start: lit from 0 to 50 inclusive, dark from 51 to 249, lit
// again at 250. So 301 is 51 ms into the second period.
TEST(CueTest, PulsedCueIsDarkAfterItsLitTimeUntilThePeriodEnds) {
    TCue cue = fadeCue(1000, 1000, 9000, 9000);
    cue.Pulse = true;
    cue.PulseOn = 0;  // 50 ms
    cue.PulseOff = 2; // 200 ms
    EXPECT_EQ(cue.BrightnessAt(1000 + 50), 1000);
    EXPECT_EQ(cue.BrightnessAt(1000 + 51), 0);
    EXPECT_EQ(cue.BrightnessAt(1000 + 249), 0);
    EXPECT_EQ(cue.BrightnessAt(1000 + 250), 1000);
    EXPECT_EQ(cue.BrightnessAt(1000 + 301), 0);
}

// After clamping, the period is 950 ms: lit through 900, dark from 901 to 949, lit again at 950.
TEST(CueTest, PulseIndexesFromFilesAreClampedToThePulseTable) {
    TCue cue = fadeCue(0, 0, 9000, 9000);
    cue.Pulse = true;
    cue.PulseOn = 12;  // read as 9: 900 ms lit
    cue.PulseOff = -3; // read as 0: 50 ms dark
    EXPECT_EQ(cue.BrightnessAt(900), 1000);
    EXPECT_EQ(cue.BrightnessAt(901), 0);
    EXPECT_EQ(cue.BrightnessAt(949), 0);
    EXPECT_EQ(cue.BrightnessAt(950), 1000);
}

// Levels are clamped: Brightness 2000 reads as 1000, StartBrightness −500 as 0 and EndBrightness
// 30000 as 1000. So the fade-out runs from 1000 to 1000 and stays full. With UpCurve 1 and an 1100
// ms fade, 550 lies between points 5 and 6, both read as 250, giving full level.
TEST(CueTest, LevelsAndCurvePointsFromFilesAreClampedToTheirRanges) {
    TCurveTable curves = ResetCurveTable();
    curves[0].Values[5] = 400; // above the curve's top: read as 250
    curves[0].Values[6] = 400;
    TCue cue = fadeCue(0, 1100, 2000, 3000);
    cue.Brightness = 2000;
    cue.StartBrightness = -500;
    cue.EndBrightness = 30000;
    EXPECT_EQ(cue.BrightnessAt(0, curves), 0);
    EXPECT_EQ(cue.BrightnessAt(1500, curves), 1000);
    EXPECT_EQ(cue.BrightnessAt(2999, curves), 1000);
    cue.UpCurve = 1;
    EXPECT_EQ(cue.BrightnessAt(550, curves), 1000);
    for (int32_t t = 0; t < 3000; ++t) {
        const int32_t level = cue.BrightnessAt(t, curves);
        EXPECT_TRUE(level >= 0 && level <= 1000) << t;
    }
}

// The fade's final millisecond maps to the curve's end point: point 0 when read backwards, point
// 11 forwards. The reset end points give exactly EndBrightness and Brightness. A point of 125,
// half of 250, ends the fade-out halfway from 1000 to 100 (550) and the fade-in halfway from 0 to
// 1000 (500).
TEST(CueTest, CurveFadeAtItsEndGivesTheCurvesLastPointInsteadOfReadingPastTheTable) {
    TCurveTable curves = ResetCurveTable();
    TCue cue = fadeCue(0, 1000, 2000, 3000);
    cue.UpCurve = 1;
    cue.DownCurve = 1;
    cue.EndBrightness = 100;
    EXPECT_EQ(cue.FadeOutAt(3000, curves), 100);
    EXPECT_EQ(cue.FadeInAt(1000, curves), 1000);
    // A curve whose end point is not the fade's level: the fade ends there.
    curves[0].Values[0] = 125;
    EXPECT_EQ(cue.FadeOutAt(3000, curves), 550);
    curves[0].Values[11] = 125;
    EXPECT_EQ(cue.FadeInAt(1000, curves), 500);
}

// Fades of zero length, with FadeInEnd at Start and FadeOutStart at End, give their target level
// for the straight fade and curve 1 alike. This holds even a millisecond before the cue.
TEST(CueTest, FadesOfNoLengthGiveTheirTargetLevelInsteadOfDividingByZero) {
    const TCurveTable curves = ResetCurveTable();
    for (int16_t curve : {int16_t(0), int16_t(1)}) {
        TCue cue = fadeCue(1000, 1000, 3000, 3000);
        cue.StartBrightness = 100;
        cue.Brightness = 700;
        cue.EndBrightness = 300;
        cue.UpCurve = curve;
        cue.DownCurve = curve;
        EXPECT_EQ(cue.FadeInAt(1000, curves), 700) << curve;
        EXPECT_EQ(cue.FadeOutAt(3000, curves), 300) << curve;
        EXPECT_EQ(cue.BrightnessAt(1000, curves), 700) << curve;
        EXPECT_EQ(cue.BrightnessAt(999, curves), 700) << curve; // before the cue
        EXPECT_EQ(cue.BrightnessAt(3000, curves), 300) << curve;
    }
}

// Times far outside a fade clamp to its end levels for the straight fade and a curve alike, read
// against the global CurveTable.
TEST(CueTest, TimesOutsideAFadeDoNotExtrapolatePastItsLevels) {
    TCue cue = fadeCue(0, 1000, 2000, 3000);
    EXPECT_EQ(cue.FadeInAt(-2000000000, CurveTable), 0);
    EXPECT_EQ(cue.FadeOutAt(2000000000, CurveTable), 0);
    cue.UpCurve = 1;
    EXPECT_EQ(cue.FadeInAt(-2000000000, CurveTable), 0);
}

// Reset curve n is named ENVn and rises in 11 near-equal steps from 0 to 250, with only its two
// end points flagged. Index 14 holds curve 15.
TEST(CueTest, ResetCurvesAreStraightLinesNamedByNumber) {
    const TUserCurve curve = ResetUserCurve(7);
    EXPECT_EQ(curve.Name, "ENV7");
    const std::array<uint16_t, 12> values{0, 22, 45, 68, 90, 113, 136, 159, 181, 204, 227, 250};
    EXPECT_EQ(curve.Values, values);
    const std::array<uint8_t, 12> flags{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    EXPECT_EQ(curve.Flags, flags);
    EXPECT_EQ(ResetCurveTable()[14].Name, "ENV15");
}

// The cue forms an old show import makes between two level points.
TCue formCue(const TDiaRef& dia, int32_t start, int32_t end, int16_t from, int16_t to) {
    // A rising pair fades in over the whole length, and a falling pair fades out from Start. An
    // equal pair stands flat. Brightness is always the higher of the two levels.
    TCue cue;
    cue.Dia = dia;
    cue.StartBrightness = from;
    cue.EndBrightness = to;
    if (from < to) { // fades in over its whole length
        cue.SetTimes(start, end, end, end);
        cue.Brightness = to;
    } else if (from > to) { // fades out over its whole length
        cue.SetTimes(start, start, end, start);
        cue.Brightness = from;
    } else {
        cue.SetTimes(start, start, end, end);
        cue.Brightness = from;
    }
    return cue;
}

// The joins here happen only for the same slide, when the first cue's end level meets the next's
// start level and their standing levels agree. Two flats or a fall then a rise never join. A
// joined cue keeps the first cue's start and start level and takes the next cue's end, end level
// and fade-out start. It must then draw both profiles, sampled every 250 ms.
TEST(CueTest, TryJoinAbsorbsTheFollowingCueOnlyWhenBothReadAsOne) {
    const TDiaRef slide = std::make_shared<TDia>(1);
    const TDiaRef other = std::make_shared<TDia>(2);
    struct Case {
        const char* name;
        TCue first;
        TCue next;
        bool joined;
        int32_t fadeInEnd, fadeOutStart, end; // after a join
    };
    const Case cases[] = {
        {"rising then flat", formCue(slide, 0, 1000, 0, 800), formCue(slide, 1000, 4000, 800, 800),
         true, 1000, 4000, 4000},
        {"rising then falling", formCue(slide, 0, 1000, 0, 800),
         formCue(slide, 1000, 3000, 800, 0), true, 1000, 1000, 3000},
        {"flat then falling", formCue(slide, 0, 1000, 800, 800),
         formCue(slide, 1000, 3000, 800, 200), true, 0, 1000, 3000},
        {"flat then flat", formCue(slide, 0, 1000, 800, 800), formCue(slide, 1000, 2000, 800, 800),
         false, 0, 0, 0},
        {"falling then rising", formCue(slide, 0, 1000, 1000, 0),
         formCue(slide, 1000, 2000, 0, 1000), false, 0, 0, 0},
        {"another slide", formCue(slide, 0, 1000, 0, 800), formCue(other, 1000, 4000, 800, 800),
         false, 0, 0, 0},
        {"levels do not meet", formCue(slide, 0, 1000, 0, 800),
         formCue(slide, 1000, 4000, 700, 700), false, 0, 0, 0},
        {"other standing level", formCue(slide, 0, 1000, 0, 800),
         [&] {
             TCue stands = formCue(slide, 1000, 3000, 800, 600);
             stands.Brightness = 900;
             return stands;
         }(),
         false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        TCue cue = c.first;
        EXPECT_EQ(cue.TryJoin(c.next), c.joined) << c.name;
        // A refused join must leave the cue untouched, its end level included.
        if (!c.joined) {
            EXPECT_EQ(cue.FadeInEnd, c.first.FadeInEnd) << c.name;
            EXPECT_EQ(cue.FadeOutStart, c.first.FadeOutStart) << c.name;
            EXPECT_EQ(cue.End, c.first.End) << c.name;
            EXPECT_EQ(cue.EndBrightness, c.first.EndBrightness) << c.name;
            continue;
        }
        EXPECT_EQ(cue.Start, c.first.Start) << c.name;
        EXPECT_EQ(cue.FadeInEnd, c.fadeInEnd) << c.name;
        EXPECT_EQ(cue.FadeOutStart, c.fadeOutStart) << c.name;
        EXPECT_EQ(cue.End, c.end) << c.name;
        EXPECT_EQ(cue.StartBrightness, c.first.StartBrightness) << c.name;
        EXPECT_EQ(cue.EndBrightness, c.next.EndBrightness) << c.name;
        // The joined cue draws both profiles one after the other.
        for (int32_t t = c.first.Start; t < c.end; t += 250)
            EXPECT_EQ(cue.BrightnessAt(t),
                      t < c.first.End ? c.first.BrightnessAt(t) : c.next.BrightnessAt(t))
                << c.name << " at " << t;
    }
}

// Joining a snapping cue takes its SnapOut flag, and with it a fade-out collapsed onto the end at
// 2500.
TEST(CueTest, TryJoinTakesTheNextCuesSnapOut) {
    const TDiaRef slide = std::make_shared<TDia>(1);
    TCue rising = formCue(slide, 0, 1000, 0, 600);
    TCue snapping = formCue(slide, 1000, 2500, 600, 600);
    snapping.SetSnapOut(true);
    ASSERT_TRUE(rising.TryJoin(snapping));
    EXPECT_TRUE(rising.SnapOut);
    EXPECT_EQ(rising.FadeOutStart, 2500);
    EXPECT_EQ(rising.End, 2500);
}

} // namespace
