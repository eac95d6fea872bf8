// The five fixed layouts as tables for three screens, and what holds every
// window on the screen whatever the screen's size.
#include "mainwin/window_layout.h"

#include <gtest/gtest.h>

#include <string>

namespace {
using namespace mainwin;
using A = TWindowAction;

// What differs between the layouts, per screen: the virtual screen's left
// edge, the tray window's width, the light table, the arranger, the title
// editor and the controller window. The actions and the rest follow below.
// The controller window keeps its layout's left and size but stands below
// the main window (110 high here), off its menu and tool bar.
struct LayoutRow {
    // The layout and the screen given to ComputeLayout; the other fields hold only what varies
    // from row to row, and expectedPlan derives the rest.
    TLayout Layout;
    TLayoutInput Input;
    int32_t VirtualScreenLeft;
    int32_t TrayWidth;
    TRect LightTable;
    // Left, top and width (not right), then a fourth value that is 0 in every row; in V the width
    // is the screen's less the 166-pixel title editor column, e.g. 1024 - 166 = 858.
    TArrangerPlacement Arranger;
    TRect TitleEditor;
    TRect Controller;
};

// Screen width, screen height and main window height, then two values. In the tables they act as
// the tray window's height (arranger top 260 = 110 + 150) and the arranger's height (V's title
// editor bottom 660 = 260 + 400).
constexpr TLayoutInput Xga{1024, 768, 110, 150, 400};
// In III the virtual screen stands 208 pixels from the right edge (1920 - 1712). In IV and V it
// stands 208 pixels left of the light table (1088 - 880), and the tray window is exactly as wide
// as the space left of it.
constexpr TLayoutInput FullHd{1920, 1080, 110, 150, 700};
// The light table ends 50 pixels short of the right edge in IV (974 at 1024) but reaches it in V;
// its left edge is the same in both.
constexpr TLayoutInput Vga{640, 480, 110, 150, 200};

// Light table columns: 7 at 1024 (364 pixels), 16 at 1920 (832), 4 at 640 (208).
const LayoutRow Rows[] = {
    {TLayout::I, Xga, 0, 1024, {}, {0, 110, 1024, 0}, {}, {690, 110, 1014, 198}},
    {TLayout::II, Xga, 0, 1024, {}, {0, 260, 1024, 0}, {}, {690, 110, 1014, 198}},
    {TLayout::III, Xga, 816, 816, {}, {0, 260, 1024, 0}, {}, {690, 110, 1014, 198}},
    {TLayout::IV, Xga, 452, 452, {660, 110, 974, 270}, {0, 260, 1024, 0}, {}, {690, 110, 1014, 198}},
    {TLayout::V, Xga, 452, 452, {660, 110, 1024, 270}, {166, 260, 858, 0}, {0, 260, 166, 660}, {743, 110, 1018, 174}},

    {TLayout::I, FullHd, 0, 1920, {}, {0, 110, 1920, 0}, {}, {690, 110, 1910, 198}},
    {TLayout::II, FullHd, 0, 1920, {}, {0, 260, 1920, 0}, {}, {690, 110, 1910, 198}},
    {TLayout::III, FullHd, 1712, 1712, {}, {0, 260, 1920, 0}, {}, {690, 110, 1910, 198}},
    {TLayout::IV, FullHd, 880, 880, {1088, 110, 1870, 270}, {0, 260, 1920, 0}, {}, {690, 110, 1910, 198}},
    {TLayout::V, FullHd, 880, 880, {1088, 110, 1920, 270}, {166, 260, 1754, 0}, {0, 260, 166, 960}, {743, 110, 1914, 174}},

    // Narrower than 700: the controller window goes to (500, 22), 140 wide (below the main window).
    {TLayout::I, Vga, 0, 640, {}, {0, 110, 640, 0}, {}, {500, 110, 640, 198}},
    {TLayout::II, Vga, 0, 640, {}, {0, 260, 640, 0}, {}, {500, 110, 640, 198}},
    {TLayout::III, Vga, 432, 432, {}, {0, 260, 640, 0}, {}, {500, 110, 640, 198}},
    {TLayout::IV, Vga, 224, 224, {432, 110, 590, 270}, {0, 260, 640, 0}, {}, {500, 110, 640, 198}},
    {TLayout::V, Vga, 224, 224, {432, 110, 640, 270}, {166, 260, 474, 0}, {0, 260, 166, 460}, {500, 110, 640, 198}},
};

TLayoutPlan expectedPlan(const LayoutRow& row) {
    const TLayoutInput& in = row.Input;
    const int layout = static_cast<int>(row.Layout);
    TLayoutPlan p;
    p.MainWidth = in.ScreenWidth;
    if (layout >= 3)
        p.ScreenScale = 1020;
    p.MarkerList = layout == 5 ? TRectWindow{A::Close, {100, 100, 400, 250}} : TRectWindow{};
    p.TitleEditor = {layout == 5 ? A::Show : A::Close, row.TitleEditor};
    p.LightTable = {layout >= 4 ? A::Show : A::Close, row.LightTable};
    p.Tray = {layout == 1 ? A::Close : A::Show, 0, in.MainHeight, row.TrayWidth, 3};
    p.VirtualScreen = {layout >= 3 ? A::Show : A::Close, row.VirtualScreenLeft, layout >= 3 ? in.MainHeight : 0};
    p.Arranger = row.Arranger;
    const TRect& c = row.Controller;
    // Corners become left, top, width and height, e.g. Xga's {690, 110, 1014, 198} gives 324 by
    // 88; both flags are expected true in every layout.
    p.Controller = {true, c.Left, c.Top, c.Width(), c.Height(), true};
    if (layout >= 2)
        p.CutterWindowRect = TRect{0, in.ScreenHeight / 2, in.ScreenWidth, in.ScreenHeight};
    return p;
}

TEST(WindowLayout, FixedLayoutsPlaceEveryWindowAsTheirTableSays) {
    for (const LayoutRow& row : Rows) {
        // Names the failing row by layout and screen width, since all fifteen rows run in this one
        // test.
        SCOPED_TRACE("layout " + std::to_string(static_cast<int>(row.Layout)) + " at " +
                     std::to_string(row.Input.ScreenWidth));
        const TLayoutPlan plan = ComputeLayout(row.Layout, row.Input);
        const TLayoutPlan expected = expectedPlan(row);
        // Every fixed layout puts the main window at the origin, at the full screen width.
        EXPECT_EQ(plan.MainLeft, 0);
        EXPECT_EQ(plan.MainTop, 0);
        EXPECT_EQ(plan.MainWidth, expected.MainWidth);
        EXPECT_EQ(plan.ScreenScale, expected.ScreenScale);
        EXPECT_FALSE(plan.LaneRows) << "the fixed layouts leave the lane buttons alone";
        EXPECT_EQ(plan.MarkerList, expected.MarkerList);
        EXPECT_EQ(plan.TitleEditor, expected.TitleEditor);
        EXPECT_EQ(plan.LightTable, expected.LightTable);
        EXPECT_EQ(plan.Tray, expected.Tray);
        EXPECT_EQ(plan.VirtualScreen, expected.VirtualScreen);
        EXPECT_EQ(plan.Arranger, expected.Arranger);
        EXPECT_EQ(plan.Controller, expected.Controller);
        EXPECT_EQ(plan.CutterWindowRect, expected.CutterWindowRect);
    }
}

TEST(WindowLayout, ControllerWindowWithoutRoomTakesTheNarrowPlace) {
    struct Case {
        TLayout Layout;
        int32_t Width;
        TRect Controller;
    } cases[] = {
        {TLayout::I, 701, {690, 100, 691, 188}},  // one pixel of width is still the formula's
        {TLayout::I, 700, {500, 100, 640, 188}},  // no width left
        {TLayout::II, 700, {500, 100, 640, 188}}, // I's rule from 700 on, which leaves no width
        {TLayout::V, 749, {500, 100, 640, 188}},  // 743 + (749 - 749): no width
        {TLayout::V, 750, {743, 100, 744, 164}},
        {TLayout::V, 600, {460, 100, 600, 188}},  // the narrow place, moved onto the screen
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.Layout)) + " at " + std::to_string(c.Width));
        // The main window is 100 high, so every expected top is 100 instead of the tables' 110.
        const TWindowPlacement p = ComputeLayout(c.Layout, {c.Width, 480, 100, 150, 200}).Controller;
        // Turned back into corners to compare with the case's rectangle.
        EXPECT_EQ((TRect{p.Left, p.Top, p.Left + p.Width, p.Top + p.Height}), c.Controller);
    }
}

TEST(WindowLayout, LayoutVsTitleEditorColumnTakesTheTitleEditorsFrame) {
    // A window manager's borders make the title editor wider than the 166
    // pixels its inside needs: the arranger stands right of its frame.
    for (const auto& [framed, column] : {std::pair{0, 166}, std::pair{168, 168}, std::pair{100, 166}}) {
        TLayoutInput in = Xga;
        in.TitleEditorWidth = framed;
        const TLayoutPlan p = ComputeLayout(TLayout::V, in);
        // The arranger starts at the column and fills the rest of the width. The title editor
        // takes the column from 260 down to 660 (260 plus the 400-pixel arranger).
        EXPECT_EQ(p.Arranger, (TArrangerPlacement{column, 260, 1024 - column, 0})) << framed;
        EXPECT_EQ(p.TitleEditor.Rect, (TRect{0, 260, column, 660})) << framed;
    }
}

// Besides lying within w by h, a rectangle must not have its corners in the wrong order.
bool onScreen(const TRect& r, int32_t w, int32_t h) {
    return r.Left >= 0 && r.Top >= 0 && r.Right <= w && r.Bottom <= h && r.Width() >= 0 && r.Height() >= 0;
}

TEST(WindowLayout, EveryLayoutKeepsEveryWindowOnAnyScreen) {
    // Widths and heights from 0 upward, past both controller thresholds (700 and 749) and beyond
    // the tables' screens. The arranger height of 5000 fits no screen.
    for (int32_t w : {0, 100, 207, 320, 699, 700, 749, 800, 1024, 4096})
        for (int32_t h : {0, 120, 480, 2160})
            for (int layout = 1; layout <= 5; ++layout) {
                SCOPED_TRACE(std::to_string(layout) + " at " + std::to_string(w) + "x" + std::to_string(h));
                const TLayoutPlan p = ComputeLayout(static_cast<TLayout>(layout), {w, h, 110, 150, 5000});
                // The main window is checked as a strip of no height at its top, allowed one pixel
                // below the screen's height.
                EXPECT_TRUE(onScreen({p.MainLeft, p.MainTop, p.MainLeft + p.MainWidth, p.MainTop}, w, h + 1));
                // Tray and arranger are checked only across, as strips at top 0; a missing cutter
                // rectangle counts as the empty rectangle.
                for (const TRect& r : {p.MarkerList.Rect, p.TitleEditor.Rect, p.LightTable.Rect,
                                       p.CutterWindowRect.value_or(TRect{}),
                                       TRect{p.Controller.Left, p.Controller.Top, p.Controller.Left + p.Controller.Width,
                                             p.Controller.Top + p.Controller.Height},
                                       TRect{p.Tray.Left, 0, p.Tray.Left + p.Tray.Width, 0},
                                       TRect{p.Arranger.Left, 0, p.Arranger.Left + p.Arranger.Width, 0}})
                    EXPECT_TRUE(onScreen(r, w, h));
                // Rows stay between 1 and TrayMaxRows for every input.
                EXPECT_GE(p.Tray.Rows, 1);
                EXPECT_LE(p.Tray.Rows, TrayMaxRows);
                EXPECT_GE(p.VirtualScreen.Left, 0);
                EXPECT_GE(p.VirtualScreen.Top, 0);
            }
}

TEST(WindowLayout, HoldingCutsAndMovesRectanglesOntoTheScreenAndMendsTheLaneRows) {
    // A rectangle that fits is moved and keeps its size: 100 by 100 from (-50, -20) to (0, 0), and
    // from (600, 400) back by 60 and 20.
    EXPECT_EQ(HoldRectToScreen({-50, -20, 50, 80}, 640, 480), (TRect{0, 0, 100, 100}));
    EXPECT_EQ(HoldRectToScreen({600, 400, 700, 500}, 640, 480), (TRect{540, 380, 640, 480}));
    // A rectangle wider than the screen is cut to it. The extreme case keeps one pixel at the
    // right edge (639 to 640) and cuts its height to the screen's.
    EXPECT_EQ(HoldRectToScreen({-5000, 10, 5000, 20}, 640, 480), (TRect{0, 10, 640, 20}));
    EXPECT_EQ(HoldRectToScreen({INT32_MAX - 1, INT32_MIN, INT32_MAX, INT32_MAX}, 640, 480),
              (TRect{639, 0, 640, 480}));
    EXPECT_EQ(HoldRectToScreen({300, 300, 200, 200}, 640, 480), (TRect{300, 300, 300, 300}))
        << "corners in the wrong order give an empty rectangle";

    TLayoutPlan plan;
    // Tray at -10, 9000 wide with 40 rows, below the bottom edge: held to left 0, the screen's
    // width and 1 row, with its top moved up from 470 to 442.
    plan.Tray = {A::Show, -10, 470, 9000, 40};
    // Extreme left and top, a negative width and a fourth value of 99 become 640, 0, 0 and 28.
    plan.Arranger = {INT32_MAX, INT32_MIN, -3, 99};
    // 5000 comes back to 432, which is 208 pixels short of the right edge as in layout III at 640.
    plan.VirtualScreen = {A::Show, 5000, -5};
    TLaneRows rows = DefaultLaneRows();
    rows[5].Number = 4; // lane 4 twice, lane 5 never
    plan.LaneRows = rows;
    // A lane order that is not a permutation is replaced as a whole by the default rows.
    HoldToScreen(plan, 640, 480);
    EXPECT_EQ(plan.Tray, (TTrayPlacement{A::Show, 0, 442, 640, 1}));
    EXPECT_EQ(plan.Arranger, (TArrangerPlacement{640, 0, 0, 28}));
    EXPECT_EQ(plan.VirtualScreen, (TVirtualScreenPlacement{A::Show, 432, 0}));
    EXPECT_EQ(plan.LaneRows, DefaultLaneRows());
}

TEST(WindowLayout, DefaultLaneRowsAreTheLanesInOrderWithTheLastFiveAudioLanesUp) {
    const TLaneRows rows = DefaultLaneRows();
    for (int32_t i = 0; i < LaneRowCount; ++i) {
        EXPECT_EQ(rows[i].Number, i);
        // Lanes 3 to 7 are the only ones not active.
        EXPECT_EQ(rows[i].Active, i < 3 || i > 7) << i;
    }
    EXPECT_TRUE(IsLaneOrder(rows));
    TLaneRows swapped = rows;
    // Any permutation counts as a lane order; a number outside 0 to 27 does not.
    std::swap(swapped[0].Number, swapped[27].Number);
    EXPECT_TRUE(IsLaneOrder(swapped));
    for (int32_t bad : {-1, 28}) {
        TLaneRows out = rows;
        out[10].Number = bad;
        EXPECT_FALSE(IsLaneOrder(out)) << bad;
    }
}

} // namespace
