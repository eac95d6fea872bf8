/*
 * Tests for the global Dias store, which keeps slides by tray and slot. Each test starts from a
 * fresh home, default Settings and an empty store, with one RecordingView registered, so the exact
 * order of notifications can be checked through view.places. The tests cover the range of valid
 * places, how SetDia stamps a slide's place and screen, shared ownership of replaced slides,
 * inserting and closing gaps, moving unfixed slides to the light table (tray -1), flag and title
 * changes, and registering views.
 */
#include "show/dias.h"

#include "show/settings.h"

#include "platform/testing/test_home.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace show;

namespace {

using Place = std::pair<int32_t, int32_t>;

/// Records the places it is told of.
class RecordingView : public TDiaView {
public:
    // Appends every notification in call order, repeats included, so tests can compare exact
    // sequences.
    void DiaPlaceChanged(int32_t Tray, int32_t Slot) override { places.emplace_back(Tray, Slot); }
    std::vector<Place> places;
};

class DiasTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::testsupport::useFreshHome();
        Settings = TSettings();
        // Dias is global and shared by every test, so it is emptied before the view is added, and
        // only the test body's notifications are recorded.
        Dias.Clear();
        Dias.AddView(&view);
    }
    void TearDown() override {
        // The view is a fixture member, so it is unregistered before the fixture is destroyed, and
        // before Clear so the clearing's notifications never reach it.
        Dias.RemoveView(&view);
        Dias.Clear();
    }

    // Each call makes a new shared slide, so two calls with the same id give two distinct objects.
    static TDiaRef slide(uint32_t id) { return std::make_shared<TDia>(id); }
    /// Fills the places with slides whose IDs are base + place.
    static void fill(int32_t tray, int32_t from, int32_t to, uint32_t base) {
        for (int32_t slot = from; slot <= to; ++slot)
            Dias.SetDia(tray, slot, slide(base + uint32_t(slot)));
    }
    static int countSlides() {
        int count = 0;
        // Every tray is scanned up to LightTablePlaces; out-of-range slots read as null, as the
        // first test shows, so each stored slide is counted once.
        for (int32_t tray = -1; tray < TDias::TrayCount; ++tray)
            for (int32_t slot = 0; slot < TDias::LightTablePlaces; ++slot)
                count += Dias.GetDia(tray, slot) != nullptr;
        return count;
    }

    RecordingView view;
};

TEST_F(DiasTest, OutOfRangePlacesAreIgnoredAndEmpty) {
    // Each pair is one step past a limit: tray 16 or -2, tray slot 251 or -1, light-table slot
    // 4000 or -1, and tray 15 with slot 251.
    const Place places[] = {{16, 0}, {-2, 0}, {0, 251}, {0, -1}, {-1, 4000}, {-1, -1}, {15, 251}};
    for (const auto& [tray, slot] : places) {
        SCOPED_TRACE(::testing::Message() << tray << "/" << slot);
        EXPECT_FALSE(TDias::IsPlace(tray, slot));
        Dias.SetDia(tray, slot, slide(5));
        Dias.SetFixed(tray, slot, true);
        Dias.SetSelected(tray, slot, true);
        Dias.SetStandardTitle(tray, slot);
        EXPECT_EQ(Dias.GetDia(tray, slot), nullptr);
        EXPECT_EQ(Dias.GetID(tray, slot), 0u);
        EXPECT_FALSE(Dias.GetFixed(tray, slot));
        EXPECT_FALSE(Dias.GetSelected(tray, slot));
    }
    // No setter notified, and ContainsID shows the slide was stored nowhere.
    EXPECT_TRUE(view.places.empty());
    EXPECT_FALSE(Dias.ContainsID(5));
}

TEST_F(DiasTest, LastPlacesOfTrayAndLightTableHoldSlides) {
    const TDiaRef a = slide(1), b = slide(2);
    Dias.SetDia(-1, 3999, a);
    Dias.SetDia(15, 250, b);
    EXPECT_EQ(Dias.GetDia(-1, 3999), a);
    EXPECT_EQ(Dias.GetDia(15, 250), b);
    EXPECT_EQ(a->Tray, -1);
    EXPECT_EQ(a->Slot, 3999);
    EXPECT_EQ(b->Tray, 15);
    EXPECT_EQ(b->Slot, 250);
    // IsLastFree tells whether the last place of that tray or of the light table is empty.
    EXPECT_FALSE(Dias.IsLastFree(-1));
    EXPECT_FALSE(Dias.IsLastFree(15));
    EXPECT_TRUE(Dias.IsLastFree(0));
    // One notification for each SetDia, in call order.
    EXPECT_EQ(view.places, (std::vector<Place>{{-1, 3999}, {15, 250}}));
}

TEST_F(DiasTest, TrayGivesTheProjectorsScreenLightTableKeepsIt) {
    // A tray gives the slide its projector's ProScreen. The light table keeps whatever screen the
    // slide already had, so it stays 5 after moving from tray 3.
    ProjectorSettings[3].ProScreen = 5;
    ProjectorSettings[4].ProScreen = 12; // out of range in a settings file
    const TDiaRef dia = slide(9);
    Dias.SetDia(3, 10, dia);
    EXPECT_EQ(dia->Screen, 5);
    Dias.SetDia(3, 10, nullptr);
    Dias.SetDia(-1, 0, dia);
    EXPECT_EQ(dia->Screen, 5);
    Dias.SetDia(-1, 0, nullptr);
    Dias.SetDia(4, 0, dia);
    // A ProScreen of 12 on projector 4 yields screen 7.
    EXPECT_EQ(dia->Screen, 7);
}

TEST_F(DiasTest, SettingTheSameSlideAgainChangesNothing) {
    const TDiaRef dia = slide(9);
    Dias.SetDia(0, 1, dia);
    // The slot is changed by hand to show that the second SetDia, with the same slide, does not
    // restamp it.
    dia->Slot = 77; // not touched when nothing is set
    Dias.SetDia(0, 1, dia);
    EXPECT_EQ(dia->Slot, 77);
    // Clearing an already empty place notifies nothing either, so only the first SetDia is
    // recorded.
    Dias.SetDia(0, 2, nullptr);
    EXPECT_EQ(view.places, (std::vector<Place>{{0, 1}}));
}

// The store holds shared references. A replaced slide keeps its ID and its old place fields, and
// it lives only as long as some other owner holds it.
TEST_F(DiasTest, ReplacedSlideLivesWhileACueHoldsItAndIsFreedAfter) {
    std::weak_ptr<TDia> watched;
    {
        TDiaRef cueReference = slide(1);
        watched = cueReference;
        Dias.SetDia(2, 3, cueReference);
        Dias.SetDia(2, 3, slide(2)); // replaced in the slot
        ASSERT_FALSE(watched.expired());
        EXPECT_EQ(cueReference->ID, 1u);
        EXPECT_EQ(cueReference->Tray, 2); // left unchanged
        EXPECT_EQ(cueReference->Slot, 3);
    }
    // cueReference was the last owner, so expiry here shows the store dropped its reference when
    // the slide was replaced.
    EXPECT_TRUE(watched.expired()); // not leaked once the cue lets go

    TDiaRef held = slide(3);
    watched = held;
    Dias.SetDia(-1, 0, held);
    // Clear releases its references too, leaving held as the only owner.
    Dias.Clear();
    EXPECT_EQ(held->ID, 3u);
    held.reset();
    EXPECT_TRUE(watched.expired());
}

TEST_F(DiasTest, ClearEmptiesEveryPlace) {
    // Fills all 251 slots of tray 0 and all 4000 light-table places.
    fill(0, 0, 250, 1000);
    fill(-1, 0, 3999, 5000);
    Dias.Clear();
    EXPECT_EQ(countSlides(), 0);
}

TEST_F(DiasTest, InsertGapShiftsSlidesUpWhenTheLastPlaceIsFree) {
    fill(1, 0, 10, 100);
    view.places.clear();
    // Slides in slots 4 to 10 move to 5 to 11 and are restamped, so ID 104 now sits in slot 5. The
    // last notification is for the emptied slot.
    Dias.InsertGap(1, 4);
    EXPECT_TRUE(Dias.IsFree(1, 4));
    for (int32_t slot = 0; slot <= 11; ++slot) {
        if (slot == 4)
            continue;
        // Slots below 4 keep base+slot, and slots above it hold the slide from one slot lower, so
        // slot 11 holds 110.
        const uint32_t id = 100 + uint32_t(slot < 4 ? slot : slot - 1);
        ASSERT_EQ(Dias.GetID(1, slot), id) << slot;
        EXPECT_EQ(Dias.GetDia(1, slot)->Slot, slot);
    }
    EXPECT_EQ(countSlides(), 11);
    EXPECT_EQ(view.places.back(), (Place{1, 4}));
}

TEST_F(DiasTest, InsertGapWithTheLastPlaceTakenLosesNothing) {
    fill(2, 240, 250, 200);
    view.places.clear();
    // Slot 250 is taken, so the insertion is refused. Nothing shifts, nothing is dropped and no
    // view is told. For example, slot 245 still holds 200+245.
    Dias.InsertGap(2, 245);
    EXPECT_EQ(Dias.GetID(2, 245), 445u);
    EXPECT_EQ(Dias.GetID(2, 250), 450u);
    EXPECT_TRUE(view.places.empty());
}

TEST_F(DiasTest, InsertGapOnTheLightTableShiftsUpToItsLastPlace) {
    // IDs 3997 and 3998 sit in places 3997 and 3998. Place 3999 is free, so both shift up one.
    fill(-1, 3997, 3998, 0);
    Dias.InsertGap(-1, 3997);
    EXPECT_TRUE(Dias.IsFree(-1, 3997));
    EXPECT_EQ(Dias.GetID(-1, 3998), 3997u);
    EXPECT_EQ(Dias.GetID(-1, 3999), 3998u);
    EXPECT_EQ(Dias.GetDia(-1, 3999)->Slot, 3999);
}

TEST_F(DiasTest, CloseGapMovesTheFollowingSlidesDown) {
    fill(0, 0, 5, 10);
    Dias.SetDia(0, 250, slide(99));
    Dias.SetDia(0, 2, nullptr);
    // Slot 2 is empty, so every slide above it moves down one, including ID 99 from slot 250 to
    // 249. This leaves the tray's last place free.
    Dias.CloseGap(0, 2);
    EXPECT_EQ(Dias.GetID(0, 1), 11u);
    EXPECT_EQ(Dias.GetID(0, 2), 13u);
    EXPECT_EQ(Dias.GetID(0, 4), 15u);
    EXPECT_TRUE(Dias.IsFree(0, 5));
    EXPECT_EQ(Dias.GetID(0, 249), 99u);
    EXPECT_EQ(Dias.GetDia(0, 249)->Slot, 249);
    EXPECT_TRUE(Dias.IsLastFree(0));
}

TEST_F(DiasTest, CloseGapOnAnOccupiedPlaceDoesNothing) {
    fill(0, 0, 3, 10);
    view.places.clear();
    // Slot 1 is occupied, so CloseGap leaves every slide where it is and tells no view.
    Dias.CloseGap(0, 1);
    EXPECT_EQ(Dias.GetID(0, 1), 11u);
    EXPECT_TRUE(view.places.empty());
}

TEST_F(DiasTest, UnfixedSlidesMoveToTheNextFreeLightTablePlacesInTrayOrder) {
    fill(0, 0, 2, 100);
    fill(5, 7, 7, 500);
    Dias.SetFixed(0, 1, true);
    Dias.SetDia(-1, 0, slide(1));
    Dias.SetDia(-1, 2, slide(2));
    // Unfixed tray slides are taken tray by tray in slot order (tray 0, then tray 5). They go into
    // the free light-table places 1, 3 and 4, skipping the occupied places 0 and 2, and are
    // restamped there.
    Dias.MoveUnfixedToLightTable();
    EXPECT_EQ(Dias.GetID(0, 1), 101u); // fixed stays
    EXPECT_TRUE(Dias.IsFree(0, 0));
    EXPECT_TRUE(Dias.IsFree(0, 2));
    EXPECT_TRUE(Dias.IsFree(5, 7));
    EXPECT_EQ(Dias.GetID(-1, 1), 100u);
    EXPECT_EQ(Dias.GetID(-1, 3), 102u);
    EXPECT_EQ(Dias.GetID(-1, 4), 507u);
    EXPECT_EQ(Dias.GetDia(-1, 4)->Tray, -1);
    EXPECT_EQ(Dias.GetDia(-1, 4)->Slot, 4);
}

TEST_F(DiasTest, FullLightTableLeavesTheRemainingTraySlidesInPlace) {
    fill(-1, 0, 3999, 10000);
    Dias.SetDia(-1, 3998, nullptr); // one place left
    fill(0, 0, 1, 100);
    fill(3, 0, 0, 300);
    // Only place 3998 is free. The first unfixed slide (100) takes it, and the other two stay in
    // their trays.
    Dias.MoveUnfixedToLightTable();
    EXPECT_EQ(Dias.GetID(-1, 3998), 100u);
    EXPECT_EQ(Dias.GetID(0, 1), 101u);
    EXPECT_EQ(Dias.GetID(3, 0), 300u);
    EXPECT_EQ(countSlides(), 4000 + 2);
}

TEST_F(DiasTest, FlagsNotifyOnlyWhenTheyChange) {
    Dias.SetDia(7, 8, slide(1));
    view.places.clear();
    // Setting a flag to the value it already has is not a change and notifies nothing.
    Dias.SetFixed(7, 8, false);
    Dias.SetSelected(7, 8, false);
    EXPECT_TRUE(view.places.empty());
    Dias.SetFixed(7, 8, true);
    Dias.SetFixed(7, 8, true);
    Dias.SetSelected(7, 8, true);
    Dias.SetSelected(7, 8, true);
    // Only the first SetFixed and the first SetSelected change a flag, so there are two
    // notifications.
    EXPECT_EQ(view.places, (std::vector<Place>{{7, 8}, {7, 8}}));
    EXPECT_TRUE(Dias.GetFixed(7, 8));
    EXPECT_TRUE(Dias.GetSelected(7, 8));
    // A flag on an empty place is ignored, with no notification.
    Dias.SetFixed(7, 9, true); // empty place
    EXPECT_EQ(view.places.size(), 2u);
}

TEST_F(DiasTest, StandardTitlesNameThePlace) {
    const struct {
        int32_t tray, slot;
        const char* title;
    } cases[] = {{-1, 7, "X-007"}, {2, 5, "C- 5"}, {15, 250, "P-250"}, {-1, 1234, "X-1234"}};
    for (const auto& c : cases) {
        Dias.SetDia(c.tray, c.slot, slide(1));
        view.places.clear();
        Dias.SetStandardTitle(c.tray, c.slot);
        EXPECT_EQ(Dias.GetDia(c.tray, c.slot)->Title, c.title);
        // The second call sets the same title again, so each case expects a single notification.
        Dias.SetStandardTitle(c.tray, c.slot);
        EXPECT_EQ(view.places.size(), 1u) << c.title;
    }
}

TEST_F(DiasTest, ViewsRegisterOnceAndMayLeaveWhileTheyAreTold) {
    class LeavingView : public TDiaView {
    public:
        void DiaPlaceChanged(int32_t, int32_t) override {
            ++calls;
            // The view unregisters itself while it is being notified. NotifyViews must tolerate
            // this and stop calling it afterwards.
            Dias.RemoveView(this);
        }
        int calls = 0;
    } leaving;
    // Adding a view that is already registered must not make it receive each notification twice.
    Dias.AddView(&view); // already registered
    Dias.AddView(&leaving);
    Dias.NotifyViews(1, 2);
    Dias.NotifyViews(1, 3);
    EXPECT_EQ(leaving.calls, 1);
    EXPECT_EQ(view.places, (std::vector<Place>{{1, 2}, {1, 3}}));
}

TEST_F(DiasTest, ContainsIdFindsSlidesAnywhere) {
    // One slide goes in a tray and one on the light table, so ContainsID must search both.
    Dias.SetDia(9, 100, slide(0xABC));
    Dias.SetDia(-1, 2000, slide(0xDEF));
    EXPECT_TRUE(Dias.ContainsID(0xABC));
    EXPECT_TRUE(Dias.ContainsID(0xDEF));
    EXPECT_FALSE(Dias.ContainsID(0x123));
}

} // namespace
