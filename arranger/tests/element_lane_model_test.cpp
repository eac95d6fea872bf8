/*
 * Tests the selection, time search, move limit, move and removal logic of TElementLaneModel
 * through FakeLane. FakeLane keeps elements as plain spans in a vector and logs every redraw
 * request and the start of every removed element, so tests can check side effects as well as
 * state. Each fixture test starts from five unselected elements at 1000–2000, 3000–4000,
 * 5000–6000, 8000–9000 and 10000–11000. The middle two share group 7. The redraw log is emptied
 * after setup.
 */
#include "arranger/element_lane_model.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace arranger {
namespace {

/// A lane of plain spans, enough for the shared selection and move logic.
class FakeLane : public TElementLaneModel {
public:
    struct Element {
        int32_t start;
        int32_t end;
        bool selected = false;
        bool frozen = false;
        int32_t group = 0;
        // Move bounds when they differ from the span (a dissolve narrows them).
        int32_t left = -1;
        int32_t right = -1;
    };

    // Appends the element, then passes its new last index to ElementInserted so the base class is
    // told of each insertion.
    void add(Element e) {
        elements.push_back(e);
        ElementInserted(GetCount() - 1);
    }
    std::vector<bool> selection() const {
        std::vector<bool> flags;
        for (const Element& e : elements)
            flags.push_back(e.selected);
        return flags;
    }
    int32_t GetCount() const override { return int32_t(elements.size()); }

    // redraws records each RedrawRange pair in call order. removed records each removed element's
    // start in removal order.
    std::vector<std::pair<int32_t, int32_t>> redraws;
    std::vector<int32_t> removed;
    std::vector<Element> elements;

protected:
    int32_t ElementStart(int32_t i) const override { return at(i).start; }
    int32_t ElementEnd(int32_t i) const override { return at(i).end; }
    int32_t ElementLeftBound(int32_t i) const override {
        // A negative left means no narrowed bound, so the span start is used; ElementRightBound
        // falls back to the end the same way.
        return at(i).left >= 0 ? at(i).left : at(i).start;
    }
    int32_t ElementRightBound(int32_t i) const override {
        return at(i).right >= 0 ? at(i).right : at(i).end;
    }
    bool ElementSelected(int32_t i) const override { return at(i).selected; }
    void StoreSelected(int32_t i, bool s) override { elements[std::size_t(i)].selected = s; }
    bool ElementFrozen(int32_t i) const override { return at(i).frozen; }
    void StoreFrozen(int32_t i, bool f) override { elements[std::size_t(i)].frozen = f; }
    int32_t ElementGroup(int32_t i) const override { return at(i).group; }
    void StoreGroup(int32_t i, int32_t g) override { elements[std::size_t(i)].group = g; }
    void ShiftElement(int32_t i, int32_t delta) override {
        elements[std::size_t(i)].start += delta;
        elements[std::size_t(i)].end += delta;
    }
    void RemoveElement(int32_t i) override {
        // The start is logged before erasing because the element is gone afterwards.
        removed.push_back(at(i).start);
        elements.erase(elements.begin() + i);
    }
    void RedrawRange(int32_t from, int32_t to) override { redraws.push_back({from, to}); }

private:
    const Element& at(int32_t i) const { return elements[std::size_t(i)]; }
};

class ElementLaneTest : public ::testing::Test {
protected:
    void SetUp() override {
        lane.add({1000, 2000});
        lane.add({3000, 4000});
        lane.add({5000, 6000, false, false, 7});
        lane.add({8000, 9000, false, false, 7});
        lane.add({10000, 11000});
        // Setup's own repaints are discarded so each test sees only the ones it causes.
        lane.redraws.clear();
    }
    using Flags = std::vector<bool>;
    FakeLane lane;
};

TEST_F(ElementLaneTest, FindsElementsByTime) {
    EXPECT_EQ(lane.FirstIndexAtOrAfter(0), 0);
    EXPECT_EQ(lane.FirstIndexAtOrAfter(3000), 1);
    EXPECT_EQ(lane.FirstIndexAtOrAfter(3001), 2);
    // A time past the last start yields the count, 5, not -1; only the empty lane below gives -1.
    EXPECT_EQ(lane.FirstIndexAtOrAfter(20000), 5);
    EXPECT_EQ(lane.CoveringIndex(3999), 1);
    // Ends are exclusive: 4000 is element 1's end, so no element covers it.
    EXPECT_EQ(lane.CoveringIndex(4000), -1);
    EXPECT_EQ(lane.CoveringIndex(999), -1);
    FakeLane empty;
    EXPECT_EQ(empty.FirstIndexAtOrAfter(0), -1);
    EXPECT_EQ(empty.CoveringIndex(0), -1);
}

TEST_F(ElementLaneTest, SelectsTimeRanges) {
    struct Case {
        int32_t t1, t2;
        Flags expected;
    };
    const Case cases[] = {
        {3500, 3500, {false, true, false, false, false}},  // a point inside one element
        {3000, 3000, {false, false, false, false, false}}, // at its start: none starts before
        {3500, 8000, {false, true, true, false, false}},   // the last one starting before T2
        {8001, 2500, {false, true, true, true, false}},    // bounds in either order
        {11500, 12000, {false, false, false, false, false}},
        {0, 30000, {true, true, true, true, true}},
    };
    for (const Case& c : cases) {
        // Selecting every element first makes the expected flags also show SelectTimeRange
        // clearing elements outside the range.
        lane.SelectAll(true, -1);
        lane.SelectTimeRange(c.t1, c.t2);
        EXPECT_EQ(lane.selection(), c.expected) << c.t1 << ".." << c.t2;
        EXPECT_EQ(lane.GetSelectedCount(), int32_t(std::count(c.expected.begin(), c.expected.end(), true)));
    }
}

TEST_F(ElementLaneTest, AddingARangeSelectsWholeGroups) {
    lane.SetSelected(0, true);
    // 4500..5500 touches only element 2, but its group 7 brings in element 3. Element 0 stays
    // selected because the range is added, not substituted.
    lane.AddTimeRangeToSelection(4500, 5500);
    EXPECT_EQ(lane.selection(), (Flags{true, false, true, true, false}));

    std::vector<std::pair<int32_t, bool>> groupEvents;
    lane.OnGroupElementSelected = [&](TMediaPanelModel&, int32_t group, bool state) {
        groupEvents.push_back({group, state});
    };
    // Deselecting a grouped element reports group 7 to the handler and leaves the flags as they
    // were.
    lane.SelectElement(3, false);
    EXPECT_EQ(groupEvents, (std::vector<std::pair<int32_t, bool>>{{7, false}}));
    EXPECT_EQ(lane.selection(), (Flags{true, false, true, true, false}));
    lane.SelectGroup(0, false); // group 0 is no group
    EXPECT_EQ(lane.GetSelectedCount(), 3);
}

TEST_F(ElementLaneTest, SelectAllRepaintsTheChangedSpanAndSparesTheInitiator) {
    lane.SetSelected(4, true);
    lane.redraws.clear();
    // Index 0 is spared. Elements 1–3 change and element 4 was already selected, so one redraw
    // runs from element 1's start, 3000, to element 3's end, 9000.
    lane.SelectAll(true, 0);
    EXPECT_EQ(lane.selection(), (Flags{false, true, true, true, true}));
    EXPECT_EQ(lane.GetSelectedCount(), 4);
    EXPECT_EQ(lane.redraws, (std::vector<std::pair<int32_t, int32_t>>{{3000, 9000}}));
    lane.SelectAll(true, 0);
    // Nothing changes on the repeat, so no redraw is added.
    EXPECT_EQ(lane.redraws.size(), 1u);
}

TEST_F(ElementLaneTest, MoveLimitsStopAtUnselectedNeighboursAndFrozenElements) {
    struct Case {
        Flags selected;
        int32_t frozen; // index, -1 none
        int32_t count, min, max;
    };
    // First case: min is element 0's end minus element 1's start, 2000 - 3000 = -1000, and max is
    // 8000 - 6000 = 2000. A frozen selected element pins both limits to 0. No selection leaves
    // count 0 and both limits untouched.
    const Case cases[] = {
        {{false, true, true, false, false}, -1, 2, -1000, 2000},
        {{true, false, false, false, false}, -1, 1, -1000, 1000}, // first: not before 0
        {{false, false, false, false, true}, -1, 1, -1000, MoveLimitMax}, // last: no right bound
        {{false, true, true, false, false}, 2, 2, 0, 0},
        {{false, false, false, false, false}, -1, 0, MoveLimitMin, MoveLimitMax},
    };
    for (const Case& c : cases) {
        for (int32_t i = 0; i < lane.GetCount(); ++i) {
            lane.SetSelected(i, c.selected[std::size_t(i)]);
            // Every flag is set on each case so the previous case's selection and freeze do not
            // carry over.
            lane.SetFreezed(i, i == c.frozen);
        }
        int32_t count = 0, min = MoveLimitMin, max = MoveLimitMax;
        lane.GetMoveLimits(count, min, max);
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(min, c.min);
        EXPECT_EQ(max, c.max);
    }
}

TEST_F(ElementLaneTest, MoveLimitsUseTheElementsBounds) {
    // Element 2 joined to element 3 by a dissolve: its right bound is where
    // the dissolve starts, element 3's left bound where it ends.
    lane.elements[2].right = 7500;
    lane.elements[3].left = 8500;
    lane.SetSelected(2, true);
    int32_t count = 0, min = MoveLimitMin, max = MoveLimitMax;
    lane.GetMoveLimits(count, min, max);
    // max is element 3's left bound minus element 2's right bound, 8500 - 7500 = 1000, rather than
    // 8000 - 6000 = 2000.
    EXPECT_EQ(max, 1000);
    // Limits already narrowed by other lanes stay narrowed.
    count = 0, min = -300, max = 200;
    lane.GetMoveLimits(count, min, max);
    EXPECT_EQ(min, -300);
    EXPECT_EQ(max, 200);
}

TEST_F(ElementLaneTest, MovingShiftsTheSelectionAndRepaintsOldAndNewSpans) {
    lane.SetSelected(1, true);
    lane.SetSelected(2, true);
    lane.redraws.clear();
    lane.MoveSelected(500, true);
    EXPECT_EQ(lane.elements[1].start, 3500);
    EXPECT_EQ(lane.elements[2].end, 6500);
    EXPECT_TRUE(lane.Moving());
    lane.MoveSelected(0, true); // nothing
    lane.MoveSelected(0, false); // the closing call repaints without the outlines
    EXPECT_FALSE(lane.Moving());
    // The first redraw joins the old span 3000..6000 with the new 3500..6500. The zero move with
    // true adds none. The closing call repaints only the new span.
    EXPECT_EQ(lane.redraws, (std::vector<std::pair<int32_t, int32_t>>{{3000, 6500}, {3500, 6500}}));
}

TEST_F(ElementLaneTest, ClearAndDeleteKeepTheCountAndReport) {
    int32_t countEvents = 0;
    lane.OnCountChanged = [&](TMediaPanelModel&) { ++countEvents; };
    lane.SetDisplayRange(0, 60000);
    lane.SetSelected(1, true);
    // Index 7 is out of range, so nothing is removed and no count event fires.
    lane.DeleteElement(7);
    lane.DeleteElement(1);
    EXPECT_EQ(lane.GetSelectedCount(), 0);
    EXPECT_EQ(lane.GetCount(), 4);
    EXPECT_EQ(countEvents, 1);
    lane.redraws.clear();
    lane.Clear();
    // 3000 comes from DeleteElement. Clear then removes from the last index down.
    EXPECT_EQ(lane.removed, (std::vector<int32_t>{3000, 10000, 8000, 5000, 1000}));
    // Clear repaints the display range set above and raises one count event in total, not one per
    // element.
    EXPECT_EQ(lane.redraws, (std::vector<std::pair<int32_t, int32_t>>{{0, 60000}}));
    EXPECT_EQ(countEvents, 2);

    lane.add({0, 100});
    lane.SetDestroying(true);
    lane.Clear();
    // While destroying, Clear raises no count event.
    EXPECT_EQ(countEvents, 2);
}

TEST_F(ElementLaneTest, OutOfRangeIndexesChangeNothing) {
    lane.SetSelected(-1, true);
    // Index 5 is one past the last of the five elements.
    lane.SetFreezed(5, true);
    lane.SetGroup(9, 3);
    lane.SelectElement(12, true);
    EXPECT_FALSE(lane.GetSelected(-1));
    EXPECT_FALSE(lane.GetFreezed(5));
    EXPECT_EQ(lane.GetGroup(9), 0);
    EXPECT_EQ(lane.GetSelectedCount(), 0);
    EXPECT_TRUE(lane.redraws.empty());
}

} // namespace
} // namespace arranger
