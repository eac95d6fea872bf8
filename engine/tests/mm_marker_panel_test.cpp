// The marker panel and envelope windows: what grab() shows of the marks and
// the envelope, and the mouse through QTest reaching the models.
#include "engine/mm_cursor_ids.h"
#include "engine/ui/mm_envelope.h"
#include "engine/ui/mm_marker_panel.h"
#include "engine/ui/pointer_service.h"

#include <QApplication>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

#include <set>
#include <vector>

using namespace engine;

namespace {

// Opaque colours in 0xAARRGGBB form, so they compare directly with pixels of the RGB32 images that
// render() returns.
constexpr QRgb kGreen = 0xFF00FF00;
constexpr QRgb kRed = 0xFFFF0000;
constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kFace = 0xFFC0C0C0;

// Converts the grab to RGB32 so every pixel read back has full alpha and can be compared with the
// constants above.
QImage render(QWidget& w) {
    return w.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

/// The columns of row y that hold colour c.
std::set<int> columnsOf(const QImage& img, int y, QRgb c) {
    std::set<int> columns;
    for (int x = 0; x < img.width(); ++x)
        if (img.pixel(x, y) == c)
            columns.insert(x);
    return columns;
}

/// Every inner row of column x holds colour c.
bool wholeColumn(const QImage& img, int x, QRgb c) {
    // The first and last rows are skipped, so a one-pixel border around the image does not fail
    // the check.
    for (int y = 1; y < img.height() - 1; ++y)
        if (img.pixel(x, y) != c)
            return false;
    return true;
}

// Records each MoveTo target instead of moving the system pointer, so a test can check where a
// drag would have sent it.
class RecordingPointer : public TPointerService {
public:
    void MoveTo(const QPoint& Global) override { moves.push_back(Global); }
    std::vector<QPoint> moves;
};

/// A marker panel of 203 x 30 pixels over 0..200: value v in column v + 1.
class MarkerPanelWindowTest : public ::testing::Test {
protected:
    // With 0..200 over 203 columns, the locator at 100 falls in column 101 and markers A and B at
    // 50 and 150 in columns 51 and 151.
    void SetUp() override {
        panel.resize(203, 30);
        model().SetRange(0, 200, 0, 1000, 500);
        model().SetDisplayRange(0, 200, 0, 1000);
        model().SetUseMarkers(true);
        model().SetLocator(100);
        model().SetMarkerA(50);
        model().SetMarkerB(150);
    }
    TMMMarkerPanelModel& model() { return panel.Model(); }

    TMMMarkerPanel panel;
};

TEST_F(MarkerPanelWindowTest, GrabShowsLocatorGreenAndMarkersRed) {
    // Over black, exclusive-or shows the marks' own colours.
    panel.SetColor(clBlack);
    // Exclusive-or with black leaves green and red unchanged, so each mark's column shows its own
    // colour.
    const QImage xorImage = render(panel);
    EXPECT_TRUE(wholeColumn(xorImage, 101, kGreen));
    EXPECT_TRUE(wholeColumn(xorImage, 51, kRed));
    EXPECT_TRUE(wholeColumn(xorImage, 151, kRed));
    // Column 100 staying black shows that the locator covers one column only.
    EXPECT_TRUE(wholeColumn(xorImage, 100, kBlack));
    EXPECT_EQ(xorImage.pixel(0, 15), 0xFF808080) << "the bevel is not drawn over";

    // Over the button face, exclusive-or turns the face's colour.
    panel.SetColor(clBtnFace);
    const QImage faceImage = render(panel);
    // The face 0xC0C0C0 exclusive-or green 0x00FF00 gives 0xC03FC0, while column 102 next to it
    // keeps the plain face.
    EXPECT_TRUE(wholeColumn(faceImage, 101, 0xFFC03FC0));
    EXPECT_TRUE(wholeColumn(faceImage, 102, kFace));

    // Opaque marks keep their colours on any background.
    model().SetDrawSolid(true);
    const QImage solid = render(panel);
    EXPECT_TRUE(wholeColumn(solid, 101, kGreen));
    EXPECT_TRUE(wholeColumn(solid, 51, kRed));
    EXPECT_TRUE(wholeColumn(solid, 151, kRed));
}

TEST_F(MarkerPanelWindowTest, MarkersOnOnePixelAreNeverDrawnInOneColumn) {
    panel.SetColor(clBlack);
    model().SetUseLocator(false);
    // 2000 values over about 200 columns puts roughly ten values in a column, so markers at 1000
    // and 1004 map to the same column.
    model().SetRange(0, 2000, 0, 1000, 500);
    model().SetDisplayRange(0, 2000, 0, 1000);
    model().SetMarkerA(1000);
    model().SetMarkerB(1004); // the same pixel
    const QImage img = render(panel);
    const std::set<int> red = columnsOf(img, 15, kRed);
    ASSERT_EQ(red.size(), 2u) << "by exclusive-or one column would cancel to black";
    for (int x : red)
        EXPECT_TRUE(wholeColumn(img, x, kRed)) << x;
}

TEST_F(MarkerPanelWindowTest, GripShapesShowOverTheMarks) {
    panel.SetColor(clBlack);
    model().SetDrawGriff(true);
    const QImage img = render(panel);
    // The locator's triangle is 9 pixels wide on row e + 5.
    EXPECT_EQ(columnsOf(img, 6, kGreen), (std::set<int>{97, 98, 99, 100, 101, 102, 103, 104, 105}));
    EXPECT_EQ(img.pixel(55, 6), kRed) << "marker A's flag, 4 pixels on row e + 5";
    EXPECT_EQ(img.pixel(56, 6), kBlack);
}

TEST_F(MarkerPanelWindowTest, MouseDragMovesTheLocator) {
    panel.show();
    std::vector<int32_t> values;
    model().OnLocatorChanged = [&](TObject*, int32_t& v) { values.push_back(v); };
    // The press lands on the locator's column 101, which is value 100.
    QTest::mousePress(&panel, Qt::LeftButton, {}, QPoint(101, 10));
    // Column 121 is value 120, the first value reported.
    QTest::mouseMove(&panel, QPoint(121, 10));
    // Column 180 would be value 179, but the locator stops at marker B's 150, which is the second
    // value reported.
    QTest::mouseMove(&panel, QPoint(180, 12));
    QTest::mouseRelease(&panel, Qt::LeftButton, {}, QPoint(180, 12));
    EXPECT_EQ(values, (std::vector<int32_t>{120, 150})) << "held at marker B";
    EXPECT_EQ(model().Locator(), 150);
    EXPECT_FALSE(model().Dragging());
}

TEST_F(MarkerPanelWindowTest, LosingTheWindowEndsADrag) {
    panel.show();
    int ends = 0;
    model().OnTrackEnd = [&](TObject*) { ++ends; };
    QTest::mousePress(&panel, Qt::LeftButton, {}, QPoint(101, 10));
    ASSERT_TRUE(model().Dragging());
    // A WindowDeactivate sent in the middle of a drag must end the drag and fire OnTrackEnd
    // exactly once.
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(&panel, &deactivate);
    EXPECT_FALSE(model().Dragging());
    EXPECT_EQ(ends, 1);
}

TEST_F(MarkerPanelWindowTest, ScrollingDragTakesThePointerAlong) {
    panel.show();
    RecordingPointer pointer;
    // The recorder is set globally and is cleared again before this local object goes out of
    // scope.
    SetPointerService(&pointer);
    model().SetUseMarkers(false);
    model().SetRange(0, 2000, 0, 1000, 500);
    // The display shows only 0..200 of the 0..2000 range, which leaves room to scroll to the
    // right.
    model().SetDisplayRange(0, 200, 0, 1000);
    QTest::mousePress(&panel, Qt::LeftButton, {}, QPoint(101, 10));
    QTest::mouseMove(&panel, QPoint(199, 10)); // within 5 pixels of the edge
    QTest::mouseRelease(&panel, Qt::LeftButton, {}, QPoint(199, 10));
    SetPointerService(nullptr);
    EXPECT_GT(model().DispMinX(), 0);
    ASSERT_EQ(pointer.moves.size(), 1u);
    EXPECT_GT(model().Locator(), 190);
    EXPECT_EQ(pointer.moves[0].x(),
              panel.mapToGlobal(QPoint(model().ValueToX(model().Locator()), 0)).x())
        << "onto the locator's new column";
}

TEST_F(MarkerPanelWindowTest, CursorAndHintOverTheLocator) {
    model().SetShowHint(true);
    model().SetDefaultHint("Wave");
    // A plain QMouseEvent with no button pressed is a hover; column 102 is one column off the
    // locator's 101 and still counts as over it.
    QMouseEvent move(QEvent::MouseMove, QPointF(102, 10), panel.mapToGlobal(QPointF(102, 10)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&panel, &move);
    EXPECT_EQ(panel.cursor().shape(), Qt::SizeHorCursor);
    EXPECT_EQ(panel.toolTip(), "Locator");
    // Column 20 is away from all three marks, so the cursor and the hint go back to their
    // defaults.
    QMouseEvent away(QEvent::MouseMove, QPointF(20, 10), panel.mapToGlobal(QPointF(20, 10)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&panel, &away);
    EXPECT_EQ(panel.cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(panel.toolTip(), "Wave");
}

// ---------------------------------------------------------------- envelope

/// An envelope of 203 x 103 pixels over X 0..200 and Y 0..100: value x in
/// column x + 1, value y in row 101 - y.
class EnvelopeWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(203, 103);
        env().SetRange(0, 200, 0, 100, 50);
        env().SetUseLocator(false);
        env().OnChange = [this](TObject*) { ++changes; };
        window.show();
    }
    TMMEnvelopeModel& env() { return window.Envelope(); }
    // Maps an envelope value to its pixel, for example at(80, 30) gives (81, 71).
    static QPoint at(int x, int y) { return QPoint(x + 1, 101 - y); }

    TMMEnvelope window;
    int changes = 0;
};

TEST_F(EnvelopeWindowTest, DoubleClickInsertsAPoint) {
    // What a real pointer sends: press, release, double click, release.
    QTest::mouseClick(&window, Qt::LeftButton, {}, at(80, 30));
    QTest::mouseDClick(&window, Qt::LeftButton, {}, at(80, 30));
    QTest::mouseRelease(&window, Qt::LeftButton, {}, at(80, 30));
    // The envelope starts with two points, so the point inserted at x 80 sits at index 1 between
    // them.
    ASSERT_EQ(env().PointCount(), 3);
    EXPECT_EQ(env().Point(1).X, 80);
    EXPECT_EQ(env().Point(1).Y, 30);

    // Double-clicking the point again removes it.
    QTest::mouseClick(&window, Qt::LeftButton, {}, at(80, 30));
    QTest::mouseDClick(&window, Qt::LeftButton, {}, at(80, 30));
    QTest::mouseRelease(&window, Qt::LeftButton, {}, at(80, 30));
    EXPECT_EQ(env().PointCount(), 2);
}

TEST_F(EnvelopeWindowTest, RubberBandSelectsAndShowsItsFrame) {
    // Points (40,10), (80,20), (120,30) and (160,40) join the two existing ones, giving six
    // indices.
    for (int x : {40, 80, 120, 160})
        env().InsertPoint(TMMEnvelopePoint(x, x / 4, false), false);
    QTest::mousePress(&window, Qt::LeftButton, {}, at(30, 60));
    // The band spans x 30..100 and y 5..60.
    QTest::mouseMove(&window, at(100, 5));
    EXPECT_TRUE(env().RubberBand());
    const QImage during = render(window);
    // 0xFF3F3F3F is the face 0xC0C0C0 inverted; at(60, 60) lies on the band's top edge.
    EXPECT_EQ(during.pixel(at(60, 60)), 0xFF3F3F3F) << "the inverted focus frame";
    QTest::mouseRelease(&window, Qt::LeftButton, {}, at(100, 5));
    std::vector<bool> selected;
    for (int32_t i = 0; i < env().PointCount(); ++i)
        selected.push_back(env().IsPointSelected(i));
    // Only (40,10) and (80,20) lie inside the band; (120,30) is past x 100, and the first and last
    // points lie outside too.
    EXPECT_EQ(selected, (std::vector<bool>{false, true, true, false, false, false}));
    EXPECT_EQ(render(window).pixel(at(60, 60)), kFace) << "gone after the release";
}

TEST_F(EnvelopeWindowTest, DragMovesThePointsAndTellsOnce) {
    env().InsertPoint(TMMEnvelopePoint(100, 50, false), false);
    changes = 0;
    QTest::mousePress(&window, Qt::LeftButton, {}, at(100, 50));
    QTest::mouseMove(&window, at(110, 60));
    QTest::mouseMove(&window, at(120, 80));
    // Moves during the drag report nothing; OnChange fires once, on the release.
    EXPECT_EQ(changes, 0);
    QTest::mouseRelease(&window, Qt::LeftButton, {}, at(120, 80));
    EXPECT_EQ(env().Point(1).X, 120);
    EXPECT_EQ(env().Point(1).Y, 80);
    EXPECT_EQ(changes, 1);

    // Shift keeps X, Ctrl keeps Y; neither passes the Y range.
    QTest::mousePress(&window, Qt::LeftButton, {}, at(120, 80));
    // QTest::mouseMove takes no buttons or modifiers, so the Shift move with the left button held
    // is built by hand.
    QMouseEvent shiftMove(QEvent::MouseMove, QPointF(at(150, 200)),
                          window.mapToGlobal(QPointF(at(150, 200))), Qt::NoButton, Qt::LeftButton,
                          Qt::ShiftModifier);
    QApplication::sendEvent(&window, &shiftMove);
    QTest::mouseRelease(&window, Qt::LeftButton, Qt::ShiftModifier, at(150, 200));
    EXPECT_EQ(env().Point(1).X, 120);
    // Shift keeps X at 120 even though the pointer moved to 150, and y 200 lies above the range,
    // so Y is clamped to its top of 100.
    EXPECT_EQ(env().Point(1).Y, 100);
}

TEST_F(EnvelopeWindowTest, GrabShowsTheEnvelopeAndItsMarks) {
    env().InsertPoint(TMMEnvelopePoint(100, 80, false), false);
    env().SetUseLocator(true);
    env().SetLocator(150);
    const QImage img = render(window);
    EXPECT_EQ(img.pixel(at(100, 80)), kWhite) << "the point's inside";
    // The pixel three columns and three rows from the point's centre lies on its frame.
    EXPECT_EQ(img.pixel(at(100, 80) + QPoint(3, 3)), kBlack) << "its frame";
    EXPECT_EQ(img.pixel(at(20, 90)), kFace);
    // The locator at value 150 is drawn in column 151, and face exclusive-or green gives 0xC03FC0.
    EXPECT_EQ(img.pixel(at(150, 90)), 0xFFC03FC0) << "the locator by exclusive-or";
    EXPECT_EQ(img.pixel(0, 50), 0xFF808080) << "the bevel";

    window.SetColor(clWhite);
    // After SetColor the same empty pixel shows white instead of the face.
    EXPECT_EQ(render(window).pixel(at(20, 90)), kWhite) << "the panel's colour is the background";
}

} // namespace
