/*
 * Tests the model of the 28 lane buttons: 8 lettered, 16 numbered and 4 in Roman numerals, all
 * down at first. It covers where each button goes in one column or in several, and moving a button
 * by dropping it on another. It also covers lookup by tag or by down state, and restoring a saved
 * order and down states, which is refused unless the order is a permutation of all 28 tags.
 * Positions and tags are separate: GetButton takes a position, while DropButton, SetDown and
 * ButtonByTag take tags.
 */
#include "arranger/button_panel_model.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

namespace arranger {
namespace {

// Reads captions in display order, so after a drop they show the new order.
std::vector<std::string> captions(const TButtonPanelModel& panel, int32_t count) {
    std::vector<std::string> result;
    for (int32_t i = 0; i < count; ++i)
        result.push_back(panel.GetButton(i).Caption);
    return result;
}

TEST(ButtonPanelModelTest, CreatesTheLaneButtonsInLaneOrder) {
    TButtonPanelModel panel;
    EXPECT_EQ(captions(panel, 10),
              (std::vector<std::string>{"A", "B", "C", "D", "E", "F", "G", "H", "1", "2"}));
    EXPECT_EQ(panel.GetButton(23).Caption, "16");
    EXPECT_EQ(panel.GetButton(24).Caption, "I");
    EXPECT_EQ(panel.GetButton(27).Caption, "IV");
    EXPECT_EQ(panel.CaptionColor(panel.GetButton(0)), 16711680u);
    EXPECT_EQ(panel.CaptionColor(panel.GetButton(8)), 255u);
    EXPECT_EQ(panel.CaptionColor(panel.GetButton(27)), 32768u);
    EXPECT_EQ(panel.AudioDownCount(), 8);
    EXPECT_EQ(panel.DiaDownCount(), 16);
    EXPECT_EQ(panel.AuxDownCount(), 4);
}

// 252 / 28 is exactly 9, so every top is 1 + 252 * i / 28.
TEST(ButtonPanelModelTest, ArrangesButtonsByWholeFractionsOfTheColumn) {
    // 254 pixels in a 1-pixel bevel: 252 inside, buttons of 9 pixels.
    for (int32_t i = 0; i < TButtonPanelModel::ButtonCount; ++i) {
        const auto slot = TButtonPanelModel::ButtonSlot(i, 1, 252);
        EXPECT_EQ(slot.Top, 1 + 252 * i / 28);
        EXPECT_EQ(slot.Height, 9);
    }
    // 250 inside: 8 or 9 pixels, without gaps.
    int32_t next = 1;
    // With 250 inside, tops follow 1 + 250 * i / 28 and heights are 8 or 9. Each button starts
    // where the last ended, and the last ends at 1 + 250 = 251.
    for (int32_t i = 0; i < TButtonPanelModel::ButtonCount; ++i) {
        const auto slot = TButtonPanelModel::ButtonSlot(i, 1, 250);
        EXPECT_EQ(slot.Top, next);
        EXPECT_TRUE(slot.Height == 8 || slot.Height == 9);
        next = slot.Top + slot.Height;
    }
    EXPECT_EQ(next, 251);
}

// Drops are by tag: tag 10 ("3") onto tag 0 ("A") takes A's position, and the rest shift down. Tag
// 0 onto tag 4 takes E's position 5, and those between shift up. Dropping a button on itself is
// refused, changes nothing and fires no order event.
TEST(ButtonPanelModelTest, DroppingAButtonPutsItWhereTheTargetWas) {
    TButtonPanelModel panel;
    int32_t orderChanges = 0;
    panel.OnOrderChanged = [&](TButtonPanelModel&) { ++orderChanges; };
    EXPECT_FALSE(panel.AcceptsDrop(10, 10));
    EXPECT_TRUE(panel.AcceptsDrop(10, 0));
    panel.DropButton(10, 0); // "3" onto "A"
    EXPECT_EQ(captions(panel, 4), (std::vector<std::string>{"3", "A", "B", "C"}));
    EXPECT_EQ(panel.GetButton(10).Caption, "2");
    EXPECT_EQ(panel.GetButton(11).Caption, "4");
    panel.DropButton(0, 4); // "A" onto "E": downwards
    EXPECT_EQ(captions(panel, 7), (std::vector<std::string>{"3", "B", "C", "D", "E", "A", "F"}));
    EXPECT_EQ(panel.IndexOfButton(0), 5);
    panel.DropButton(4, 4);
    EXPECT_EQ(orderChanges, 2);
}

// Tags outside 0–27 find nothing, and an unknown tag's position reads as 0.
TEST(ButtonPanelModelTest, FindsButtonsByTagAndState) {
    TButtonPanelModel panel;
    EXPECT_EQ(panel.ButtonByTag(28), nullptr);
    EXPECT_EQ(panel.ButtonByTag(-1), nullptr);
    EXPECT_EQ(panel.IndexOfButton(99), 0);
    panel.SetDown(0, false);
    panel.SetDown(27, false);
    panel.SetDown(26, false);
    // DownButton counts only the down buttons in display order. With tags 0, 26 and 27 up, 25
    // remain, so index 24 is "II" and 25 is nothing.
    EXPECT_EQ(panel.DownButton(0)->Caption, "B");
    EXPECT_EQ(panel.DownButton(24)->Caption, "II");
    EXPECT_EQ(panel.DownButton(25), nullptr);
    EXPECT_EQ(panel.LastDownButton()->Caption, "II");
    EXPECT_EQ(panel.AudioDownCount(), 7);
    EXPECT_EQ(panel.AuxDownCount(), 2);
    for (int32_t tag = 0; tag < 28; ++tag)
        panel.SetDown(tag, false);
    EXPECT_EQ(panel.LastDownButton(), nullptr);
    EXPECT_EQ(panel.DownButton(0), nullptr);
}

// Both arrays are indexed by position: the reversed order puts tag 27 at the top, so downs[0]
// hides tag 27 and downs[5] hides tag 22.
TEST(ButtonPanelModelTest, SetButtonStatesRestoresOrderAndStates) {
    TButtonPanelModel panel;
    std::vector<int32_t> changed;
    int32_t orderChanges = 0;
    panel.OnButtonsChanged = [&](TButtonPanelModel&, const TLaneButton& b) { changed.push_back(b.Tag); };
    panel.OnOrderChanged = [&](TButtonPanelModel&) { ++orderChanges; };
    std::array<int32_t, 28> order;
    std::iota(order.rbegin(), order.rend(), 0); // reversed
    std::array<bool, 28> downs;
    downs.fill(true);
    downs[0] = false; // lane 27 at the top, hidden
    downs[5] = false; // lane 22
    EXPECT_TRUE(panel.SetButtonStates(order, downs));
    EXPECT_EQ(panel.Order(), order);
    EXPECT_EQ(panel.Downs(), downs);
    // Only buttons whose state changed are reported, in position order, and the order change is
    // reported once.
    EXPECT_EQ(changed, (std::vector<int32_t>{27, 22}));
    EXPECT_EQ(orderChanges, 1);
}

// The order comes from a project's settings file: anything but a
// permutation of the 28 lanes changes nothing, so the layout code can fall
// back to the default.
TEST(ButtonPanelModelTest, SetButtonStatesRefusesABadOrder) {
    std::array<bool, 28> downs;
    downs.fill(false);
    std::array<int32_t, 28> identity;
    std::iota(identity.begin(), identity.end(), 0);
    auto duplicate = identity;
    duplicate[3] = 4;
    auto outOfRange = identity;
    outOfRange[27] = 28;
    auto negative = identity;
    negative[0] = -1;
    // Each bad order is refused before anything is applied: no events, the identity order kept and
    // all buttons still down.
    for (const auto& order : {duplicate, outOfRange, negative}) {
        TButtonPanelModel panel;
        int32_t events = 0;
        panel.OnButtonsChanged = [&](TButtonPanelModel&, const TLaneButton&) { ++events; };
        panel.OnOrderChanged = [&](TButtonPanelModel&) { ++events; };
        EXPECT_FALSE(panel.SetButtonStates(order, downs));
        EXPECT_EQ(panel.Order(), identity);
        EXPECT_EQ(panel.AudioDownCount(), 8);
        EXPECT_EQ(events, 0);
    }
    TButtonPanelModel panel;
    // An order of 27 entries is refused as well.
    EXPECT_FALSE(panel.SetButtonStates(std::span(identity).first(27), downs));
}

TEST(ButtonPanelModelTest, ADragStartsWhenThePointerLeavesAboveOrBelow) {
    // With the last two arguments 18 and 9, y -1 and 10 leave the button but 9 does not. With x at
    // 18 or -1 it is not a vertical leave either.
    EXPECT_TRUE(TButtonPanelModel::LeavesVertically(5, -1, 18, 9));
    EXPECT_TRUE(TButtonPanelModel::LeavesVertically(5, 10, 18, 9));
    EXPECT_FALSE(TButtonPanelModel::LeavesVertically(5, 9, 18, 9));
    EXPECT_FALSE(TButtonPanelModel::LeavesVertically(18, 20, 18, 9));
    EXPECT_FALSE(TButtonPanelModel::LeavesVertically(-1, 20, 18, 9));
}

// Down to 8 pixels a button the 28 share one column as they always have;
// a lower column (a short arranger on a small screen, a larger font) takes
// them in columns side by side, each button as high as its caption needs.
TEST(ButtonPanelModelTest, ALowColumnTakesTheButtonsInColumnsEachAsHighAsItsCaption) {
    // 224 = 28 * 8 still fits one column and 223 does not. At 14 pixels, 196 holds 14 rows, so 2
    // columns; 150 holds 10 rows, so 3; 100 holds 7, so 4. Below one caption's height, every
    // button gets its own column.
    const struct {
        int32_t height, caption, columns;
    } cases[] = {{252, 14, 1}, {224, 14, 1}, {223, 14, 2}, {196, 14, 2}, {150, 14, 3},
                 {100, 14, 4}, {10, 14, 28}, {0, 14, 28}};
    for (const auto& c : cases) {
        const int32_t columns = TButtonPanelModel::ColumnsFor(c.height, c.caption);
        EXPECT_EQ(columns, c.columns) << c.height;
        int32_t shown = 0;
        for (int32_t i = 0; i < TButtonPanelModel::ButtonCount; ++i) {
            const auto cell = TButtonPanelModel::ButtonCell(i, columns, 1, c.height);
            EXPECT_LT(cell.Column, columns) << c.height << " " << i;
            if (columns > 1 && c.height >= c.caption) {
                EXPECT_GE(cell.Height, c.caption) << c.height << " " << i;
            }
            shown += cell.Height > 0 ? 1 : 0;
        }
        if (c.height >= 28 * 8) {
            EXPECT_EQ(shown, 28);
        }
    }
    // Down each column in order: 14 rows of two columns.
    EXPECT_EQ(TButtonPanelModel::ButtonCell(13, 2, 1, 196).Column, 0);
    EXPECT_EQ(TButtonPanelModel::ButtonCell(14, 2, 1, 196).Column, 1);
    EXPECT_EQ(TButtonPanelModel::ButtonCell(14, 2, 1, 196).Top, 1);
    EXPECT_EQ(TButtonPanelModel::ButtonCell(27, 2, 1, 196).Top, 1 + 196 * 13 / 14);
    // One column is the column's own rule.
    for (int32_t i = 0; i < 28; ++i)
        EXPECT_EQ(TButtonPanelModel::ButtonCell(i, 1, 1, 252).Top, TButtonPanelModel::ButtonSlot(i, 1, 252).Top);
}

} // namespace
} // namespace arranger
