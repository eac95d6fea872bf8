/*
 * Tests TMMObject's change announcements, TMMBevel's properties, extent, painting and Assign, the
 * mm string table, colour resolution, and TMMComponent ownership and class names. ChangeCounter
 * hooks OnChange to count announcements and keep the sender, so each test sees whether a setter,
 * an update block or Assign announced once, more than once or not at all. RecordingCanvas logs
 * every Frame3D call, so PaintBevel's bands can be compared in order against an expected list.
 * Probe logs its id when destroyed, which shows the order in which an owner tears down what it
 * owns.
 */
#include "engine/class_errors.h"
#include "engine/mm_bevel.h"
#include "engine/mm_color.h"
#include "engine/mm_component.h"
#include "engine/mm_object.h"
#include "engine/mm_strings.h"

#include <gtest/gtest.h>

#include <vector>

using namespace engine;

namespace {

// attach replaces any OnChange already set; the lambda captures this, so the counter must outlive
// the last change the object announces.
struct ChangeCounter {
    int changes = 0;
    TObject* lastSender = nullptr;
    void attach(TMMObject& o) {
        o.OnChange = [this](TObject* s) {
            ++changes;
            lastSender = s;
        };
    }
};

TEST(MMObjectTest, NestedUpdatesGiveOneChangeAtTheOutermostEnd) {
    TMMBevel bevel;
    ChangeCounter counter;
    counter.attach(bevel);
    // Two BeginUpdate calls nest; the setter and the inner EndUpdate stay silent, and only the
    // EndUpdate that brings the count back to 0 announces once.
    bevel.BeginUpdate();
    bevel.BeginUpdate();
    bevel.SetBorderWidth(3);
    bevel.EndUpdate();
    EXPECT_EQ(counter.changes, 0) << "inner EndUpdate must not announce";
    bevel.EndUpdate();
    EXPECT_EQ(counter.changes, 1);
    EXPECT_EQ(counter.lastSender, &bevel);
    EXPECT_EQ(bevel.UpdateCount(), 0);
}

TEST(MMBevelTest, ThreeSettersInsideAnUpdateGiveOneChange) {
    TMMBevel bevel;
    ChangeCounter counter;
    counter.attach(bevel);
    bevel.BeginUpdate();
    bevel.SetBevelInner(TBevelCut::bvRaised);
    bevel.SetBorderSpace(2);
    bevel.SetOuterLightColor(clWhite);
    bevel.EndUpdate();
    EXPECT_EQ(counter.changes, 1);
}

TEST(MMBevelTest, SettingTheCurrentValueAnnouncesNothing) {
    TMMBevel bevel;
    ChangeCounter counter;
    counter.attach(bevel);
    // Each of these four values equals its default, as the defaults test lists, so none may
    // announce.
    bevel.SetBevelOuter(TBevelCut::bvLowered);
    bevel.SetBevelOuterWidth(1);
    bevel.SetBorderStyle(TBorderStyle::bsNone);
    bevel.SetBorderColor(clBtnFace);
    EXPECT_EQ(counter.changes, 0);
    bevel.SetBorderColor(clBlack);
    EXPECT_EQ(counter.changes, 1);
}

TEST(MMBevelTest, ColourIndexOutsideTheSixOnlyAnnounces) {
    TMMBevel bevel;
    ChangeCounter counter;
    counter.attach(bevel);
    // Indices 6 and -1 fall outside the six colour slots: each call still announces, but the loop
    // below, comparing against a fresh bevel, shows nothing was stored.
    bevel.SetColor(6, clWhite);
    bevel.SetColor(-1, clWhite);
    EXPECT_EQ(counter.changes, 2);
    const TMMBevel fresh;
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(bevel.GetColor(i), fresh.GetColor(i)) << "colour " << i << " overwritten";
}

TEST(MMBevelTest, DefaultsAreALoweredOuterBevelOfWidthOne) {
    TMMBevel b;
    EXPECT_EQ(b.BevelInner(), TBevelCut::bvNone);
    EXPECT_EQ(b.BevelOuter(), TBevelCut::bvLowered);
    EXPECT_EQ(b.BevelInnerWidth(), 1);
    EXPECT_EQ(b.BevelOuterWidth(), 1);
    EXPECT_EQ(b.BorderStyle(), TBorderStyle::bsNone);
    EXPECT_EQ(b.BorderWidth(), 0);
    EXPECT_EQ(b.BorderSpace(), 0);
    EXPECT_EQ(b.BorderColor(), clBtnFace);
    EXPECT_EQ(b.BorderSpaceColor(), clBlack);
    EXPECT_EQ(b.InnerLightColor(), clBtnHighlight);
    EXPECT_EQ(b.InnerShadowColor(), clBtnShadow);
    EXPECT_EQ(b.OuterLightColor(), clBtnHighlight);
    EXPECT_EQ(b.OuterShadowColor(), clBtnShadow);
}

struct ExtentCase {
    TBevelCut inner, outer;
    int innerWidth, outerWidth;
    TBorderStyle style;
    int borderWidth, borderSpace;
    int expected;
};

TEST(MMBevelTest, ExtentCountsOnlyTheBandsThatAreDrawn) {
    // Only drawn bands count. Row 2: outer bevel 1 + single frame 1 + border 2 + space 1 = 5. Row
    // 5: inner 4 + frame 1 + border 1 + space 2 = 8, and the outer width 3 is ignored because its
    // cut is bvNone. Row 3 gives 0 despite widths 7 and 9.
    const ExtentCase cases[] = {
        {TBevelCut::bvNone, TBevelCut::bvLowered, 1, 1, TBorderStyle::bsNone, 0, 0, 1},
        {TBevelCut::bvNone, TBevelCut::bvLowered, 1, 1, TBorderStyle::bsSingle, 2, 1, 5},
        {TBevelCut::bvNone, TBevelCut::bvNone, 7, 9, TBorderStyle::bsNone, 0, 0, 0},
        {TBevelCut::bvRaised, TBevelCut::bvRaised, 2, 3, TBorderStyle::bsNone, 0, 0, 5},
        {TBevelCut::bvLowered, TBevelCut::bvNone, 4, 3, TBorderStyle::bsSingle, 1, 2, 8},
    };
    for (const auto& c : cases) {
        TMMBevel b;
        b.SetBevelInner(c.inner);
        b.SetBevelOuter(c.outer);
        b.SetBevelInnerWidth(c.innerWidth);
        b.SetBevelOuterWidth(c.outerWidth);
        b.SetBorderStyle(c.style);
        b.SetBorderWidth(c.borderWidth);
        b.SetBorderSpace(c.borderSpace);
        EXPECT_EQ(b.GetBevelExtent(), c.expected) << "case expecting " << c.expected;
    }
}

struct FrameCall {
    TRect rect;
    TColor top, bottom;
    int width;
    bool operator==(const FrameCall&) const = default;
};

class RecordingCanvas : public TMMBevelCanvas {
public:
    std::vector<FrameCall> calls;
    // Records the call, then pulls r in by width on every side, so the rects recorded one after
    // another step inward by each band's width.
    void Frame3D(TRect& r, TColor top, TColor bottom, int32_t width) override {
        calls.push_back({r, top, bottom, width});
        InflateRect(r, -width, -width);
    }
};

TEST(MMBevelTest, PaintDrawsFromTheOutsideInWithLoweredAndRaisedColours) {
    TMMBevel b;
    b.SetBorderStyle(TBorderStyle::bsSingle);
    b.SetBevelOuter(TBevelCut::bvLowered);
    b.SetBevelOuterWidth(2);
    b.SetBorderWidth(3);
    b.SetBevelInner(TBevelCut::bvRaised);
    b.SetBorderSpace(1);
    RecordingCanvas canvas;
    TRect inner;
    // Outside in: single frame 1, lowered outer bevel 2, border 3, raised inner bevel 1 (the
    // default width), space 1. That sums to 8, so inner is inset by 8 on each side and matches
    // GetBevelExtent.
    b.PaintBevel(canvas, {0, 0, 100, 50}, inner, true);
    const std::vector<FrameCall> expected = {
        {{0, 0, 100, 50}, clWindowFrame, clWindowFrame, 1},
        {{1, 1, 99, 49}, clBtnShadow, clBtnHighlight, 2}, // lowered: shadow top-left
        {{3, 3, 97, 47}, clBtnFace, clBtnFace, 3},        // border band
        {{6, 6, 94, 44}, clBtnHighlight, clBtnShadow, 1}, // raised: light top-left
        {{7, 7, 93, 43}, clBlack, clBlack, 1},            // space band
    };
    EXPECT_EQ(canvas.calls, expected);
    EXPECT_EQ(inner, (TRect{8, 8, 92, 42}));
    EXPECT_EQ(inner.Left, b.GetBevelExtent());
}

TEST(MMBevelTest, PaintWithoutBorderFillSkipsTheBandButStillShrinks) {
    TMMBevel b;
    b.SetBorderWidth(4);
    RecordingCanvas canvas;
    TRect inner;
    // Defaults give a lowered outer bevel of width 1; with the border fill off only that bevel is
    // drawn, yet inner still moves in by 1 + 4 = 5.
    b.PaintBevel(canvas, {10, 10, 60, 40}, inner, false);
    ASSERT_EQ(canvas.calls.size(), 1u);
    EXPECT_EQ(canvas.calls[0].width, 1);
    EXPECT_EQ(inner, (TRect{15, 15, 55, 35}));
}

TEST(MMBevelTest, AssignCopiesAllPropertiesAsOneChange) {
    TMMBevel source;
    source.SetBevelInner(TBevelCut::bvLowered);
    source.SetBevelOuter(TBevelCut::bvRaised);
    source.SetBevelInnerWidth(3);
    source.SetBevelOuterWidth(4);
    source.SetBorderStyle(TBorderStyle::bsSingle);
    source.SetBorderWidth(5);
    source.SetBorderSpace(6);
    for (int i = 0; i < 6; ++i)
        source.SetColor(i, RGBColor(uint8_t(i), 2, 3));
    TMMBevel target;
    ChangeCounter counter;
    counter.attach(target);
    // All seven properties and six colours change, yet the counter must see a single announcement.
    target.Assign(&source);
    EXPECT_EQ(counter.changes, 1);
    EXPECT_EQ(target.BevelInner(), TBevelCut::bvLowered);
    EXPECT_EQ(target.BevelOuter(), TBevelCut::bvRaised);
    EXPECT_EQ(target.BevelInnerWidth(), 3);
    EXPECT_EQ(target.BevelOuterWidth(), 4);
    EXPECT_EQ(target.BorderStyle(), TBorderStyle::bsSingle);
    EXPECT_EQ(target.BorderWidth(), 5);
    EXPECT_EQ(target.BorderSpace(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(target.GetColor(i), RGBColor(uint8_t(i), 2, 3));
    target.Assign(&target);
    EXPECT_EQ(counter.changes, 1) << "assigning a bevel to itself does nothing";
}

TEST(MMBevelTest, AssignFromAnotherClassRaisesTheAssignmentError) {
    TMMBevel bevel;
    TMMObject other;
    try {
        // A source of another class raises EConvertError whose text names both classes; a null
        // source raises it too.
        bevel.Assign(&other);
        FAIL() << "expected EConvertError";
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "Cannot assign a TMMObject to a TMMBevel");
    }
    EXPECT_THROW(bevel.Assign(nullptr), EConvertError);
}

// Ids map to fixed texts, compared character for character with the stored wording.
TEST(MMStringsTest, KnownNumbersGiveTheirStoredWording) {
    EXPECT_EQ(LoadMMString(6), "Unknown");
    EXPECT_EQ(LoadMMString(60), "Change to property while device was open");
    EXPECT_EQ(LoadMMString(70), "The actual device can''t play this format");
    EXPECT_EQ(LoadMMString(79), "Unabele to restart device");
    EXPECT_EQ(LoadMMString(87), "The actual device can''t record this format");
    EXPECT_EQ(LoadMMString(132), "InfoChunk %s not found");
    EXPECT_EQ(LoadMMString(148), "Can't write to file, disk full ?");
    EXPECT_EQ(LoadMMString(163), "Unable to close device");
}

// Ids with no text, negative, zero, in gaps or far beyond the table, give an empty string instead
// of throwing.
TEST(MMStringsTest, NumbersWithoutATextGiveAnEmptyText) {
    for (int id : {-1, 0, 1, 5, 7, 26, 59, 73, 164, 28000, 28060})
        EXPECT_EQ(LoadMMString(id), "") << id;
}

// Scheme colours resolve to fixed RGB values. Plain colours keep their low three bytes, with red
// lowest (RGBColor(1, 2, 3) is 0x030201), and the high byte is dropped. An unknown scheme index
// gives black.
TEST(MMColorTest, SchemeColoursResolveToTheFixedClassicScheme) {
    EXPECT_EQ(ColorToRGB(clBtnFace), RGBColor(192, 192, 192));
    EXPECT_EQ(ColorToRGB(clBtnShadow), RGBColor(128, 128, 128));
    EXPECT_EQ(ColorToRGB(clBtnHighlight), RGBColor(255, 255, 255));
    EXPECT_EQ(ColorToRGB(clWindowFrame), clBlack);
    EXPECT_EQ(ColorToRGB(RGBColor(1, 2, 3)), 0x030201u);
    EXPECT_EQ(ColorToRGB(0x02FF8040), 0xFF8040u) << "the high byte is not part of the colour";
    EXPECT_EQ(ColorToRGB(clSystemColor | 200), clBlack) << "unknown scheme index";
}

class Probe : public TMMNonVisualComponent {
public:
    Probe(TMMComponent* owner, std::vector<int>* log, int id)
        : TMMNonVisualComponent(owner), m_log(log), m_id(id) {}
    ~Probe() override { m_log->push_back(m_id); }

private:
    std::vector<int>* m_log;
    int m_id;
};

// ComponentCount counts only direct components, so 3, not 4. The owner destroys its components
// newest first, and Probe 2 logs before its own 21 goes, giving 3, 2, 21, 1.
TEST(MMComponentTest, OwnerDestroysOwnedComponentsLastFirst) {
    std::vector<int> destroyed;
    {
        TMMComponent owner;
        new Probe(&owner, &destroyed, 1);
        auto* second = new Probe(&owner, &destroyed, 2);
        new Probe(second, &destroyed, 21);
        new Probe(&owner, &destroyed, 3);
        EXPECT_EQ(owner.ComponentCount(), 3);
    }
    // Each probe logs before its own owned components go.
    EXPECT_EQ(destroyed, (std::vector<int>{3, 2, 21, 1}));
}

TEST(MMComponentTest, DeletingAnOwnedComponentUnregistersIt) {
    std::vector<int> destroyed;
    TMMComponent owner;
    auto* child = new Probe(&owner, &destroyed, 1);
    // Deleting a component directly removes it from its owner's list, so the owner's count falls
    // to 0 and its teardown holds no entry for the freed child.
    delete child;
    EXPECT_EQ(owner.ComponentCount(), 0);
}

TEST(MMComponentTest, SetDesigningReachesOwnedComponents) {
    std::vector<int> destroyed;
    TMMComponent owner;
    auto* child = new Probe(&owner, &destroyed, 1);
    auto* grandChild = new Probe(child, &destroyed, 2);
    // The flag reaches the grandchild through the child, two ownership levels down.
    owner.SetDesigning(true);
    EXPECT_TRUE(owner.Designing());
    EXPECT_TRUE(grandChild->Designing());
    EXPECT_EQ(grandChild->Owner(), child);
}

TEST(MMObjectTest, ClassNameIsTheUnqualifiedClassName) {
    TMMBevel bevel;
    // Called through a TObject reference, ClassName gives the dynamic class's name without a
    // namespace prefix.
    TObject& asObject = bevel;
    EXPECT_EQ(asObject.ClassName(), "TMMBevel");
    EXPECT_EQ(TMMComponent().ClassName(), "TMMComponent");
}

} // namespace
