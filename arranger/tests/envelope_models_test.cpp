// The envelope control and the curve window without their windows: point
// insertion, the hit rule, move limits, the "OBJ" point stream against
// bytes written by hand and rescaled on reading, the curves shown, edited
// and written back, the question on Cancel, and the locator preview.
#include "arranger/envelope_form_model.h"
#include "arranger/envelope_model.h"

#include "arranger/tests/editor_host_fake.h"
#include "arranger/tests/lane_fixtures.h"
#include "engine/class_errors.h"
#include "show/language_texts.h"

#include <gtest/gtest.h>

namespace arranger {
namespace {

using engine::TMMEnvelopePoint;

// Collects each point's X and Y in index order, so a whole envelope can be compared with one
// EXPECT_EQ against a Points list.
std::vector<std::pair<int32_t, int32_t>> pointsOf(const TEnvelopeModel& e) {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (int32_t i = 0; i < e.PointCount(); ++i)
        out.push_back({e.Point(i).X, e.Point(i).Y});
    return out;
}

using Points = std::vector<std::pair<int32_t, int32_t>>;

// Appends V as four bytes, least significant first: 1000 = 0x3E8 gives E8 03 00 00. Casting to
// uint32_t first keeps the shift defined for negative values.
void putI32(std::vector<uint8_t>& b, int32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(uint32_t(v) >> (8 * i)));
}

// A fresh model holds two end points at X 0 and 1000 with Y 500. An insertion at an X that is
// taken, or outside the ends, returns false and leaves the points as they were.
TEST(EnvelopeControlTest, InsertionIsRefusedOnTakenXAndOutsideTheEnds) {
    TEnvelopeModel e;
    EXPECT_EQ(pointsOf(e), (Points{{0, 500}, {1000, 500}}));
    // Both ends are taken, and -5 and 1500 lie beyond them.
    for (int32_t x : {0, 1000, -5, 1500})
        EXPECT_FALSE(e.InsertPoint(TMMEnvelopePoint(x, 100, false), false)) << x;
    EXPECT_TRUE(e.InsertPoint(TMMEnvelopePoint(250, 100, false), false));
    // The refusal depends on X alone: a different Y at 250 does not make room for a second point.
    EXPECT_FALSE(e.InsertPoint(TMMEnvelopePoint(250, 900, false), false));
    EXPECT_EQ(pointsOf(e), (Points{{0, 500}, {250, 100}, {1000, 500}}));
    e.Reset();
    EXPECT_EQ(pointsOf(e), (Points{{0, 500}, {1000, 500}}));
}

// A press hits a point when its squared pixel distance is at most (point size - 1) squared. The
// messages below take that limit as 25.
TEST(EnvelopeControlTest, APressHitsTheNearestPointWithinPointSizeLessOne) {
    TEnvelopeModel e;
    // Setting the range and the display range to the same 0..11 x 0..250 puts the points at 5 and
    // 6 in columns far enough apart to be told apart.
    e.SetRange(0, 11, 0, 250, 0);
    e.SetDisplayRange(0, 11, 0, 250);
    e.InsertPoint(TMMEnvelopePoint(5, 125, false), false);
    e.InsertPoint(TMMEnvelopePoint(6, 125, false), false);
    const int32_t x5 = e.ValueToX(5);
    const int32_t x6 = e.ValueToX(6);
    const int32_t y = e.ValueToY(125);
    // Offset (4, 3) gives 16 + 9 = 25, which is still inside the limit. Index 1 is the point at 5,
    // because index 0 is the left end.
    EXPECT_EQ(e.HitPoint(x5 + 4, y + 3), 1) << "25 = (6 - 1)^2 still hits";
    // Offset (-5, 1) gives 25 + 1 = 26, which is outside the limit, so -1 means no point was hit.
    EXPECT_EQ(e.HitPoint(x5 - 5, y + 1), -1) << "26 does not";
    // One pixel left of the point at 6 is nearest to that point, index 2.
    EXPECT_EQ(e.HitPoint(x6 - 1, y), 2);
    EXPECT_EQ(e.PointAtPos(x5 + 4, y + 3), 1) << "the mouse uses the same rule";

    // The loop finds the first value from 400 up whose column equals the next value's column. Both
    // points then sit at distance zero from that pixel, and HitPoint returns the lower index.
    TEnvelopeModel tie; // 0..1000 on 200 pixels: neighbouring values share columns
    int32_t x = 400;
    while (tie.ValueToX(x) != tie.ValueToX(x + 1))
        ++x;
    tie.InsertPoint(TMMEnvelopePoint(x, 500, false), false);
    tie.InsertPoint(TMMEnvelopePoint(x + 1, 500, false), false);
    EXPECT_EQ(tie.HitPoint(tie.ValueToX(x), tie.ValueToY(500)), 1) << "the first on a tie";
}

// LimitSelectionMove only narrows the bounds it is given. With the point (3, 100) selected, its
// neighbours at X 0 and 6 allow X 1..5, so -2..+2. The range 0..250 allows -100..+150 in Y.
TEST(EnvelopeControlTest, TheSelectionMovesBetweenItsUnselectedNeighboursInsideTheRange) {
    TEnvelopeModel e;
    e.SetRange(0, 11, 0, 250, 0);
    e.InsertPoint(TMMEnvelopePoint(3, 100, false), false);
    e.InsertPoint(TMMEnvelopePoint(6, 200, false), false);
    e.SelectPoint(1, true);
    // The bounds start wide so that only the model's own limits remain after the call.
    int64_t leastDX = -1000, mostDX = 1000, leastDY = -1000, mostDY = 1000;
    e.LimitSelectionMove(leastDX, mostDX, leastDY, mostDY);
    EXPECT_EQ(std::tie(leastDX, mostDX, leastDY, mostDY), std::make_tuple(-2, 2, -100, 150));
    // Once (6, 200) is selected as well, the unselected neighbours become 0 and 11. That allows -2
    // from 3 and +4 from 6 (10 < 11). In Y it allows -100 from 100 and +50 from 200.
    e.SelectPoint(2, true);
    leastDX = -1000, mostDX = 1000, leastDY = -1000, mostDY = 1000;
    e.LimitSelectionMove(leastDX, mostDX, leastDY, mostDY);
    EXPECT_EQ(std::tie(leastDX, mostDX, leastDY, mostDY), std::make_tuple(-2, 4, -100, 50))
        << "selected neighbours move together";
}

// A fresh model's stream is built byte by byte: the signature and two header bytes, four int32
// values, a count byte and a zero byte. Each point follows as a length-prefixed class name, X, Y
// and a zero byte. That makes 5 + 16 + 2 + 2 x (1 + 14 + 4 + 4 + 1) = 71 bytes.
TEST(EnvelopeControlTest, TwoEndPointsStreamAsTheBytesWrittenByHand) {
    TEnvelopeModel e;
    std::vector<uint8_t> expected = {'O', 'B', 'J', 0, 1};
    for (int32_t v : {0, 1000, 0, 1000})
        putI32(expected, v);
    expected.push_back(2);
    expected.push_back(0);
    for (int32_t x : {0, 1000}) {
        expected.push_back(14);
        for (char c : std::string("TEnvelopePoint"))
            expected.push_back(uint8_t(c));
        putI32(expected, x);
        putI32(expected, 500);
        expected.push_back(0);
    }
    ASSERT_EQ(expected.size(), 71u);
    engine::TMemoryStream out;
    e.WritePoints(out);
    EXPECT_EQ(out.Bytes(), expected);

    // Reading replaces every point: the point inserted at 300 is gone afterwards.
    TEnvelopeModel back;
    back.InsertPoint(TMMEnvelopePoint(300, 10, false), false);
    engine::TMemoryStream in(expected);
    back.ReadPoints(in);
    EXPECT_EQ(pointsOf(back), (Points{{0, 500}, {1000, 500}}));
}

// The writer uses 0..11 x 0..250, and Reset places its ends in that range. The reader rescales to
// its own 0..1000 ranges. X 5 becomes 5 x 1000 / 11 = 454.5, truncated to 454, and Y 125 becomes
// 500. The selected flag written with the point is not kept after reading.
TEST(EnvelopeControlTest, ACurveStreamIsRescaledToTheReadersRanges) {
    TEnvelopeModel curve;
    curve.SetRange(0, 11, 0, 250, 0);
    curve.Reset();
    curve.InsertPoint(TMMEnvelopePoint(5, 125, true), false);
    engine::TMemoryStream stream;
    curve.WritePoints(stream);
    TEnvelopeModel reader; // 0..1000 x 0..1000
    engine::TMemoryStream in(stream.Bytes());
    reader.ReadPoints(in);
    EXPECT_EQ(pointsOf(reader), (Points{{0, 0}, {454, 500}, {1000, 0}}));
    EXPECT_FALSE(reader.IsPointSelected(1));

    // Another signature, the engine's "ENV" stream or a truncated one keep
    // the points.
    std::vector<uint8_t> bytes = stream.Bytes();
    // Three inputs fail: the first 40 bytes of a valid stream, the engine envelope's own point
    // data, and a wrong signature. Each one throws EStreamError and leaves the reader's points as
    // they were.
    engine::TMMEnvelopeModel engineEnvelope;
    engine::TMemoryStream env;
    engineEnvelope.Points().WriteData(env);
    for (std::vector<uint8_t> bad : {std::vector<uint8_t>(bytes.begin(), bytes.begin() + 40),
                                     env.Bytes(), std::vector<uint8_t>{'O', 'B', 'X', 0}}) {
        engine::TMemoryStream s(bad);
        EXPECT_THROW(reader.ReadPoints(s), engine::EStreamError);
        EXPECT_EQ(pointsOf(reader), (Points{{0, 0}, {454, 500}, {1000, 0}}));
    }
}

// Each test loads the stub language library and starts from a fresh curve table. Curve index 2 is
// given twelve flags, values and a name, and the envelope is given a fixed pixel size.
class CurveWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(show::LoadLanguageLibrary(KL4STR_STUB_FILE));
        curves = show::ResetCurveTable();
        // Curve 3: points at 2 and 5, named.
        show::TUserCurve& c = curves[2];
        // A set flag marks a position as a point. Here those are the ends 0 and 11 and the inner
        // points at 2 and 5, with Y read from Values at the same positions.
        c.Flags = {1, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1};
        c.Values = {0, 10, 40, 60, 80, 250, 240, 230, 220, 210, 200, 250};
        c.Name = "Soft \xE9";
        // With an empty name, the tab shows a default caption, which Ok then stores.
        curves[4].Name.clear();
        envelope.SetBounds(221, 101);
    }
    void TearDown() override { show::FreeLanguageLibrary(); }
    /// A cue on slide lane Lane from Start to End using curve Up / Down.
    void cueUsing(int32_t Lane, int32_t Start, int32_t End, int16_t Up, int16_t Down) {
        // The fade-in lasts 1100 ms from Start, and the fade-out lasts 2200 ms before End.
        show::TCue c = lanetest::cueAt(Start, Start + 1100, End - 2200, End);
        c.UpCurve = Up;
        c.DownCurve = Down;
        ASSERT_TRUE(host.slide[std::size_t(Lane)]->AddCue(c));
    }
    /// Presses the inner point at X and drags it to X + 1 (one step right).
    void dragPoint(int32_t X, int32_t Value) {
        // The order matters: the press picks the point, the move with the left button held drags
        // it one X step, and the release ends the drag.
        const int32_t px = envelope.ValueToX(X);
        const int32_t py = envelope.ValueToY(Value);
        envelope.ButtonDown(engine::TMouseButton::mbLeft, 0, px, py);
        envelope.ButtonMove(engine::ssLeft, envelope.ValueToX(X + 1), py);
        envelope.ButtonUp(engine::TMouseButton::mbLeft, 0, envelope.ValueToX(X + 1), py);
    }

    show::TCurveTable curves;
    TEnvelopeModel envelope;
    testing::TFakeEditorHost host;
};

// Walking every tab without an edit leaves Changed false. After Ok, the table differs from the
// original only in curve 4's default name. The single-byte name appears in the caption as its
// UTF-8 form.
TEST_F(CurveWindowTest, CurvesShowWithTheirPointsAndComeBackUnchanged) {
    const show::TCurveTable before = curves;
    {
        TEnvelopeFormModel window(envelope, &host, curves);
        EXPECT_EQ(window.TabCaptions()[2], "Soft \xC3\xA9");
        EXPECT_EQ(window.TabCaptions()[4], "ENV5");
        EXPECT_EQ(pointsOf(envelope), (Points{{0, 0}, {11, 250}}));
        window.ChangeTab(2);
        EXPECT_EQ(pointsOf(envelope), (Points{{0, 0}, {2, 40}, {5, 250}, {11, 250}}));
        EXPECT_EQ(window.Name(), "Soft \xC3\xA9");
        for (int32_t tab = 0; tab < show::UserCurveCount; ++tab)
            window.ChangeTab(tab);
        EXPECT_FALSE(window.Changed());
        window.Ok();
    }
    show::TCurveTable expected = before;
    expected[4].Name = "ENV5";
    EXPECT_EQ(curves, expected) << "the 15 curves round-trip";
}

TEST_F(CurveWindowTest, EditsAreStoredFromThePolylineAndScalingStopsAtTheTop) {
    TEnvelopeFormModel window(envelope, &host, curves);
    window.ChangeTab(2);
    // ScaleUp changes nothing when an inner point is already at the top, 250.
    window.ScaleUp(); // the point at 5 touches 250 already
    EXPECT_EQ(pointsOf(envelope), (Points{{0, 0}, {2, 40}, {5, 250}, {11, 250}}));
    // ScaleDown scales the inner points, 40 to 36 and 250 to 225, and leaves both ends where they
    // are.
    window.ScaleDown();
    EXPECT_EQ(pointsOf(envelope), (Points{{0, 0}, {2, 36}, {5, 225}, {11, 250}}))
        << "the ends stay at the fade's levels";
    window.SetName("Steep");
    // Switching tabs stores the edited curve before Ok writes the table. The flags stay the same
    // because the points keep their X.
    window.ChangeTab(0);
    window.Ok();
    const show::TUserCurve& c = curves[2];
    EXPECT_EQ(c.Name, "Steep");
    EXPECT_EQ(c.Flags, (std::array<uint8_t, 12>{1, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(c.Values[2], 36);
    EXPECT_EQ(c.Values[5], 225);
    // Position 8 lies between (5, 225) and (11, 250): 225 + 25 x 3 / 6 = 237.5, truncated to 237.
    EXPECT_EQ(c.Values[8], 237) << "between the points from the line (truncated)";
    EXPECT_EQ(host.take(),
              (std::vector<std::string>{"publish curves", "modified", "repaint slide lanes"}));

    // A second window on the edited table resets tab 0 to its two ends, and that counts as a
    // change.
    TEnvelopeFormModel again(envelope, &host, curves);
    again.ResetCurve();
    EXPECT_EQ(pointsOf(envelope), (Points{{0, 0}, {11, 250}}));
    EXPECT_TRUE(again.Changed());
}

TEST_F(CurveWindowTest, CancelAfterAChangeAsks) {
    const show::TCurveTable before = curves;
    struct Case {
        TAnswer answer;
        bool closes, keeps;
    };
    // Cancel keeps the window open and the table untouched. No closes and discards the edit. Yes
    // closes and stores it. The table is restored before each case.
    for (const Case& c : {Case{TAnswer::Cancel, false, false}, Case{TAnswer::No, true, false},
                          Case{TAnswer::Yes, true, true}}) {
        curves = before;
        TEnvelopeFormModel window(envelope, &host, curves);
        EXPECT_EQ(window.Cancel(), TEnvelopeFormModel::TClose::Closed) << "nothing changed yet";
        window.ChangeTab(2);
        window.ScaleDown();
        EXPECT_EQ(window.Cancel(), TEnvelopeFormModel::TClose::Ask);
        EXPECT_EQ(window.AnswerCancel(c.answer), c.closes);
        EXPECT_EQ(curves != before, c.keeps);
    }
    // The question text comes from the stub language library loaded in SetUp.
    EXPECT_EQ(TEnvelopeFormModel::KeepChangesQuestion(), "text 144 of 1025");
}

TEST_F(CurveWindowTest, TheLocatorFollowsADraggedPointOnlyForOneCueInView) {
    // UpCurve 3 selects tab 2's curve. The second cue lies outside the view, so only lane 0
    // counts.
    cueUsing(0, 10000, 20000, 3, 0); // curve 3 up: 10000..11100
    cueUsing(1, 90000, 99000, 0, 3); // out of view
    TEnvelopeFormModel window(envelope, &host, curves);
    window.ChangeTab(2);
    EXPECT_EQ(window.PreviewLane(), 0);
    host.take();
    dragPoint(2, 40);
    // Dragging the point from 2 to 3 puts the locator at 10000 + 1100 x 3 / 11 = 10300.
    EXPECT_EQ(host.take(), (std::vector<std::string>{"locator 10300"}))
        << "point 2 moved to 3: 3/11 of the fade-in";

    cueUsing(2, 30000, 40000, 1, 3); // a second use in view: curve 3 down
    // Leaving the tab and returning to it re-evaluates the cues that use the curve. With two in
    // view, there is no preview lane and a drag sends nothing.
    window.ChangeTab(0);
    window.ChangeTab(2);
    EXPECT_EQ(window.PreviewLane(), -1);
    dragPoint(3, 40);
    EXPECT_TRUE(host.take().empty());

    // Only the down ramp on lane 2 remains. Since it runs back from End, the point held at 4 gives
    // 40000 - 2200 x 4 / 11 = 39200.
    host.slide[0]->Clear();
    window.ChangeTab(0);
    window.ChangeTab(2);
    EXPECT_FALSE(window.PreviewUp()) << "the down ramp runs from the end backwards";
    dragPoint(4, 40); // held at 4 by the point at 5
    EXPECT_EQ(host.take(), (std::vector<std::string>{"locator 39200"}));
}

} // namespace
} // namespace arranger
