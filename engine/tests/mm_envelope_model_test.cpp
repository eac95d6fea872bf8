// The envelope's rules without a window: points, insertion and deletion,
// scaling, the "ENV" stream against hand-written bytes and hostile streams,
// selection, move limits, hit tests and the mouse; and the fade list's
// copies to and from an envelope.
#include "engine/class_errors.h"
#include "engine/mm_cursor_ids.h"
#include "engine/mm_envelope_model.h"
#include "engine/mm_fade_list.h"
#include "engine/mm_filer.h"
#include "engine/tests/marker_panel_fixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace engine;
using namespace engine::testing;

namespace {

constexpr auto kLeft = TMouseButton::mbLeft;
constexpr auto kRight = TMouseButton::mbRight;

// A plain pair with a defaulted ==, so that EXPECT_EQ can compare whole vectors of points element
// by element.
struct XY {
    int32_t x, y;
    bool operator==(const XY&) const = default;
};

// Lets gtest print an XY in readable form when a comparison fails.
std::ostream& operator<<(std::ostream& os, const XY& p) {
    return os << "(" << p.x << ", " << p.y << ")";
}

// Snapshots X and Y of every point in index order, the two ends included, so that one EXPECT_EQ
// can check the whole envelope.
std::vector<XY> pointsOf(const TMMEnvelopeModel& env) {
    std::vector<XY> out;
    for (int32_t i = 0; i < env.PointCount(); ++i)
        out.push_back({env.Point(i).X, env.Point(i).Y});
    return out;
}

// Same walk as pointsOf, but it collects each point's selection flag, the ends included.
std::vector<bool> selectionOf(const TMMEnvelopeModel& env) {
    std::vector<bool> out;
    for (int32_t i = 0; i < env.PointCount(); ++i)
        out.push_back(env.IsPointSelected(i));
    return out;
}

/// Replaces the points (ends included) without going through the editor.
void setPoints(TMMEnvelopeModel& env, std::initializer_list<XY> points) {
    TMMEnvelopePointList& list = env.Points();
    list.BeginUpdate();
    list.FreeAll();
    for (const XY& p : points)
        list.Add(new TMMEnvelopePoint(p.x, p.y, false));
    list.EndUpdate();
}

// The bytes WriteData puts into a fresh memory stream. StreamOfTwoPoints shows they equal the
// stored "ObjectContainer" property.
std::vector<uint8_t> streamOf(const TMMEnvelopeModel& env) {
    TMemoryStream out;
    env.Points().WriteData(out);
    return out.Bytes();
}

// Takes the bytes by value and moves them into the stream, so ReadData starts at the first byte of
// the given copy.
void readInto(TMMEnvelopeModel& env, std::vector<uint8_t> bytes) {
    TMemoryStream in(std::move(bytes));
    env.Points().ReadData(in);
}

/// Little-endian bytes of a hand-written stream.
class Bytes {
public:
    // Appends the characters as they are, with no length prefix or terminator. Callers pass a
    // string_view with an explicit length when the trailing zero byte must be included, as in
    // "ENV\0".
    Bytes& raw(std::string_view s) {
        m_bytes.insert(m_bytes.end(), s.begin(), s.end());
        return *this;
    }
    Bytes& u8(uint8_t v) {
        m_bytes.push_back(v);
        return *this;
    }
    // Writes the low byte first. The shift goes through uint16_t so a negative value is not
    // sign-extended; for example -2 gives FE FF.
    Bytes& i16(int16_t v) {
        u8(uint8_t(v));
        return u8(uint8_t(uint16_t(v) >> 8));
    }
    // Writes four bytes from low to high; for example INT32_MIN gives 00 00 00 80.
    Bytes& i32(int32_t v) {
        for (int i = 0; i < 4; ++i)
            u8(uint8_t(uint32_t(v) >> (8 * i)));
        return *this;
    }
    // The header is 4 magic bytes, a byte 1, the four 32-bit range ends (minX, maxX, minY, maxY)
    // and a 16-bit point count: 4 + 1 + 16 + 2 = 23 bytes.
    Bytes& header(int32_t minX, int32_t maxX, int32_t minY, int32_t maxY, int16_t n) {
        raw(std::string_view("ENV\0", 4)).u8(1).i32(minX).i32(maxX).i32(minY).i32(maxY);
        return i16(n);
    }
    // Each point is a length byte 16, the 16-character class name, X, Y and a selection byte: 1 +
    // 16 + 4 + 4 + 1 = 26 bytes.
    Bytes& point(int32_t x, int32_t y, bool selected = false) {
        u8(16).raw("TMMEnvelopePoint").i32(x).i32(y);
        return u8(selected ? 1 : 0);
    }
    // Returns a copy, so a builder can keep growing after a snapshot is taken.
    std::vector<uint8_t> get() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

// Each test gets an envelope on the fixture's unit geometry, drawn into a RecordingView. The
// fixture counts OnChange calls in changes and logs track begin/end into events, so tests can
// check both the number and the order of notices.
class EnvelopeTest : public ::testing::Test {
protected:
    void SetUp() override {
        useUnitGeometry(env);
        env.SetView(&view);
        env.OnChange = [this](TObject*) { ++changes; };
        env.OnTrackBegin = [this](TObject*) { events.push_back("begin"); };
        env.OnTrackEnd = [this](TObject*) { events.push_back("end"); };
    }
    // CancelMode runs after every test, whatever mouse state the test left.
    void TearDown() override { env.CancelMode(); }

    // Press and release fall on the same pixel, so no move happens in between. col and row turn
    // values into the pixels the tests press at.
    void click(int32_t value_x, int32_t value_y, TShiftState shift = 0) {
        env.ButtonDown(kLeft, shift, col(value_x), row(value_y));
        env.ButtonUp(kLeft, shift, col(value_x), row(value_y));
    }
    // A plain click comes first, then a press carrying ssDouble. The release after it drops
    // ssDouble again. DoubleClickOnEmptySpace checks the resulting event order.
    void doubleClick(int32_t value_x, int32_t value_y, TShiftState shift = 0) {
        click(value_x, value_y, shift);
        env.ButtonDown(kLeft, TShiftState(shift | ssDouble), col(value_x), row(value_y));
        env.ButtonUp(kLeft, shift, col(value_x), row(value_y));
    }
    /// Press on the point at (x, y), move by (dx, dy) values with Shift held,
    /// release.
    void dragPoint(int32_t x, int32_t y, int32_t dx, int32_t dy, TShiftState shift = 0) {
        // The press itself carries no shift state, so it neither toggles nor extends the
        // selection. Only the move and the release see the modifier.
        env.ButtonDown(kLeft, 0, col(x), row(y));
        env.ButtonMove(shift, col(x + dx), row(y + dy));
        env.ButtonUp(kLeft, shift, col(x + dx), row(y + dy));
    }

    TMMEnvelopeModel env;
    // Receives the cursor the envelope sets; CursorShowsWhereAPointCanBeGrabbed reads view.cursor.
    RecordingView view;
    // Reset to 0 inside tests right before the step whose notices are counted, since setPoints and
    // earlier edits may also add to it.
    int changes = 0;
    std::vector<std::string> events;
};

// ------------------------------------------------------------------ points

TEST(EnvelopeDefaultsTest, NewEnvelopeHasItsTwoEndPoints) {
    TMMEnvelopeModel env;
    // Without SetRange the envelope spans X 0..1000 and Y 0..1000, with both ends at level 500.
    EXPECT_EQ(pointsOf(env), (std::vector<XY>{{0, 500}, {1000, 500}}));
    EXPECT_EQ(env.Width(), 200);
    EXPECT_EQ(env.Height(), 100);
    EXPECT_EQ(env.PointSize(), 6);
    EXPECT_EQ(env.Kind(), TMMEnvelopeKind::ekRectangle);
    EXPECT_EQ(env.PointColor(), 16777215u);
    EXPECT_TRUE(env.DrawMidLine());
}

TEST_F(EnvelopeTest, InsertPointOnlyStrictlyBetweenTheEnds) {
    // The first insert succeeds. The loop then tries both end Xs, the X just taken (400), and Xs
    // below and above the range. Each is refused without a change notice.
    ASSERT_TRUE(env.InsertPoint(TMMEnvelopePoint(400, 100, false), false));
    changes = 0;
    for (int32_t x : {0, 1000, 400, -5, 1200})
        EXPECT_FALSE(env.InsertPoint(TMMEnvelopePoint(x, 700, false), false)) << x;
    EXPECT_EQ(pointsOf(env), (std::vector<XY>{{0, 500}, {400, 100}, {1000, 500}}));
    EXPECT_EQ(changes, 0);
}

TEST_F(EnvelopeTest, InterpolatedInsertTakesTheLinesLevel) {
    setPoints(env, {{0, 0}, {1000, 1000}});
    // With interpolation on, the given Y of 77 is ignored: the line from (0,0) to (1000,1000)
    // gives 250 at X 250.
    ASSERT_TRUE(env.InsertPoint(TMMEnvelopePoint(250, 77, false), true));
    EXPECT_EQ(env.Point(1).Y, 250);
    ASSERT_TRUE(env.InsertPoint(TMMEnvelopePoint(999, 77, false), false));
    EXPECT_EQ(env.Point(2).Y, 77);
    // The points now have X 0, 250, 999 and 1000, and FindIndex(999) answers 3.
    EXPECT_EQ(env.FindIndex(999), 3);
}

TEST_F(EnvelopeTest, FindIndexTable) {
    setPoints(env, {{0, 0}, {200, 0}, {200, 0}, {700, 0}, {1000, 0}});
    struct Case {
        int32_t x, index;
    } cases[] = {{-1, 0}, {0, 1}, {199, 1}, {200, 3}, {699, 3}, {700, 4}, {1000, 4}, {1001, 5}};
    for (const Case& c : cases)
        EXPECT_EQ(env.FindIndex(c.x), c.index) << c.x;
    setPoints(env, {});
    EXPECT_EQ(env.FindIndex(5), -1);
}

TEST_F(EnvelopeTest, EndPointsAreNeverDeleted) {
    setPoints(env, {{0, 100}, {300, 900}, {600, 200}, {1000, 700}});
    // Indexes 0 and 3 are the ends, and -1 and 42 lie outside the list. All four calls leave the
    // count at 4.
    env.DeletePoint(0);
    env.DeletePoint(3);
    env.DeletePoint(-1);
    env.DeletePoint(42);
    EXPECT_EQ(env.PointCount(), 4);
    env.DeletePoint(1);
    EXPECT_EQ(pointsOf(env), (std::vector<XY>{{0, 100}, {600, 200}, {1000, 700}}));
    // ClearPoints not only removes the inner points but also puts both ends back at the default
    // level 500.
    env.ClearPoints();
    EXPECT_EQ(pointsOf(env), (std::vector<XY>{{0, 500}, {1000, 500}}));
}

TEST_F(EnvelopeTest, PointSizeIsEvenWithinFourToTwenty) {
    struct Case {
        int32_t set, stored;
    } cases[] = {{7, 6}, {2, 4}, {30, 20}, {12, 12}, {-1, 20}};
    for (const Case& c : cases) {
        env.SetPointSize(c.set);
        EXPECT_EQ(env.PointSize(), c.stored) << c.set;
    }
}

TEST_F(EnvelopeTest, ValueAtFollowsTheLineAndExtendsItsEnds) {
    setPoints(env, {{0, 100}, {500, 600}, {1000, 100}});
    struct Case {
        int32_t x, y;
    } cases[] = {{0, 100},    {250, 350}, {500, 600}, {750, 350},
                 {1000, 100}, {-100, 0}, // the first segment's line goes on below the range
                 {1100, 0}};             // and the last one's above it
    for (const Case& c : cases)
        EXPECT_EQ(env.ValueAt(c.x), c.y) << c.x;
    setPoints(env, {{0, 0}, {1, 1000}, {1000, 0}});
    // The first segment climbs 1000 per unit of X, so at INT32_MIN the line lies far below 32 bits
    // and the result is held at INT32_MIN.
    EXPECT_EQ(env.ValueAt(INT32_MIN), INT32_MIN) << "held to 32 bits, not wrapped";
    // The last segment falls from 1000 to 0 over 999 units, so at INT32_MAX it also ends far below
    // range and is held at INT32_MIN.
    EXPECT_EQ(env.ValueAt(INT32_MAX), INT32_MIN);
}

TEST_F(EnvelopeTest, ValueAtOnASegmentOfNoWidthTakesItsRightPoint) {
    // The last two points share X 1000. At 1000 the right one (900) wins, while 500 lies on the
    // first segment: halfway from 100 to 300 is 200.
    setPoints(env, {{0, 100}, {1000, 300}, {1000, 900}});
    EXPECT_EQ(env.ValueAt(1000), 900);
    EXPECT_EQ(env.ValueAt(500), 200);
    setPoints(env, {{0, 100}});
    // A single point leaves no segment, and the lookup throws EListError.
    EXPECT_THROW(env.ValueAt(0), EListError);
}

TEST_F(EnvelopeTest, ScalePointsIsLimitedToTheYRange) {
    setPoints(env, {{0, 500}, {300, 100}, {600, 400}, {1000, 500}});
    changes = 0;
    // Factor 3 would put 500 at 1500, past the Y maximum 1000. The factor is held to 2: 500 →
    // 1000, 100 → 200, 400 → 800. There is one notice.
    env.ScalePoints(3);
    EXPECT_EQ(pointsOf(env), (std::vector<XY>{{0, 1000}, {300, 200}, {600, 800}, {1000, 1000}}));
    EXPECT_EQ(changes, 1);
    env.ScalePoints(1);
    env.ScalePoints(5); // the limits bring it to 1
    // Factor 1, factor 5 (held to 1 because the ends already sit at 1000) and NaN all leave the
    // points as they were and send no notice.
    env.ScalePoints(std::nanf(""));
    EXPECT_EQ(changes, 1);
    // A quarter: 1000 → 250, 200 → 50, 800 → 200.
    env.ScalePoints(0.25f);
    EXPECT_EQ(pointsOf(env), (std::vector<XY>{{0, 250}, {300, 50}, {600, 200}, {1000, 250}}));

    env.SetMoveFirstPoint(false);
    env.SetMoveLastPoint(false);
    // With both ends fixed only the inner points double (50 → 100, 200 → 400); the ends keep 250.
    env.ScalePoints(2);
    EXPECT_EQ(pointsOf(env), (std::vector<XY>{{0, 250}, {300, 100}, {600, 400}, {1000, 250}}))
        << "only the movable points";
}

// ----------------------------------------------------------------- streams

TEST_F(EnvelopeTest, StreamOfTwoPointsIsTheHandWrittenSeventyFiveBytes) {
    // Rescaling the default 500 into 0..32768 puts the ends at 16384, the level the fifth argument
    // also names.
    env.SetRange(0, 1000, 0, 32768, 16384);
    ASSERT_EQ(pointsOf(env), (std::vector<XY>{{0, 16384}, {1000, 16384}}));
    const std::vector<uint8_t> want =
        Bytes().header(0, 1000, 0, 32768, 2).point(0, 16384).point(1000, 16384).get();
    // A 23-byte header plus two 26-byte points: 23 + 52 = 75.
    ASSERT_EQ(want.size(), 75u);
    EXPECT_EQ(streamOf(env), want);

    // As the stored "ObjectContainer" property of Points.
    TBinaryPropertyWriter writer;
    // DefineProperties stores the very bytes WriteData produces, under the name "ObjectContainer".
    env.Points().DefineProperties(writer);
    EXPECT_EQ(writer.Properties().at("ObjectContainer"), want);
}

TEST_F(EnvelopeTest, ReadingIntoAWiderRangeDoublesEveryX) {
    setPoints(env, {{0, 0}, {250, 400}, {600, 1000}, {1000, 300}});
    // The points are written selected, yet the read below selects none of them.
    env.SelectAll(true);
    const std::vector<uint8_t> stored = streamOf(env);

    TMMEnvelopeModel wide;
    // The stream records 0..1000 as its X range, so reading into 0..2000 scales every X by 2 (250
    // → 500, 600 → 1200). The ends land exactly on the new range.
    wide.SetRange(0, 2000, 0, 1000, 500);
    int notices = 0;
    wide.OnChange = [&](TObject*) { ++notices; };
    readInto(wide, stored);
    EXPECT_EQ(pointsOf(wide), (std::vector<XY>{{0, 0}, {500, 400}, {1200, 1000}, {2000, 300}}));
    EXPECT_EQ(wide.SelectedCount(), 0) << "a read selects nothing";
    EXPECT_GE(notices, 1);

    // Into a Y range of twice the size the levels double too, and back.
    TMMEnvelopeModel tall;
    // Only Y doubles here (400 → 800, 300 → 600). Writing tall back and reading it into env's
    // 0..1000 halves the levels to the originals.
    tall.SetRange(0, 1000, 0, 2000, 500);
    readInto(tall, stored);
    EXPECT_EQ(pointsOf(tall), (std::vector<XY>{{0, 0}, {250, 800}, {600, 2000}, {1000, 600}}));
    readInto(env, streamOf(tall));
    EXPECT_EQ(pointsOf(env), (std::vector<XY>{{0, 0}, {250, 400}, {600, 1000}, {1000, 300}}));
}

TEST_F(EnvelopeTest, SetRangeRescalesThePoints) {
    setPoints(env, {{0, 0}, {500, 1000}, {1000, 500}});
    // The X bounds are given high first (2000, 0), yet the points rescale into 0..2000: 500 →
    // 1000. Y scales from 0..1000 to 0..100: 1000 → 100, 500 → 50.
    env.SetRange(2000, 0, 0, 100, 50);
    EXPECT_EQ(pointsOf(env), (std::vector<XY>{{0, 0}, {1000, 100}, {2000, 50}}));
}

TEST_F(EnvelopeTest, RescalingAcrossThe32BitRangeIsExact) {
    // Stored over the whole 32-bit range: the differences need 33 bits.
    const auto stored = Bytes()
                            .header(INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX, 3)
                            .point(INT32_MIN, INT32_MIN)
                            .point(0, INT32_MAX)
                            .point(INT32_MAX, 0)
                            .get();
    // Y rescales the same way: INT32_MIN → 0, INT32_MAX → 1000, and 0 → 2^31 * 1000 / (2^32 - 1),
    // which truncates to 500.
    env.SetRange(0, 1000000, 0, 1000, 0);
    readInto(env, stored);
    // (0 - MIN) * 1000000 div (MAX - MIN) = 500000 (2^31 * 10^6 / (2^32 - 1)).
    EXPECT_EQ(pointsOf(env), (std::vector<XY>{{0, 0}, {500000, 1000}, {1000000, 500}}));

    // Back over the full range: 500000 * (2^32 - 1) / 10^6 = 2147483647.5 truncates to 2147483647,
    // and INT32_MIN + 2147483647 = -1.
    env.SetRange(INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX, 0);
    EXPECT_EQ(env.Point(1).X, -1) << "rounded toward zero in 64 bits, not wrapped";
    EXPECT_EQ(env.Point(0).Y, INT32_MIN);
    EXPECT_EQ(env.Point(1).Y, INT32_MAX);
}

TEST_F(EnvelopeTest, HostileStreamsAreRefusedAndKeepThePoints) {
    setPoints(env, {{0, 100}, {400, 900}, {1000, 300}});
    const std::vector<XY> before = pointsOf(env);
    const std::vector<uint8_t> valid =
        Bytes().header(0, 1000, 0, 1000, 2).point(0, 5).point(1000, 6).get();
    // Dropping the last 3 bytes cuts into the final point's X, Y and selection fields.
    std::vector<uint8_t> shortStream(valid.begin(), valid.end() - 3);
    std::vector<uint8_t> noMagic = valid;
    // The third byte of the magic "ENV\0" is changed, so the signature no longer matches.
    noMagic[2] = 'X';
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool classError;
    } cases[] = {
        {"object stream signature", Bytes().raw(std::string_view("OBJ\0", 4)).get(), false},
        {"wrong magic", noMagic, false},
        {"empty", {}, false},
        {"cut short", shortStream, false},
        {"header only", Bytes().header(0, 1000, 0, 1000, 2).get(), false},
        {"one point", Bytes().header(0, 1000, 0, 1000, 1).point(0, 5).get(), false},
        {"negative count", Bytes().header(0, 1000, 0, 1000, -2).point(0, 5).point(9, 5).get(),
         false},
        {"empty X range", Bytes().header(7, 7, 0, 1000, 2).point(7, 5).point(7, 6).get(), false},
        {"empty Y range", Bytes().header(0, 1000, 3, 3, 2).point(0, 3).point(1000, 3).get(), false},
        {"reversed range", Bytes().header(1000, 0, 0, 1000, 2).point(1000, 3).point(0, 3).get(),
         false},
        {"X going down",
         Bytes().header(0, 1000, 0, 1000, 3).point(0, 5).point(700, 5).point(600, 5).get(), false},
        {"unknown class", Bytes().header(0, 1000, 0, 1000, 2).point(0, 5).u8(5).raw("TNone").get(),
         true},
    };
    for (const Case& c : cases) {
        changes = 0;
        // An unregistered class name surfaces as EClassNotFound. Every other malformed case must
        // throw EStreamError.
        if (c.classError)
            EXPECT_THROW(readInto(env, c.bytes), EClassNotFound) << c.what;
        else
            EXPECT_THROW(
                {
                    try {
                        readInto(env, c.bytes);
                    } catch (const EStreamError& e) {
                        EXPECT_STREQ(e.what(), "Invalid Object stream") << c.what;
                        throw;
                    }
                },
                EStreamError)
                << c.what;
        // A failed read must leave the three earlier points exactly as they were.
        EXPECT_EQ(pointsOf(env), before) << c.what;
    }
    // A valid stream read after all the failures still replaces the points.
    readInto(env, valid);
    EXPECT_EQ(pointsOf(env), (std::vector<XY>{{0, 5}, {1000, 6}}));
}

TEST_F(EnvelopeTest, AnotherRegisteredClassIsNoPoint) {
    // The name is registered, but its factory yields a TMMObservable rather than a point. The
    // reader refuses it with EStreamError and leaves two points.
    RegisterObjectClass(
        "TNotAPoint", [] { return std::unique_ptr<TObject>(new TMMObservable()); },
        [](TObject&, TStream&) {}, nullptr);
    const auto bytes =
        Bytes().header(0, 1000, 0, 1000, 2).point(0, 5).u8(10).raw("TNotAPoint").get();
    EXPECT_THROW(readInto(env, bytes), EStreamError);
    EXPECT_EQ(env.PointCount(), 2);
}

TEST_F(EnvelopeTest, ReaderTakesNoMorePointsThanTheRangeHoldsValues) {
    // X 0..2 holds only three distinct values, but the stream announces five points with repeated
    // Xs.
    env.SetRange(0, 2, 0, 1000, 500);
    Bytes bytes;
    bytes.header(0, 2, 0, 1000, 5);
    for (int32_t x : {0, 1, 1, 2, 2})
        bytes.point(x, 100 * x);
    TMemoryStream in(bytes.get());
    env.Points().ReadData(in);
    // Three records are taken. The result has X 0, 1, 2 with levels 0, 100, 100: the third level
    // comes from the second record at X 1.
    EXPECT_EQ(pointsOf(env), (std::vector<XY>{{0, 0}, {1, 100}, {2, 100}}));
    // The two unread records are 26 bytes each.
    EXPECT_EQ(in.Remaining(), 2 * 26) << "the points beyond are left unread";
}

TEST_F(EnvelopeTest, AssignCopiesPointsWithoutTheirSelection) {
    TMMEnvelopeModel other;
    setPoints(other, {{0, 1}, {10, 2}, {1000, 3}});
    other.SelectAll(true);
    // Copies X and Y only: the source's selection is not carried over.
    env.SetPoints(other.Points());
    EXPECT_EQ(pointsOf(env), (std::vector<XY>{{0, 1}, {10, 2}, {1000, 3}}));
    EXPECT_EQ(env.SelectedCount(), 0);
    TMMFadeList notAList;
    // A fade list is not a point list, and Assign refuses it with EConvertError.
    EXPECT_THROW(env.Points().Assign(&notAList), EConvertError);
    // Assigning the list to itself keeps all three points.
    env.SetPoints(env.Points());
    EXPECT_EQ(env.PointCount(), 3);
}

// ---------------------------------------------------- selection and limits

TEST_F(EnvelopeTest, SelectionStaysInTheMovableRange) {
    setPoints(env, {{0, 0}, {300, 0}, {600, 0}, {1000, 0}});
    env.SetMoveFirstPoint(false);
    env.SetMoveLastPoint(false);
    // With both ends fixed, SelectAll and SelectPoint reach only the inner points. Two of them end
    // up selected.
    env.SelectAll(true);
    EXPECT_EQ(selectionOf(env), (std::vector<bool>{false, true, true, false}));
    env.SelectPoint(0, true);
    env.SelectPoint(3, true);
    EXPECT_EQ(env.SelectedCount(), 2);
    // Bounds given high first still cover the points between them. A range wholly below 0 selects
    // nothing.
    env.SelectRange(3, 0, false);
    EXPECT_EQ(env.SelectedCount(), 0);
    env.SelectRange(-7, -2, true);
    EXPECT_EQ(env.SelectedCount(), 0);

    // Two unmovable ends and nothing between: nothing can be selected.
    setPoints(env, {{0, 0}, {1000, 0}});
    // With only two unmovable ends, nothing at all can be selected.
    env.SelectAll(true);
    EXPECT_EQ(env.SelectedCount(), 0);
}

TEST_F(EnvelopeTest, DeleteSelectedKeepsTheEnds) {
    setPoints(env, {{0, 0}, {300, 0}, {600, 0}, {1000, 0}});
    env.SelectAll(true);
    // Both inner points go; the ends stay although SelectAll included them.
    env.DeleteSelected();
    EXPECT_EQ(pointsOf(env), (std::vector<XY>{{0, 0}, {1000, 0}}));
}

TEST_F(EnvelopeTest, MoveLimitsKeepXOrderAndYRange) {
    setPoints(env, {{0, 0}, {300, 200}, {400, 900}, {600, 500}, {1000, 0}});
    env.SelectPoint(2, true);
    env.SelectPoint(3, true);
    // The four variables are passed in and come back holding the limits.
    int64_t least = -2147483647, most = 2147483647, leastY = -2147483647, mostY = 2147483647;
    // Worked: the unselected point 1 at 300 allows the left move 301 - 400 = -99. The end at 1000
    // allows 999 - 600 = 399. Point 3 at 500 may sink to 0 (-500), and point 2 at 900 may rise to
    // 1000 (+100).
    env.LimitSelectionMove(least, most, leastY, mostY);
    EXPECT_EQ(least, -99) << "one past the unselected left neighbour";
    EXPECT_EQ(most, 399) << "one before the end point";
    EXPECT_EQ(leastY, -500) << "point 3 may sink by 500";
    EXPECT_EQ(mostY, 100) << "point 2 may rise by 100";

    env.SelectPoint(4, true);
    // Once an end is selected, both X limits come back as 0 whatever was passed in.
    least = most = 77;
    env.LimitSelectionMove(least, most, leastY, mostY);
    EXPECT_EQ(least, 0) << "an end point never moves sideways";
    EXPECT_EQ(most, 0);
}

TEST_F(EnvelopeTest, SelectInRectTakesPointsInsideInclusive) {
    setPoints(env, {{0, 0}, {100, 500}, {200, 600}, {300, 700}, {1000, 0}});
    // The rectangle's corners are given right-before-left, and the bounds count as inside. Points
    // at X 100 and 300 and levels 500 and 700 are all taken.
    env.SelectInRect({col(300), row(500), col(100), row(700)}, true);
    EXPECT_EQ(selectionOf(env), (std::vector<bool>{false, true, true, true, false}));
    // Deselecting X 150..250 across the whole height clears only point 2.
    env.SelectInRect({col(150), row(1000), col(250), row(0)}, false);
    EXPECT_EQ(selectionOf(env), (std::vector<bool>{false, true, false, true, false}));
}

// -------------------------------------------------------------- hit tests

TEST_F(EnvelopeTest, HitTestByKind) {
    setPoints(env, {{0, 0}, {500, 500}, {1000, 0}});
    const int32_t px = col(500), py = row(500);
    struct Case {
        int dx, dy;
        bool circle, rectangle;
    } cases[] = {
        {0, 0, true, true},  {2, 2, true, true},   {3, 0, false, true},  {2, -2, true, true},
        {3, 3, false, true}, {4, 0, false, false}, {0, -3, false, true}, {-1, 2, true, true},
    };
    for (const Case& c : cases) {
        env.SetKind(TMMEnvelopeKind::ekCircle);
        EXPECT_EQ(env.PointAtPos(px + c.dx, py + c.dy) == 1, c.circle) << c.dx << "," << c.dy;
        env.SetKind(TMMEnvelopeKind::ekRectangle);
        EXPECT_EQ(env.PointAtPos(px + c.dx, py + c.dy) == 1, c.rectangle) << c.dx << "," << c.dy;
    }
}

TEST_F(EnvelopeTest, HitTestTakesTheNearestPoint) {
    setPoints(env, {{0, 0}, {500, 500}, {504, 500}, {1000, 0}});
    // The points lie 4 apart. Pixels at 501 and 503 go to the nearer point, and the midpoint 502
    // goes to the lower index.
    EXPECT_EQ(env.PointAtPos(col(501), row(500)), 1);
    EXPECT_EQ(env.PointAtPos(col(502), row(500)), 1) << "first on a tie";
    EXPECT_EQ(env.PointAtPos(col(503), row(500)), 2);
}

// ------------------------------------------------------------------ mouse

TEST_F(EnvelopeTest, DoubleClickOnEmptySpaceInsertsAPoint) {
    env.OnClick = [this](TObject*) { events.push_back("click"); };
    env.OnDblClick = [this](TObject*) { events.push_back("dblclick"); };
    doubleClick(400, 300);
    EXPECT_EQ(pointsOf(env), (std::vector<XY>{{0, 500}, {400, 300}, {1000, 500}}));
    // The first press falls on empty space and runs as a rubber band, hence "click" then "end".
    // The double press inserts the point inside its own begin/end track.
    EXPECT_EQ(events,
              (std::vector<std::string>{"click", "end", "dblclick", "begin", "click", "end"}))
        << "the first press is a rubber band; the insertion a track of its own";
    doubleClick(700, 100, ssShift);
    // With Shift the level comes from the line from (400,300) to (1000,500): 300 + 200 * 300 / 600
    // = 400.
    EXPECT_EQ(pointsOf(env)[2], (XY{700, 400})) << "interpolated with Shift";
}

TEST_F(EnvelopeTest, DoubleClickOnAPointDeletesOnlyInnerPoints) {
    setPoints(env, {{0, 100}, {500, 500}, {1000, 100}});
    // Double-clicking either end deletes nothing; only the inner point at 500 is removed.
    doubleClick(1000, 100);
    doubleClick(0, 100);
    EXPECT_EQ(env.PointCount(), 3);
    doubleClick(500, 500);
    EXPECT_EQ(pointsOf(env), (std::vector<XY>{{0, 100}, {1000, 100}}));
}

TEST_F(EnvelopeTest, CorralledMarkersLimitWhereTheMouseEdits) {
    env.SetUseMarkers(true);
    env.SetUseLocator(false);
    // With markers on and the locator off, edits stay between 300 and 600. A double click at 200
    // inserts nothing, while one at 400 does.
    env.SetMarkerA(300);
    env.SetMarkerB(600);
    doubleClick(200, 300);
    EXPECT_EQ(env.PointCount(), 2);
    doubleClick(400, 300);
    EXPECT_EQ(env.PointCount(), 3);
}

TEST_F(EnvelopeTest, ClickSelectsCtrlTogglesShiftSelectsARange) {
    setPoints(env, {{0, 0}, {200, 100}, {400, 200}, {600, 300}, {800, 400}, {1000, 0}});
    click(200, 100);
    EXPECT_EQ(selectionOf(env), (std::vector<bool>{false, true, false, false, false, false}));
    // Shift extends from the last clicked point (index 1) to point 4.
    click(800, 400, ssShift);
    EXPECT_EQ(selectionOf(env), (std::vector<bool>{false, true, true, true, true, false}));
    // Ctrl toggles point 2 off and leaves the others alone.
    click(400, 200, ssCtrl);
    EXPECT_EQ(selectionOf(env), (std::vector<bool>{false, true, false, true, true, false}));
    click(600, 300);
    EXPECT_EQ(selectionOf(env), (std::vector<bool>{false, false, false, true, false, false}))
        << "a click on a selected point without a move makes it the only one";
}

TEST_F(EnvelopeTest, FirstPointCannotBePressedWhenItMayNotMove) {
    env.SetMoveFirstPoint(false);
    // The default end sits at (0,500). Pressing it neither selects it nor starts a track.
    click(0, 500);
    EXPECT_EQ(env.SelectedCount(), 0);
    EXPECT_FALSE(env.Tracking());
}

TEST_F(EnvelopeTest, RubberBandSelectsWhatItTouches) {
    setPoints(env, {{0, 0}, {200, 100}, {400, 200}, {600, 300}, {1000, 0}});
    for (TMouseButton button : {kLeft, kRight}) {
        env.SelectAll(false);
        events.clear();
        // Both buttons start a band on empty space, and the loop checks each in turn.
        env.ButtonDown(button, 0, col(150), row(50));
        EXPECT_TRUE(env.RubberBand());
        // The corner lies 2 pixels short of point 2: the band counts its box.
        env.ButtonMove(0, col(403), row(198));
        // The rectangle comes back with its top and bottom ordered. row(198) is the top, so rows
        // grow as values fall.
        EXPECT_EQ(env.BandRect(), (TRect{col(150), row(198), col(403), row(50)}));
        EXPECT_EQ(selectionOf(env), (std::vector<bool>{false, true, true, false, false}));
        env.ButtonUp(button, 0, col(403), row(198));
        EXPECT_FALSE(env.Tracking());
        // A band reports only the end of the track, with no begin.
        EXPECT_EQ(events, (std::vector<std::string>{"end"}));
    }
}

TEST_F(EnvelopeTest, PointDragMovesTheSelectionAndTellsOnce) {
    setPoints(env, {{0, 0}, {300, 200}, {600, 400}, {1000, 0}});
    env.SelectPoint(1, true);
    env.SelectPoint(2, true);
    changes = 0;
    env.ButtonDown(kLeft, 0, col(300), row(200));
    // The press is on point 1, so both selected points follow the mouse offset (+50, +60) as given
    // at the release.
    env.ButtonMove(0, col(320), row(250));
    env.ButtonMove(0, col(350), row(260));
    EXPECT_EQ(changes, 0) << "no notice while dragging";
    env.ButtonUp(kLeft, 0, col(350), row(260));
    EXPECT_EQ(pointsOf(env), (std::vector<XY>{{0, 0}, {350, 260}, {650, 460}, {1000, 0}}));
    EXPECT_EQ(changes, 1);
    // The locator lands on the pressed point's new X, 350.
    EXPECT_EQ(env.Locator(), 350) << "the locator follows the pressed point";
    EXPECT_EQ(env.SelectedCount(), 2);
}

TEST_F(EnvelopeTest, ShiftDragMovesOnlyVerticallyCtrlOnlyHorizontally) {
    setPoints(env, {{0, 0}, {300, 200}, {600, 400}, {1000, 0}});
    // Shift keeps X: only the +70 on Y applies (200 → 270). Ctrl keeps Y: only the +50 on X
    // applies (600 → 650).
    dragPoint(300, 200, 50, 70, ssShift);
    EXPECT_EQ(pointsOf(env)[1], (XY{300, 270}));
    dragPoint(600, 400, 50, 70, ssCtrl);
    EXPECT_EQ(pointsOf(env)[2], (XY{650, 400}));
}

TEST_F(EnvelopeTest, DragNeverPassesANeighbourNorLeavesTheYRange) {
    setPoints(env, {{0, 0}, {300, 200}, {400, 900}, {600, 500}, {1000, 0}});
    env.SelectPoint(2, true);
    env.SelectPoint(3, true);
    env.ButtonDown(kLeft, 0, col(400), row(900));
    // Worked: the asked move (-350, +100) is held to the limits -99 and +100. Point 2 goes to
    // (301,1000) and point 3 to (501,600).
    env.ButtonMove(0, col(50), row(1000));
    EXPECT_EQ(pointsOf(env),
              (std::vector<XY>{{0, 0}, {300, 200}, {301, 1000}, {501, 600}, {1000, 0}}));
    env.ButtonMove(0, col(1000), row(-500)); // clamped into the panel, then limited
    env.ButtonUp(kLeft, 0, col(1000), row(-500));
    // Measured from the press at (400,900), the asked move (+600, -1400) is held to +399 and -500.
    // This gives (799,400) and (999,0).
    EXPECT_EQ(pointsOf(env),
              (std::vector<XY>{{0, 0}, {300, 200}, {799, 400}, {999, 0}, {1000, 0}}));
    for (int32_t i = 1; i < env.PointCount(); ++i)
        EXPECT_LT(env.Point(i - 1).X, env.Point(i).X);
}

TEST_F(EnvelopeTest, SeededDragsKeepTheInvariants) {
    // A fixed seed makes the 200 rounds repeat identically on every run.
    std::mt19937 random(26);
    std::uniform_int_distribution<int32_t> value(0, 1000);
    setPoints(env, {{0, 500}, {100, 300}, {250, 800}, {400, 100}, {700, 600}, {1000, 500}});
    for (int round = 0; round < 200; ++round) {
        env.SelectAll(false);
        for (int32_t i = 0; i < env.PointCount(); ++i)
            if (random() % 2)
                env.SelectPoint(i, true);
        // The pressed point is drawn from all points, so it may be an end or an unselected point.
        const int32_t pressed = int32_t(random() % env.PointCount());
        const TMMEnvelopePoint p = env.Point(pressed);
        // Each round picks no modifier, Shift or Ctrl at random and holds it through press, moves
        // and release.
        const TShiftState shift = TShiftState(std::array<int, 3>{0, ssShift, ssCtrl}[random() % 3]);
        env.ButtonDown(kLeft, shift, col(p.X), row(p.Y));
        for (int step = 0; step < 3; ++step)
            env.ButtonMove(shift, col(value(random)), row(value(random)));
        env.ButtonUp(kLeft, shift, col(value(random)), row(value(random)));
        // After any drag the ends keep X 0 and 1000, every level stays within 0..1000, and X
        // strictly increases.
        ASSERT_EQ(env.Point(0).X, 0);
        ASSERT_EQ(env.Point(env.PointCount() - 1).X, 1000);
        for (int32_t i = 0; i < env.PointCount(); ++i) {
            ASSERT_GE(env.Point(i).Y, 0);
            ASSERT_LE(env.Point(i).Y, 1000);
            if (i > 0) {
                ASSERT_LT(env.Point(i - 1).X, env.Point(i).X) << "round " << round;
            }
        }
    }
}

TEST_F(EnvelopeTest, CursorShowsWhereAPointCanBeGrabbed) {
    // With the locator off, the cursor depends only on what lies under the mouse.
    env.SetUseLocator(false);
    env.ButtonMove(0, col(0), row(500));
    // Over the end at (0,500) the cursor is the grip. Over empty space it is the add-point cursor.
    EXPECT_EQ(view.cursor, crMMGrip);
    env.ButtonMove(0, col(500), row(100));
    EXPECT_EQ(view.cursor, crMMAddPoint);
}

TEST_F(EnvelopeTest, LockedEnvelopeEditsNothing) {
    env.SetLocked(true);
    // A locked envelope neither inserts on a double click nor selects on a click.
    doubleClick(400, 300);
    click(0, 500);
    EXPECT_EQ(env.PointCount(), 2);
    EXPECT_EQ(env.SelectedCount(), 0);
}

TEST_F(EnvelopeTest, ObserversHearOfChangesButNotWhileLoading) {
    int heard = 0;
    TMMObserver observer;
    observer.OnNotify = [&](TMMObserver*, void* data) {
        // The observer receives the envelope itself as its data.
        EXPECT_EQ(data, &env);
        ++heard;
    };
    env.AddObserver(&observer);
    env.InsertPoint(TMMEnvelopePoint(10, 10, false), false);
    EXPECT_EQ(heard, 1);
    // FlattenPoints while loading sends no notice, and neither does FlattenPoints after
    // RemoveObserver.
    env.SetLoading(true);
    env.FlattenPoints();
    env.SetLoading(false);
    EXPECT_EQ(heard, 1);
    env.RemoveObserver(&observer);
    env.FlattenPoints();
    EXPECT_EQ(heard, 1);
}

// ---------------------------------------------------------------- picture

/// The pixel (x, y) of the envelope's 24-bit top-down canvas.
TColor pixel(TMMEnvelopeModel& env, int32_t x, int32_t y) {
    // Rows lie Stride bytes apart and each pixel takes 3 bytes in blue, green, red order. The row
    // offset is multiplied in 64 bits.
    const uint8_t* p = env.Canvas().Bits() + int64_t(y) * env.Canvas().Stride() + 3 * x;
    return RGBColor(p[2], p[1], p[0]);
}

TEST_F(EnvelopeTest, PictureShowsLinePointsMidLineAndBevel) {
    setPoints(env, {{0, 0}, {300, 600}, {500, 800}, {1000, 0}});
    env.SelectPoint(2, true);
    TMMBevel bevel; // lowered, one pixel
    env.PaintEnvelope(&bevel);
    constexpr TColor face = 0xC0C0C0, black = 0, white = 0xFFFFFF;
    // 0xC0C0C0 is the face colour wherever nothing is drawn, as at (700,900), which lies away from
    // the line and the points.
    EXPECT_EQ(pixel(env, col(700), row(900)), face);
    // The unselected point: white inside a black frame; the selected one
    // filled black.
    EXPECT_EQ(pixel(env, col(300) + 1, row(600) + 1), white);
    // A point of size 6 covers offsets -3..+3: the frame is black at ±3 and the face shows again
    // at +4.
    EXPECT_EQ(pixel(env, col(300) - 3, row(600) - 3), black);
    EXPECT_EQ(pixel(env, col(300) + 3, row(600) + 3), black);
    EXPECT_EQ(pixel(env, col(300) + 4, row(600) + 4), face);
    // Point 2 is selected, so its inside is black rather than white.
    EXPECT_EQ(pixel(env, col(500) + 1, row(800) - 2), black);
    // The line from (300, 600) to (500, 800) runs through (400, 700).
    EXPECT_EQ(pixel(env, col(400), row(700)), black);
    // The mid line at BaseY: every third pixel from the inner edge.
    EXPECT_EQ(pixel(env, 1 + 3 * 300, row(500)), black);
    EXPECT_EQ(pixel(env, 2 + 3 * 300, row(500)), face);
    // The bevel: shadow top left, light bottom right.
    EXPECT_EQ(pixel(env, 0, 500), 0x808080u);
    EXPECT_EQ(pixel(env, 1002, 500), white);

    env.SetKind(TMMEnvelopeKind::ekCircle);
    env.PaintEnvelope(&bevel);
    EXPECT_EQ(pixel(env, col(300), row(600)), white);
    EXPECT_EQ(pixel(env, col(300) + 3, row(600)), black) << "the outline";
    // A circle of radius 3 leaves the box corner at (+3,+3) unpainted, while its outline passes
    // through (+3,0).
    EXPECT_EQ(pixel(env, col(300) + 3, row(600) + 3), face) << "a circle has no corners";
}

TEST_F(EnvelopeTest, RubberBandIsAFocusFrameOnThePicture) {
    // A right press on empty space at pixel (100,100) starts a band without touching any point.
    env.ButtonDown(kRight, 0, 100, 100);
    env.ButtonMove(0, 200, 150);
    env.PaintEnvelope(nullptr);
    int inverted = 0;
    for (int32_t x = 100; x < 200; ++x)
        inverted += pixel(env, x, 100) == 0x3F3F3F ? 1 : 0;
    EXPECT_EQ(inverted, 50) << "every second pixel of the frame's top row";
    env.ButtonUp(kRight, 0, 200, 150);
    env.PaintEnvelope(nullptr);
    // After the release the band is gone and the corner shows the face again.
    EXPECT_EQ(pixel(env, 100, 100), 0xC0C0C0u);
}

TEST_F(EnvelopeTest, OnlyTheVisiblePointsAreDrawn) {
    env.SetRange(0, 1000000, 0, 1000, 500);
    TMMEnvelopePointList& list = env.Points();
    list.BeginUpdate();
    for (int32_t x = 100; x < 1000000; x += 100)
        env.InsertPoint(TMMEnvelopePoint(x, (x / 100) % 1000, false), false);
    list.EndUpdate();
    ASSERT_EQ(env.PointCount(), 10001);
    env.SetDisplayRangeX(500000, 501001);
    env.SetKind(TMMEnvelopeKind::ekOwnerDraw);
    std::vector<int32_t> drawn;
    env.OnDrawPoint = [&](TObject*, TMMDIBCanvas&, const TRect& r, bool) {
        // Left + 3 recovers the point's centre from a 6-pixel box.
        drawn.push_back(r.Left + 3);
    };
    env.PaintEnvelope(nullptr);
    // 500000..501000 holds 11 points; two before and one after come along.
    EXPECT_EQ(drawn.size(), 14u);
    // The point at 500500 has index 500500 / 100 = 5005, since the end at 0 is index 0. Its level
    // is 5005 % 1000 = 5.
    EXPECT_EQ(env.PointAtPos(env.ValueToX(500500), env.ValueToY(5005 % 1000)), 5005);
}

// ----------------------------------------------------- fade list copies

TEST_F(EnvelopeTest, FadeListCopiesToAndFromTheEnvelope) {
    setPoints(env, {{0, 100}, {300, 900}, {1000, 200}});
    TMMFadeList fades;
    fades.AssignEnvelope(&env);
    ASSERT_EQ(fades.Count(), 3);
    // Each envelope point becomes a fade point with the same X and level and its other fields
    // zero.
    EXPECT_EQ(fades.Points(1), (TMMFadePoint{300, 900, 0, 0, false}));

    // The fades' end levels reach the envelope: its ends are replaced too.
    fades.Clear();
    for (const TMMFadePoint& p :
         {TMMFadePoint{0, 16384, 0, 0, false}, TMMFadePoint{400, 0, 0, 0, false},
          TMMFadePoint{700, 8000, 0, 0, false}, TMMFadePoint{1000, 32768, 0, 0, false}})
        fades.Add(p);
    changes = 0;
    // The fades replace every point, the ends included, and send a single change notice.
    fades.AssignToEnvelope(env);
    EXPECT_EQ(pointsOf(env), (std::vector<XY>{{0, 16384}, {400, 0}, {700, 8000}, {1000, 32768}}));
    EXPECT_EQ(changes, 1);

    fades.Clear();
    // An empty fade list puts the envelope back to its flat default ends at 500.
    fades.AssignToEnvelope(env);
    EXPECT_EQ(pointsOf(env), (std::vector<XY>{{0, 500}, {1000, 500}})) << "flat without fades";
    // A null envelope leaves the fade list empty.
    fades.AssignEnvelope(nullptr);
    EXPECT_EQ(fades.Count(), 0);
}

} // namespace
