// Where the controller memory dialog opens: over the window that opened
// it, wholly on the screen.

#include "control/mem_form_place.h"

#include <gtest/gtest.h>

using control::MemFormPlace;
using engine::TRect;

TEST(MemFormPlace, CentredOverItsOwnerAndWhollyOnTheScreen) {
    // The 1600 by 1000 screen is used by most cases; two cases give their own.
    const TRect Screen{0, 0, 1600, 1000};
    // Each case gives an owner rectangle, the dialog size, the screen, and the expected dialog
    // rectangle.
    struct Case {
        const char* What;
        TRect Owner;
        int32_t Width, Height;
        TRect Screen;
        TRect Place;
    } Cases[] = {
        {"centred over a large owner",
         {100, 100, 1100, 900},
         400,
         200,
         Screen,
         {400, 400, 800, 600}},
        {"over the main window's strip at the top",
         {0, 0, 1600, 70},
         600,
         300,
         Screen,
         {500, 0, 1100, 300}},
        {"an owner at the right edge",
         {1400, 500, 1600, 600},
         600,
         300,
         Screen,
         {1000, 400, 1600, 700}},
        {"an owner off the bottom", {0, 950, 400, 1200}, 300, 300, Screen, {50, 700, 350, 1000}},
        {"a screen with a panel on top",
         {0, 0, 1600, 70},
         600,
         300,
         {0, 30, 1600, 1000},
         {500, 30, 1100, 330}},
        {"a screen smaller than the dialog",
         {0, 0, 800, 600},
         1000,
         700,
         {0, 0, 800, 600},
         {0, 0, 1000, 700}},
    };
    // Worked cases: an owner spanning 100 to 1100 centres at x 600, so a 400-wide dialog spans 400
    // to 800. An owner at the right edge centres at x 1500, giving 1200 to 1800, which is pushed
    // left to 1000 to 1600. An owner off the bottom centres at y 1075, giving 925 to 1225, which
    // is pushed up to 700 to 1000. A screen smaller than the dialog keeps the dialog at the
    // screen's corner even though it overflows.
    for (const Case& C : Cases)
        EXPECT_EQ(MemFormPlace(C.Owner, C.Width, C.Height, C.Screen), C.Place) << C.What;
}
