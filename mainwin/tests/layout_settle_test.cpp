// A layout is held until the window manager's frames are final: placed again
// whenever they change, however late that is, and let go once every window
// is framed and the frames stay put.
#include "mainwin/layout_settle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
using namespace mainwin;

// Drives TLayoutSettle through scripted timelines. Start records, at time 0, the frames the layout
// was placed with. Each Look reports the frames seen at a later time and gets back a step. After
// every PlaceAgain, Placed is called with the frames that look saw. The named reports give each
// window a first flag that every open report here sets, a framed flag and a rect, while Closed
// leaves them all at their defaults. The second test sets its own times and a window manager that
// moves the frame after every placing, so the hold has to stop by itself.
const TFrameReport Unframed{true, false, {0, 0, 1600, 52}};
const TFrameReport Main{true, true, {0, 0, 1600, 75}};
const TFrameReport ToolUnframed{true, false, {0, 75, 300, 200}};
const TFrameReport Tool{true, true, {0, 75, 308, 227}};
const TFrameReport Closed{};

/// What the hold says at each look: frames seen at a time, the step it gives.
struct TLook {
    // Time in milliseconds on the same clock as Start, which every case calls with 0.
    int64_t Ms;
    // One report per window, in the order of the case's placed list.
    std::vector<TFrameReport> Frames;
    TSettleStep Step;
};

// Turns a step into a word so a failed expectation prints readable names. The return after the
// switch covers a value outside the four enumerators.
std::string stepName(TSettleStep Step) {
    switch (Step) {
    case TSettleStep::Wait:
        return "wait";
    case TSettleStep::PlaceAgain:
        return "place again";
    case TSettleStep::Done:
        return "done";
    case TSettleStep::Dropped:
        return "dropped";
    }
    return "?";
}

TEST(LayoutSettle, TheLayoutIsPlacedAgainWheneverTheFramesChangeUntilTheyAreFinal) {
    // Trace of the first case: the main window turns framed at 2500 ms, and the look at 2700 finds
    // it unchanged and places again. The same happens when the tool window gets its frame at 4000
    // ms. Only at 4900 ms, with every window framed and nothing changed since the placing at 4200,
    // is the hold done.
    const struct {
        const char* what;
        std::vector<TFrameReport> placed;
        std::vector<TLook> looks;
        bool timedOut;
    } cases[] = {
        {"frames that come late (after a busy second) are waited for and placed by",
         {Unframed, ToolUnframed},
         {{100, {Unframed, ToolUnframed}, TSettleStep::Wait},
          {1000, {Unframed, ToolUnframed}, TSettleStep::Wait},
          {2500, {Main, ToolUnframed}, TSettleStep::Wait},
          {2700, {Main, ToolUnframed}, TSettleStep::PlaceAgain},
          {2800, {Main, ToolUnframed}, TSettleStep::Wait},
          {4000, {Main, Tool}, TSettleStep::Wait},
          {4200, {Main, Tool}, TSettleStep::PlaceAgain},
          {4300, {Main, Tool}, TSettleStep::Wait},
          {4900, {Main, Tool}, TSettleStep::Done}},
         false},
        {"a frame changing within the quiet time puts the placing off",
         {Main, ToolUnframed},
         {{100, {Main, Tool}, TSettleStep::Wait},
          {200, {Main, TFrameReport{true, true, {0, 100, 308, 252}}}, TSettleStep::Wait},
          {300, {Main, TFrameReport{true, true, {0, 100, 308, 252}}}, TSettleStep::Wait},
          {350, {Main, TFrameReport{true, true, {0, 100, 308, 252}}}, TSettleStep::PlaceAgain},
          {950, {Main, TFrameReport{true, true, {0, 100, 308, 252}}}, TSettleStep::Done}},
         false},
        {"steady frames of an unframed window are not final",
         {Main, ToolUnframed},
         {{1000, {Main, ToolUnframed}, TSettleStep::Wait},
          {14999, {Main, ToolUnframed}, TSettleStep::Wait},
          {15000, {Main, ToolUnframed}, TSettleStep::Done}},
         true},
        {"a window closed while held (the program ending) ends the hold",
         {Main, ToolUnframed},
         {{100, {Main, Tool}, TSettleStep::Wait}, {200, {Closed, Closed}, TSettleStep::Dropped}},
         false},
        {"a window opened while held ends the hold too",
         {Main, Closed},
         {{50, {Main, Closed}, TSettleStep::Wait},
          {100, {Main, ToolUnframed}, TSettleStep::Dropped}},
         false},
        {"what the first look finds open is what the hold holds",
         {Main, Closed},
         {{50, {Main, ToolUnframed}, TSettleStep::Wait},
          {100, {Main, Tool}, TSettleStep::Wait},
          {250, {Main, Tool}, TSettleStep::PlaceAgain},
          {850, {Main, Tool}, TSettleStep::Done}},
         false},
        {"a closed window is waited for by none",
         {Main, Closed},
         {{600, {Main, Closed}, TSettleStep::Done}},
         false},
        {"without a window manager the program's own placings are final",
         {Unframed, ToolUnframed},
         {{100, {Unframed, TFrameReport{true, false, {0, 90, 300, 215}}}, TSettleStep::Wait},
          {1000, {Unframed, TFrameReport{true, false, {0, 90, 300, 215}}}, TSettleStep::Wait},
          {15000, {Unframed, TFrameReport{true, false, {0, 90, 300, 215}}}, TSettleStep::Done}},
         true},
        {"a change at the cap is placed once more",
         {Unframed},
         {{14950, {Main}, TSettleStep::Wait}, {15000, {Main}, TSettleStep::PlaceAgain}},
         true},
    };
    // A fresh hold for each case, so no state from an earlier timeline carries over.
    for (const auto& c : cases) {
        TLayoutSettle Settle;
        Settle.Start(0, c.placed);
        for (const TLook& Look : c.looks) {
            // Steps are compared as words so the message names both steps together with the case
            // and the time.
            EXPECT_EQ(stepName(Settle.Look(Look.Ms, Look.Frames)), stepName(Look.Step))
                << c.what << ", at " << Look.Ms << " ms";
            // Placed stands for the layout being placed again and gives the hold the frames it
            // must now see stay put. The last case calls it at the 15000 ms cap, and the hold must
            // still end there.
            if (Look.Step == TSettleStep::PlaceAgain)
                Settle.Placed(Look.Ms, Look.Frames);
        }
        // Every timeline must end the hold, by Done or Dropped. TimedOut then tells the cap apart
        // from settled frames: the two unframed cases only end at 15000 ms and count as timed out.
        EXPECT_FALSE(Settle.Holding()) << c.what;
        EXPECT_EQ(Settle.TimedOut(), c.timedOut) << c.what;
    }
}

TEST(LayoutSettle, AWindowManagerThatKeepsAnsweringIsHeldNoLongerThanTheCap) {
    // The fourth time is 3, and the test expects exactly three placings before Done with TimedOut
    // set. A window manager that answers every placing cannot keep the layout in an endless loop
    // of placings.
    TLayoutSettle Settle(TLayoutSettle::TTimes{150, 600, 15000, 3});
    Settle.Start(0, {Unframed});
    int32_t Placings = 0;
    TSettleStep Step = TSettleStep::Wait;
    // Looks come every 50 ms. The 20000 ms bound only stops the loop if the hold never reports
    // Done.
    for (int64_t Ms = 0; Ms < 20000 && Step != TSettleStep::Done; Ms += 50) {
        // Each placing answered by a frame one pixel lower.
        Step = Settle.Look(Ms,
                           {TFrameReport{true, true, {0, int32_t(Placings), 1600, 75 + Placings}}});
        if (Step == TSettleStep::PlaceAgain) {
            ++Placings;
            // The frames reported as placed sit one pixel above those the next look returns, so
            // every look after a placing sees a change again.
            Settle.Placed(
                Ms, {TFrameReport{true, true, {0, int32_t(Placings - 1), 1600, 74 + Placings}}});
        }
    }
    EXPECT_EQ(Step, TSettleStep::Done);
    EXPECT_EQ(Placings, 3);
    EXPECT_TRUE(Settle.TimedOut());
}

} // namespace
