/*
 * Drives the process-wide TDragManager over real widgets in a shown window: the fixture registers
 * two drop targets whose callbacks append to a log, and the tests check the order of hover calls,
 * the override cursor, which target a drop lands on and what the end callback receives. Drags are
 * driven both by direct DragTo and Drop calls with global points and by synthetic mouse and key
 * events. TearDown cancels any drag still open so that one test's drag cannot carry into the next.
 */
#include "engine/ui/drag_manager.h"

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine {
namespace {

/// A window with a source and two targets side by side; the first target
/// accepts only in its left half.
class DragManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(300, 100);
        source.setGeometry(0, 0, 50, 50);
        left.setGeometry(100, 0, 50, 50);
        right.setGeometry(200, 0, 50, 50);
        window.show();
        // Waiting for exposure lets mapToGlobal give real screen positions and lets synthetic
        // events reach the widgets.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        auto& manager = TDragManager::Instance();
        // Left's callbacks are hover (accepts only drags from source at local x < 25), drop, and
        // refusal, which is told the point and whether the source was ours.
        manager.RegisterTarget(&left, {[this](QWidget* s, QPoint p, TDragState state) {
                                           log.push_back("over left " + std::to_string(int(state)));
                                           return s == &source && p.x() < 25;
                                       },
                                       [this](QWidget*, QPoint p) {
                                           log.push_back("drop left " + std::to_string(p.x()));
                                       },
                                       [this](QWidget* s, QPoint p) {
                                           log.push_back("refused left " + std::to_string(p.x()) +
                                                         (s == &source ? " from source" : ""));
                                       }});
        // Right accepts any drag and registers no drop handler.
        manager.RegisterTarget(&right, {[this](QWidget*, QPoint, TDragState state) {
                                            log.push_back("over right " + std::to_string(int(state)));
                                            return true;
                                        },
                                        {}});
    }
    void TearDown() override { TDragManager::Instance().Cancel(); }
    // Converts a widget-local point to the global coordinates that DragTo and Drop take.
    QPoint at(QWidget& w, int x, int y) { return w.mapToGlobal(QPoint(x, y)); }

    QWidget window;
    QWidget source{&window};
    QWidget left{&window};
    QWidget right{&window};
    std::vector<std::string> log;
};

TEST_F(DragManagerTest, TargetsAreAskedAsThePointerPassesAndTheDropLandsOnTheAcceptingOne) {
    auto& manager = TDragManager::Instance();
    // Starting at &window, not null, lets the check prove the end callback ran.
    QWidget* ended = &window;
    manager.BeginDrag(&source, QCursor(Qt::DragMoveCursor),
                      [&](QWidget*, QWidget* target) { ended = target; });
    EXPECT_TRUE(manager.Dragging());
    // Before the pointer reaches any target the cursor shows the drag as forbidden.
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::ForbiddenCursor);
    manager.DragTo(at(left, 10, 10));
    EXPECT_TRUE(manager.Accepted());
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::DragMoveCursor);
    manager.DragTo(at(left, 40, 10));
    EXPECT_FALSE(manager.Accepted());
    manager.DragTo(at(right, 10, 10));
    manager.DragTo(at(left, 12, 10));
    EXPECT_EQ(manager.Drop(at(left, 12, 10)), &left);
    EXPECT_FALSE(manager.Dragging());
    EXPECT_EQ(ended, &left);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // State values 0, 1 and 2 show up on entering, moving within and leaving a target; Drop asks
    // left once more (state 1) before dropping.
    EXPECT_EQ(log, (std::vector<std::string>{"over left 0", "over left 1", "over left 2",
                                             "over right 0", "over right 2", "over left 0",
                                             "over left 1", "drop left 12"}));
}

TEST_F(DragManagerTest, MouseEventsDriveTheDragAndEscapeOrARefusedDropEndIt) {
    auto& manager = TDragManager::Instance();
    int ends = 0;
    QWidget* target = &window;
    const auto onEnd = [&](QWidget*, QWidget* t) {
        ++ends;
        target = t;
    };
    manager.BeginDrag(&source, QCursor(Qt::DragMoveCursor), onEnd);
    // Window point (110, 10) is local (10, 10) inside left, so release drops there.
    QTest::mouseMove(&window, QPoint(110, 10));
    QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(110, 10));
    EXPECT_EQ(log.back(), "drop left 10");
    EXPECT_EQ(target, &left);

    manager.BeginDrag(&source, QCursor(Qt::DragMoveCursor), onEnd);
    // Escape cancels the drag, and the end callback gets a null target.
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(manager.Dragging());
    EXPECT_EQ(target, nullptr);

    manager.BeginDrag(&source, QCursor(Qt::DragMoveCursor), onEnd);
    // Local x 40 is in left's refusing half.
    manager.Drop(at(left, 40, 10)); // refused there: the target hears of it
    EXPECT_EQ(target, nullptr);
    EXPECT_EQ(ends, 3);
    EXPECT_EQ(log.back(), "refused left 40 from source");
    EXPECT_FALSE(manager.Dragging()) << "the drag ended before the target was told";

    const std::size_t heard = log.size();
    manager.BeginDrag(&source, QCursor(Qt::DragMoveCursor), onEnd);
    // With no target under the point, nothing is logged.
    manager.Drop(at(window, 10, 90)); // on no target at all
    EXPECT_EQ(log.size(), heard);
}

TEST_F(DragManagerTest, ADestroyedTargetIsForgotten) {
    auto& manager = TDragManager::Instance();
    auto* extra = new QWidget(&window);
    extra->setGeometry(0, 60, 40, 40);
    extra->show();
    bool asked = false;
    manager.RegisterTarget(extra, {[&](QWidget*, QPoint, TDragState) { return asked = true; }, {}});
    // Deleting the widget must drop its registration; otherwise the drag below would reach its
    // hover callback.
    delete extra;
    manager.BeginDrag(&source, QCursor(Qt::DragMoveCursor));
    manager.DragTo(at(window, 10, 70));
    EXPECT_EQ(manager.Target(), nullptr);
    EXPECT_FALSE(asked);
}

} // namespace
} // namespace engine
