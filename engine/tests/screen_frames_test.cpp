/*
 * Tests screen frames that are drawn by toggling: drawing the same rectangle a second time erases
 * it, and screenFrames() lists the frames still shown in drawing order. Each frame shows as a
 * visible top-level tool-tip window whose geometry equals its rectangle, which frameWindowAt looks
 * for. The fixture places a child widget at a known offset inside a shown window to check the
 * mapping from client to screen coordinates. TearDown clears every frame because the list outlives
 * each test.
 */
#include "engine/ui/mm_screen.h"
#include "engine/ui/screen_frames.h"

#include <QApplication>
#include <QWidget>
#include <gtest/gtest.h>

using namespace engine;

namespace {

class ScreenFramesTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.setGeometry(100, 80, 300, 200);
        child = new QWidget(&window);
        // The child sits at (20, 30) inside a window at (100, 80), so its global origin depends on
        // the window frame and is read with mapToGlobal rather than assumed.
        child->setGeometry(20, 30, 100, 100);
        window.show();
    }
    void TearDown() override { clearScreenFrames(); }

    /// The visible frame window covering a screen rectangle, if any.
    static QWidget* frameWindowAt(const QRect& rect) {
        // Matching both the exact geometry and the tool-tip type keeps the fixture's own window
        // from being taken for a frame.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->geometry() == rect && w->windowType() == Qt::ToolTip)
                return w;
        return nullptr;
    }

    QWidget window;
    QWidget* child = nullptr;
};

TEST_F(ScreenFramesTest, DrawingTwiceErasesTheFrame) {
    const QRect r(10, 20, 30, 40);
    toggleScreenFrame(r);
    EXPECT_EQ(screenFrames(), (std::vector<QRect>{r}));
    ASSERT_NE(frameWindowAt(r), nullptr);
    toggleScreenFrame(r);
    EXPECT_TRUE(screenFrames().empty());
    EXPECT_EQ(frameWindowAt(r), nullptr);
}

TEST_F(ScreenFramesTest, ADragMovesTheFrameByErasingTheOldAndDrawingTheNew) {
    const QRect first(10, 10, 50, 50), second(12, 14, 50, 50);
    toggleScreenFrame(first);
    // Both frames stay listed until the first is toggled again, which is the order of steps a drag
    // takes.
    toggleScreenFrame(second); // drawn while the first is still there
    EXPECT_EQ(screenFrames(), (std::vector<QRect>{first, second}));
    toggleScreenFrame(first);
    EXPECT_EQ(screenFrames(), (std::vector<QRect>{second}));
    EXPECT_EQ(frameWindowAt(first), nullptr);
    EXPECT_NE(frameWindowAt(second), nullptr);
}

TEST_F(ScreenFramesTest, EmptyRectanglesDrawNothing) {
    toggleScreenFrame(QRect());
    // A zero width counts as empty just as a null rectangle does.
    toggleScreenFrame(QRect(5, 5, 0, 10));
    EXPECT_TRUE(screenFrames().empty());
}

TEST_F(ScreenFramesTest, TheFrameIsAOnePixelDottedRing) {
    const QRect r(41, 30, 9, 6);
    toggleScreenFrame(r);
    QWidget* frame = frameWindowAt(r);
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->testAttribute(Qt::WA_TransparentForMouseEvents));
    const QRegion mask = frame->mask();
    // For a 9 by 6 frame the mask holds the corners (0,0) and (8,5) and edge points such as (4,0)
    // and (0,3), but no inner pixel such as (1,1).
    EXPECT_TRUE(mask.contains(QPoint(0, 0)));
    EXPECT_TRUE(mask.contains(QPoint(8, 5)));
    EXPECT_TRUE(mask.contains(QPoint(4, 0)));
    EXPECT_TRUE(mask.contains(QPoint(0, 3)));
    EXPECT_FALSE(mask.contains(QPoint(1, 1)));
    EXPECT_FALSE(mask.contains(QPoint(4, 3)));
    const QImage image = frame->grab().toImage();
    ASSERT_EQ(image.size(), r.size());
    for (int x = 0; x < r.width(); ++x)
        for (int y = 0; y < r.height(); ++y) {
            if (!mask.contains(QPoint(x, y)))
                continue;
            // Black where the screen coordinates add up to an even number.
            const bool black = ((r.x() + x + r.y() + y) & 1) == 0;
            EXPECT_EQ(image.pixel(x, y) & RGB_MASK, black ? 0u : 0xFFFFFFu) << x << "," << y;
        }
}

TEST_F(ScreenFramesTest, FocusRectUsesClientCoordinatesAndOrdersCorners) {
    const QPoint origin = child->mapToGlobal(QPoint(0, 0));
    DrawScreenFocusRect(child, TRect{50, 40, 10, 5}); // corners the wrong way round
    // The corners (50,40) and (10,5) are put in order as left 10, top 5, right 50, bottom 40,
    // giving width 40 and height 35, then moved by the child's screen origin.
    const QRect expected = QRect(10, 5, 40, 35).translated(origin);
    EXPECT_EQ(screenFrames(), (std::vector<QRect>{expected}));
    DrawScreenFocusRect(child, TRect{10, 5, 50, 40}); // the same rectangle: erased
    EXPECT_TRUE(screenFrames().empty());
}

TEST_F(ScreenFramesTest, FocusRectIgnoresFourZerosAndNonWidgets) {
    // A rectangle of four zeros is taken as nothing to draw, as are a target that is no widget and
    // a null target.
    DrawScreenFocusRect(child, TRect{0, 0, 0, 0});
    QObject notAControl;
    DrawScreenFocusRect(&notAControl, TRect{1, 1, 20, 20});
    DrawScreenFocusRect(nullptr, TRect{1, 1, 20, 20});
    EXPECT_TRUE(screenFrames().empty());
}

} // namespace
