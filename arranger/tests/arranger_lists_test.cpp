// The cue lists and the aux list the arranger builds from its lanes, what
// it publishes to the players, and that nothing reads an element a lane
// has freed.

#include "arranger/tests/arranger_fixture.h"

namespace {

using arrangertest::ArrangerTest;

// ArrangerLists adds nothing to ArrangerTest; its tests work through the fixture's model, store,
// controller, main and parts members and its addCue, addAux, slide and pictureSlide helpers.
class ArrangerLists : public ArrangerTest {};

// The list a cue joins follows the first argument of slide(), not the lane it lies on: lanes 5 and
// 0 both feed list 3, lane 5's second cue goes to list 9, and the lanes' own lists 5 and 0 stay
// empty.
TEST_F(ArrangerLists, TheSlidesTrayNotTheLanePicksTheList) {
    ASSERT_TRUE(addCue(5, 1000, 3000, slide(3, 7)));
    ASSERT_TRUE(addCue(5, 4000, 6000, slide(9, 1)));
    ASSERT_TRUE(addCue(0, 2000, 9000, slide(3, 8)));
    const auto& lists = model->ProjectorCueLists();
    ASSERT_EQ(lists[3].Count(), 2);
    // List 3 is merged by start over both lanes, so lane 5's 1000 comes before lane 0's 2000,
    // although lane 0's cue was added last.
    EXPECT_EQ(lists[3].GetCue(0)->Start, 1000); // sorted by start over both lanes
    EXPECT_EQ(lists[3].GetCue(1)->Start, 2000);
    ASSERT_EQ(lists[9].Count(), 1);
    EXPECT_EQ(lists[5].Count(), 0);
    EXPECT_EQ(lists[0].Count(), 0);
    // The published show answers from the same lists.
    const show::TShowSnapshotReader published(store);
    EXPECT_EQ(published->Projectors[3].Count(), 2);
    // The published snapshot keeps the slot each cue was built with, the second argument of
    // slide(9, 1).
    EXPECT_EQ(published->Projectors[9].Cue(0).Slot, 1);
}

// LastEnd belongs to one list: list 0 ends at 8000, list 1 at 12000, and an empty list keeps 0.
// ShowEnd is the latest end over all lists, so every list carries it.
TEST_F(ArrangerLists, LastEndAndShowEndComeFromTheLastCues) {
    ASSERT_TRUE(addCue(0, 1000, 3000, slide(0, 1)));
    ASSERT_TRUE(addCue(0, 4000, 8000, slide(0, 2)));
    ASSERT_TRUE(addCue(1, 2000, 12000, slide(1, 1)));
    const auto& lists = model->ProjectorCueLists();
    EXPECT_EQ(lists[0].LastEnd, 8000);
    EXPECT_EQ(lists[1].LastEnd, 12000);
    EXPECT_EQ(lists[2].LastEnd, 0);
    for (const show::TCueList& list : lists)
        EXPECT_EQ(list.ShowEnd, 12000);
    // Deleting through the lane alone, with no rebuild call here, updates the lists that are held
    // by reference in lists.
    model->SlideLane(1).DeleteCue(0);
    for (const show::TCueList& list : lists)
        EXPECT_EQ(list.ShowEnd, 8000);
}

// A false fifth argument to addCue makes the cue inactive. At 2000 the active cues of lanes 2 and
// 3 are both visible; once lane 3's header switches it off, only lane 2's first slide remains.
TEST_F(ArrangerLists, AnInactiveLaneOrCueGivesNothing) {
    ASSERT_TRUE(addCue(2, 1000, 3000, pictureSlide(2, 1)));
    ASSERT_TRUE(addCue(2, 4000, 6000, pictureSlide(2, 2), false));
    ASSERT_TRUE(addCue(3, 1000, 3000, pictureSlide(3, 1)));
    EXPECT_EQ(model->ProjectorCueLists()[2].Count(), 1); // the inactive cue stays out
    model->CollectVisibleSlides(2000, true);
    EXPECT_EQ(model->VisibleSlideTable.Count, 2);
    parts.Parts().SlideHeaders[3]->InActiveClicked(true);
    EXPECT_TRUE(model->SlideLane(3).InActive());
    EXPECT_EQ(model->ProjectorCueLists()[3].Count(), 0);
    model->CollectVisibleSlides(2000, true);
    ASSERT_EQ(model->VisibleSlideTable.Count, 1);
    EXPECT_EQ(model->VisibleSlideTable.IDs[0], model->SlideLane(2).GetCue(0)->Dia->ID);
    // At 5000 only lane 2's inactive cue covers the time, so nothing is collected.
    model->CollectVisibleSlides(5000, true);
    EXPECT_EQ(model->VisibleSlideTable.Count, 0);
}

// A cue covers its start up to one millisecond before its end: at 3000 the second slide has
// replaced the first, and at 5000 neither is shown.
TEST_F(ArrangerLists, ACueIsVisibleFromItsStartToTheMillisecondBeforeItsEnd) {
    // A show whose first slide starts at 0 shows it at the locator 0.
    ASSERT_TRUE(addCue(0, 0, 3000, pictureSlide(0, 1)));
    ASSERT_TRUE(addCue(0, 3000, 5000, pictureSlide(0, 2)));
    const uint32_t First = model->SlideLane(0).GetCue(0)->Dia->ID;
    const uint32_t Second = model->SlideLane(0).GetCue(1)->Dia->ID;
    const struct {
        int32_t T;
        uint32_t Shown; // 0: none
    } Cases[] = {{0, First}, {2999, First}, {3000, Second}, {4999, Second}, {5000, 0}};
    for (const auto& C : Cases) {
        model->CollectVisibleSlides(C.T, true);
        EXPECT_EQ(model->VisibleSlideTable.Count, C.Shown ? 1 : 0) << "at " << C.T;
        // Checking the count first means IDs[0] is read only when exactly one slide was collected.
        if (C.Shown && model->VisibleSlideTable.Count == 1) {
            EXPECT_EQ(model->VisibleSlideTable.IDs[0], C.Shown) << "at " << C.T;
        }
    }
}

// A cue on the light-table tray joins no projector list, even though the cue itself is inactive.
// BuildAllCueLists still sets its ReadyTime to its start, so 77 becomes 5000.
TEST_F(ArrangerLists, LightTableCuesJoinNoListAndAreReadyAtTheirStart) {
    show::TDiaRef onTable = slide(show::LightTableTray, 12);
    ASSERT_TRUE(addCue(4, 5000, 9000, onTable, false)); // inactive too
    show::TCue& cue = *model->SlideLane(4).GetCue(0);
    cue.ReadyTime = 77;
    model->BuildAllCueLists();
    EXPECT_EQ(cue.ReadyTime, 5000);
    for (const show::TCueList& list : model->ProjectorCueLists())
        EXPECT_EQ(list.Count(), 0);
}

TEST_F(ArrangerLists, ADimmerCueDuringARunningFadeStartsFromTheLevelReached) {
    // Channel 0 fades from 0 to 100 at 20 ms per step (2000 ms) from 1000;
    // at 2000 the next cue takes it to 0 from the 50 reached by then.
    addAux(0, 1000, 0, true, 1, 100, 20);
    addAux(1, 2000, 0, true, 1, 0, 10);
    const show::TAuxList& aux = model->AuxList();
    ASSERT_EQ(aux.Count(), 2);
    EXPECT_EQ(aux.GetCue(1)->StartLevels[0], 50);
    const show::TShowSnapshotReader published(store);
    EXPECT_EQ(published->Aux.DimmerLevelAt(2000, 0), 50);
    // The second fade starts from 50 at 2000; 250 ms at 10 ms per step is 25 steps, which leaves
    // 25. By 9000 the level has long reached 0.
    EXPECT_EQ(published->Aux.DimmerLevelAt(2250, 0), 25); // 10 ms per step down
    EXPECT_EQ(published->Aux.DimmerLevelAt(9000, 0), 0);
}

// TListUpdate is a scope object. While it lives, a cue-list rebuild publishes the aux copy from
// the last publish rather than the changed aux list. When it ends, both are rebuilt and published,
// and the two relay bits 0b1 and 0b10 combine to 0b11 at 1000.
TEST_F(ArrangerLists, ACueListRebuildPublishesThePublishedAuxCopyNotTheLiveList) {
    addAux(0, 500, 0b1, true);
    {
        const arranger::TArrangerModel::TListUpdate update(*model);
        addAux(1, 100, 0b10, true); // the aux list is stale now
        ASSERT_TRUE(addCue(0, 1000, 3000, slide(0, 4)));
        model->BuildAllCueLists();
        const show::TShowSnapshotReader published(store);
        EXPECT_EQ(published->Projectors[0].Count(), 1);
        EXPECT_EQ(published->Aux.Count(), 1) << "the aux copy of the last publish";
        EXPECT_EQ(published->Aux.RelayMaskAt(1000), 0b1);
    }
    const show::TShowSnapshotReader published(store);
    EXPECT_EQ(published->Aux.Count(), 2);
    EXPECT_EQ(published->Aux.RelayMaskAt(1000), 0b11);
    EXPECT_EQ(published->Projectors[0].Count(), 1) << "the aux rebuild keeps the cue lists";
}

TEST_F(ArrangerLists, DeletedElementsLeaveNoListReferringToThem) {
    addAux(0, 100, 0b1, true);
    addAux(0, 5000, 0b1, false);
    ASSERT_TRUE(addCue(6, 1000, 3000, slide(6, 2)));
    model->SetLocator(2000);
    // At locator 2000 the aux cue at 100 with mask 0b1 has switched relay 0 on; the cue at 5000
    // lies beyond the locator.
    ASSERT_TRUE(controller.relays[0]);

    // Freed at once: the lists are rebuilt before anything reads them, so
    // the cue-list rebuild's state at the locator reads no freed aux cue.
    model->AuxLane(0).Clear();
    EXPECT_EQ(model->AuxList().Count(), 0);
    model->BuildAllCueLists();
    EXPECT_FALSE(controller.relays[0]);
    model->SlideLane(6).DeleteCue(0);
    EXPECT_EQ(model->ProjectorCueLists()[6].Count(), 0);

    // Inside an update the lists are emptied at once and rebuilt at its end.
    for (int32_t i = 0; i < 5; ++i)
        ASSERT_TRUE(addCue(6, 1000 + 3000 * i, 3000 + 3000 * i, slide(6, 10 + i)));
    addAux(2, 700, 0b100, true);
    {
        // Inside the update, deleting empties the affected lists at once, while cues added
        // meanwhile stay unlisted until the scope closes.
        const arranger::TArrangerModel::TListUpdate update(*model);
        model->SlideLane(6).Clear();
        model->AuxLane(2).DeleteElement(0);
        EXPECT_EQ(model->ProjectorCueLists()[6].Count(), 0);
        EXPECT_EQ(model->AuxList().Count(), 0);
        ASSERT_TRUE(addCue(6, 500, 900, slide(6, 20)));
        EXPECT_EQ(model->ProjectorCueLists()[6].Count(), 0) << "rebuilt once, at the end";
    }
    EXPECT_EQ(model->ProjectorCueLists()[6].Count(), 1);
    const show::TShowSnapshotReader published(store);
    EXPECT_EQ(published->Projectors[6].Count(), 1);
    EXPECT_EQ(published->Aux.Count(), 0);
}

// The shared slide is used by the middle cue on lane 1 and by a cue on lane 2. DeleteSlideCues
// removes both, leaving lane 1's first and last cues, which are now connected. Two cues remain
// across all lanes.
TEST_F(ArrangerLists, DeletingASlidesCuesRebuildsOnceAndKeepsNeighboursJoined) {
    show::TDiaRef shared = slide(1, 5);
    ASSERT_TRUE(addCue(1, 1000, 3000, slide(1, 4)));
    // Each is added in the gap after the last and joined to it.
    show::TCue middle = lanetest::cueAt(3200, 3300, 4900, 5000, true);
    middle.Dia = shared;
    ASSERT_TRUE(model->SlideLane(1).AddCue(middle));
    show::TCue last = lanetest::cueAt(5200, 5300, 6900, 7000, true);
    last.Dia = slide(1, 6);
    ASSERT_TRUE(model->SlideLane(1).AddCue(last));
    ASSERT_TRUE(addCue(2, 8000, 9000, shared));
    EXPECT_TRUE(model->IsSlideUsed(shared.get()));
    EXPECT_EQ(model->CountSlideUses(shared.get()), 2);

    model->DeleteSlideCues(shared.get());
    EXPECT_FALSE(model->IsSlideUsed(shared.get()));
    const arranger::TDiaPanelModel& lane = model->SlideLane(1);
    ASSERT_EQ(lane.GetCount(), 2);
    EXPECT_TRUE(lane.IsConnected(1)); // its neighbours form one dissolve
    EXPECT_EQ(model->ProjectorCueLists()[1].Count(), 2);
    EXPECT_EQ(model->SlideCueCount(), 2);
}

// Worked through the indicator formula in the comment below: indicators 0 to 2 show bits 0 to 2,
// indicator 3 shows 0 + 1 x 4 = bit 4, and indicator 11 shows 2 + 3 x 4 = bit 14. So only
// indicators 3 and 11 are on.
TEST_F(ArrangerLists, TheStateAtTheLocatorReachesTheControllerWindow) {
    // Relay indicator i shows mask bit i mod 3 + (i div 3) x 4: indicator 3
    // is relay E (bit 4); bit 3 has no indicator.
    addAux(0, 100, (1 << 4) | (1 << 3) | (1 << 14), true);
    addAux(0, 200, 0, true, 0b100, 700, 0);
    show::TCue cue = lanetest::cueAt(1000, 1000, 3000, 3000);
    cue.Dia = slide(4, 86);
    cue.Brightness = 600;
    ASSERT_TRUE(model->SlideLane(0).AddCue(cue));
    model->LocateTo(2000);
    EXPECT_EQ(controller.clock, 2000);
    // The cue lies on lane 0, but its slide is in tray 4, so projector 4 receives position 86 and
    // level 600 while projector 0 stays at 0.
    EXPECT_EQ(controller.positions[4], 86);
    EXPECT_EQ(controller.levels[4], 600);
    EXPECT_EQ(controller.levels[0], 0);
    std::array<bool, 12> relays{};
    relays[3] = relays[11] = true;
    EXPECT_EQ(controller.relays, relays);
    EXPECT_EQ(controller.dimmers[2], 700);
    EXPECT_EQ(main.standPosition, 2000);
}

// Each entry resets the main window's modified counter, then triggers one kind of change: a lane's
// final-change callback, a header control, the scroll bar, the button panel or the marker list.
// The counter must then be raised.
TEST_F(ArrangerLists, EveryChangeMarksTheProjectModified) {
    ASSERT_TRUE(addCue(0, 1000, 3000, slide(0, 1)));
    const arranger::TArrangerParts& p = parts.Parts();
    struct Change {
        const char* what;
        std::function<void()> make;
    };
    const Change changes[] = {
        {"slide lane edit", [&] { model->SlideLane(0).OnFinalChange(model->SlideLane(0)); }},
        {"audio lane edit", [&] { model->AudioLane(1).OnFinalChange(model->AudioLane(1)); }},
        {"aux lane edit", [&] { model->AuxLane(1).OnFinalChange(model->AuxLane(1)); }},
        {"mute", [&] { p.AudioHeaders[2]->MuteClicked(true); }},
        {"volume", [&] { p.AudioHeaders[2]->SliderMoved(9000); }},
        {"slide lane off", [&] { p.SlideHeaders[0]->InActiveClicked(true); }},
        {"aux lane off", [&] { p.AuxHeaders[1]->InActiveClicked(true); }},
        {"title", [&] { p.SlideHeaders[4]->Rename("Left wing"); }},
        {"locator", [&] { model->Lane(9).OnTrackEnd(model->Lane(9)); }},
        {"view", [&] { p.HorScrollPanel->SetSliderRange(5000, 25000); }},
        {"lane order", [&] { p.ButtonPanel->DropButton(10, 0); }},
        {"marker", [&] { model->ShowMarkers.AddMarker(engine::TMMMarker{}); }},
    };
    for (const Change& change : changes) {
        main.modifiedCount = 0;
        change.make();
        EXPECT_GT(main.modifiedCount, 0) << change.what;
    }
    // The header actions also reached the model: the rename, the volume and the mute all show on
    // the lanes.
    EXPECT_EQ(model->SlideLane(4).Title(), "Left wing");
    EXPECT_EQ(model->AudioLane(2).Volume(), 9000);
    EXPECT_TRUE(model->AudioLane(2).Muted());
}

// MoveBy(500) shifts the start from 1000 to 1500. OnFinalChange must then rebuild and publish the
// lists, locate the model and the main window's stand position to the lane's locator of 1500, and
// send to the controller at least once more.
TEST_F(ArrangerLists, ASlideLaneEditRebuildsBothListsAndLocatesThere) {
    ASSERT_TRUE(addCue(3, 1000, 3000, slide(3, 9)));
    model->SlideLane(3).SetLocator(1500);
    const int32_t sends = controller.sends;
    model->SlideLane(3).GetCue(0)->MoveBy(500); // what a drag leaves
    model->SlideLane(3).OnFinalChange(model->SlideLane(3));
    EXPECT_EQ(model->ProjectorCueLists()[3].GetCue(0)->Start, 1500);
    EXPECT_EQ(model->Locator(), 1500);
    EXPECT_EQ(main.standPosition, 1500);
    EXPECT_GT(controller.sends, sends);
    const show::TShowSnapshotReader published(store);
    EXPECT_EQ(published->Projectors[3].Cue(0).Start, 1500);
}

TEST_F(ArrangerLists, CurveAndProjectorSettingChangesArePublished) {
    show::TCue cue = lanetest::cueAt(1000, 3000, 5000, 6000);
    cue.Dia = slide(0, 1);
    cue.UpCurve = 1;
    ASSERT_TRUE(model->SlideLane(0).AddCue(cue));
    // PublishShow puts the changed curve table into the snapshot; at 1500 the brightness then
    // reads the top value, 1000.
    show::CurveTable[0].Values.fill(250); // the curve jumps to the top at once
    model->PublishShow();
    {
        // This reader is scoped so that the second reader sees the snapshot published by
        // ApplyProjectorSettings.
        const show::TShowSnapshotReader published(store);
        EXPECT_EQ(published->ProjectorStateAt(0, 1500).Brightness, 1000);
    }
    show::Settings.ProjectorSettings[0].CyclusTime = 2222;
    show::Settings.HomeMode = 1;
    model->ApplyProjectorSettings();
    const show::TShowSnapshotReader published(store);
    // The cycle time and HomeMode from the global settings reach every published projector list,
    // with HomeMode appearing there as EndMode.
    EXPECT_EQ(published->Projectors[0].ProjSettings.CyclusTime, 2222);
    EXPECT_EQ(published->Projectors[0].EndMode, 1);
}

} // namespace
