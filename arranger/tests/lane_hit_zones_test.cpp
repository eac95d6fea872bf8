// Hit zones: where a press on a sample or a slide cue lands, and how a slide
// cue's zone becomes a drag kind through its dissolves, snaps and a
// selection on several lanes.
#include "arranger/lane_hit_zones.h"

#include <gtest/gtest.h>

namespace arranger {
namespace {

TEST(LaneHitZones, AudioZonesFollowTheSamplesEdgesAndHandles) {
    struct Case {
        TEdgeColumns c;
        int32_t x, y;
        bool frozen;
        uint8_t expected;
    };
    const TEdgeColumns faded{100, 150, 300, 400};
    const TEdgeColumns unfaded{100, 100, 400, 400};
    const Case cases[] = {
        {faded, 200, 20, true, adNone},             // frozen
        {{100, 105, 110, 115}, 114, 45, false, adMove}, // narrower than 20 px: moved only whole
        {faded, 105, 45, false, adTrimStart},       // bottom-left handle
        {unfaded, 105, 45, false, adTrimStartFade}, // ... without a fade-in
        {faded, 395, 45, false, adTrimEnd},         // bottom-right handle
        {unfaded, 395, 45, false, adTrimEndFade},   // ... without a fade-out
        {faded, 103, 20, false, adTrimStart},       // fade-in area, near the start
        {faded, 147, 20, false, adFadeIn},          // ... near its end
        {faded, 120, 20, false, adTrimStartFade},   // ... in between
        {{100, 105, 300, 400}, 103, 20, false, adTrimStartFade}, // a short fade-in
        {faded, 303, 20, false, adFadeOut},
        {faded, 397, 20, false, adTrimEnd},
        {faded, 350, 20, false, adTrimEndFade},
        {{100, 150, 395, 400}, 397, 20, false, adTrimEndFade}, // a short fade-out
        {faded, 200, 20, false, adMove},            // the middle
        {faded, 200, 5, false, adFades},            // top strip with fades
        {unfaded, 200, 5, false, adMove},           // top strip without
        {faded, 158, 5, false, adFadeIn},           // top handle of the fade-in end
        {faded, 292, 5, false, adFadeOut},          // top handle of the fade-out start
        {faded, 152, 20, false, adFadeIn},          // just behind the fade-in end
        {{145, 150, 300, 400}, 152, 20, false, adTrimStartFade}, // ... of a fade-in under 10 px
        {faded, 297, 20, false, adFadeOut},
        {{100, 150, 300, 305}, 298, 20, false, adTrimEndFade},
        {{100, 190, 200, 400}, 195, 5, false, adMove}, // fades 10 px apart: nothing between
    };
    for (const Case& c : cases)
        EXPECT_EQ(AudioHitZone(c.c, c.x, c.y, 50, c.frozen), c.expected)
            << c.c.s << "/" << c.c.fi << "/" << c.c.fo << "/" << c.c.e << " at " << c.x << "," << c.y;
}

TEST(LaneHitZones, SlideZonesFollowTheCuesEdgesAndHandles) {
    struct Case {
        TEdgeColumns c;
        int32_t x, y;
        uint8_t expected;
    };
    const TEdgeColumns cue{100, 150, 300, 400};
    const Case cases[] = {
        {{100, 105, 110, 115}, 101, 20, sdMove},
        {cue, 105, 45, sdStart},
        {cue, 395, 45, sdEnd},
        {cue, 103, 20, sdStart},
        {cue, 120, 20, sdStartFade},
        {cue, 147, 20, sdFadeIn},
        {{100, 105, 300, 400}, 103, 20, sdStartFade},
        {cue, 303, 20, sdFadeOut},
        {cue, 350, 20, sdEndFade},
        {cue, 397, 20, sdEnd},
        {{100, 150, 395, 400}, 397, 20, sdEndFade},
        {{100, 150, 165, 400}, 160, 20, sdMove}, // fades under 20 px apart
        {cue, 153, 20, sdFadeIn},
        {{145, 150, 300, 400}, 153, 20, sdStartFade},
        {cue, 297, 20, sdFadeOut},
        {{100, 150, 300, 305}, 297, 20, sdEndFade},
        {cue, 200, 20, sdMove},
        {cue, 158, 5, sdFadeIn},   // top strip
        {cue, 292, 5, sdFadeOut},
        {cue, 200, 5, sdStand},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SlideHitZone(c.c, c.x, c.y, 50, false), c.expected)
            << c.c.s << "/" << c.c.fi << "/" << c.c.fo << "/" << c.c.e << " at " << c.x << "," << c.y;
    EXPECT_EQ(SlideHitZone(cue, 200, 20, 50, true), sdNone);
}

TEST(LaneHitZones, SlideZonesAreRemappedByDissolvesAndSnaps) {
    struct Case {
        uint8_t zone;
        TCueJoins joins; // previous, next, snap in, snap out
        uint8_t expected;
    };
    const Case cases[] = {
        {sdStart, {true, false}, sdDissolveMove},
        {sdStartFade, {true, false}, sdDissolveMove},
        {sdFadeIn, {true, false}, sdDissolveIn},
        {sdFadeOut, {false, true}, sdDissolveOut},
        {sdFadeOut, {true, false}, sdFadeOut},
        {sdMove, {true, true}, sdStandJoined},
        {sdMove, {false, true}, sdMoveKeepEnd},
        {sdMove, {true, false}, sdMoveKeepStart},
        {sdMove, {false, false}, sdMove},
        {sdStand, {true, true}, sdStandJoined},
        {sdStand, {false, true}, sdStandNext},
        {sdStand, {true, false}, sdStandPrev},
        {sdStart, {false, false, true}, sdStartFade},  // snap-in: start and fade-in end stay together
        {sdFadeIn, {false, false, true}, sdStartFade},
        {sdFadeOut, {false, false, false, true}, sdEndFade},
        {sdEnd, {false, false, false, true}, sdEndFade},
        {sdEnd, {true, true}, sdEnd},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SlideDragKind(c.zone, c.joins), c.expected) << int(c.zone);
    for (const uint8_t kind : {sdMove, sdStandJoined, sdMoveKeepStart, sdMoveKeepEnd})
        EXPECT_TRUE(SlideKindMovesWithSelection(kind)) << int(kind);
    for (const uint8_t kind : {sdStart, sdStand, sdStandPrev, sdDissolveIn})
        EXPECT_FALSE(SlideKindMovesWithSelection(kind)) << int(kind);
}

} // namespace
} // namespace arranger
