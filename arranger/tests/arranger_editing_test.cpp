// The arranger's editing with the mouse without windows: the click that
// locates, the rubber band, hover texts, the popups' preparation and
// commands, drags between lanes, slides from the grids, the waste bin, new
// slides on free tray places, the Chef button and the cutter's edit going
// back into a sample.
#include "arranger/arranger_editing.h"

#include "arranger/sample_cutter_edit.h"
#include "arranger/tests/editing_fixture.h"

#include <deque>

namespace {

using namespace arranger;
using arrangertest::EditingTest;
using lanetest::moveTo;
using lanetest::press;
using lanetest::release;

// --- The click that locates, and the rubber band -----------------------------------

TEST_F(EditingTest, ALeftClickLocatesAndTheReplayedPressDragsTheLocatorWithoutRecursion) {
    // The press at 7000 ms lands where the new locator appears, so the press that is replayed to
    // the lane drags it. ReplayDepth back at 0 shows the replay has ended.
    TLanePanelModel& l = lane(FirstSlideLane);
    const int32_t px = x(FirstSlideLane, 7000);
    press(l, px, 25);
    EXPECT_EQ(model->Locator(), l.XToTime(px));
    EXPECT_TRUE(l.Dragging());
    EXPECT_EQ(l.DragKind(), msLocator) << "the press landed on the locator and drags it";
    EXPECT_EQ(editing->Mouse().ReplayDepth(), 0);
    moveTo(l, px + 40, 25);
    EXPECT_EQ(model->Locator(), l.XToTime(px + 40));
    release(l, px + 40, 25);
    EXPECT_FALSE(l.Dragging());

    // A press whose new locator the panel cannot grab (past its right
    // edge) is answered once and ends there.
    TBasePanelModel& ruler = *model->Parts().TimePanel;
    // Past the ruler's right edge the locator is still set from x, but the panel cannot grab it.
    // No drag starts, and the replay does not repeat.
    press(ruler, ruler.Width() + 30, 10);
    EXPECT_EQ(model->Locator(), ruler.XToTime(ruler.Width() + 30));
    EXPECT_FALSE(ruler.Dragging());
    EXPECT_EQ(editing->Mouse().ReplayDepth(), 0);
}

TEST_F(EditingTest, ABandFromRowFiveUpToRowTwoSelectsRowsTwoToFive) {
    // The first shown lane is slide lane 0, so rows 0..9 are slide lanes 0..9.
    model->Parts().VertScrollPanel->SetSliderRange(FirstSlideLane, FirstSlideLane + 10);
    for (int32_t n = 0; n < 10; ++n)
        ASSERT_TRUE(addCue(n, 1000, 3000, slide(0, n + 1)));
    TLanePanelModel& pressed = lane(FirstSlideLane + 5);
    ASSERT_EQ(editing->Mouse().LaneAtRow(5), &pressed);
    // A selection from before. The band's press must clear it, as the count of 0 shows.
    slides(9).SetSelected(0, true);

    const int32_t x0 = pressed.TimeToX(500);
    const int32_t x1 = pressed.TimeToX(5000);
    // A right press starts the band. The move goes three lane heights up while the right button is
    // held.
    press(pressed, x0, 25, 0, TMouseButton::mbRight);
    EXPECT_TRUE(editing->Mouse().BandActive());
    EXPECT_EQ(model->SelectedCount(), 0) << "the band starts from no selection";
    moveTo(pressed, x1, 25 - 3 * LaneHeight, ssRight);
    EXPECT_EQ(editing->Mouse().BandFirstRow(), 2);
    EXPECT_EQ(editing->Mouse().BandLastRow(), 5);
    for (int32_t n = 0; n < 10; ++n)
        EXPECT_EQ(slides(n).GetSelected(0), n >= 2 && n <= 5) << "row " << n;
    const engine::TRect band = editing->Mouse().BandRect();
    // The band runs from the pointer in row 2, at y 25 of that row, down to the press point in row
    // 5. Its bottom is one pixel further, at 5 * LaneHeight + 26.
    EXPECT_EQ(band.Top, 2 * LaneHeight + 25);
    EXPECT_EQ(band.Bottom, 5 * LaneHeight + 26);

    // Back down to row 4: rows 2 and 3 let go again.
    moveTo(pressed, x1, 25 - LaneHeight, ssRight);
    EXPECT_FALSE(slides(3).GetSelected(0));
    EXPECT_TRUE(slides(4).GetSelected(0));
    release(pressed, x1, 25 - LaneHeight, TMouseButton::mbRight);
    EXPECT_FALSE(editing->Mouse().BandActive());
    // After the release the band rectangle is empty again, and the two cues of rows 4 and 5 stay
    // selected.
    EXPECT_EQ(editing->Mouse().BandRect(), engine::TRect{});
    EXPECT_EQ(model->SelectedCount(), 2);
    EXPECT_GE(host.bandChanges, 3);
}

TEST_F(EditingTest, TheBandsReleaseAddsWholeGroups) {
    model->Parts().VertScrollPanel->SetSliderRange(FirstSlideLane, FirstSlideLane + 10);
    ASSERT_TRUE(addCue(0, 1000, 3000, slide(0, 1)));
    ASSERT_TRUE(addCue(1, 20000, 22000, slide(1, 1)));
    // Both cues are in group 4. The band covers only 500..5000 ms on lane 0, but the release pulls
    // in the cue on lane 1 at 20000.
    slides(0).SetGroup(0, 4);
    slides(1).SetGroup(0, 4);
    TLanePanelModel& pressed = lane(FirstSlideLane);
    press(pressed, pressed.TimeToX(500), 10, 0, TMouseButton::mbRight);
    moveTo(pressed, pressed.TimeToX(5000), 10, ssRight);
    release(pressed, pressed.TimeToX(5000), 10, TMouseButton::mbRight);
    EXPECT_TRUE(slides(1).GetSelected(0)) << "the group's element outside the band comes along";
}

// --- Hover texts and double clicks ---------------------------------------------------

TEST(HoverTexts, SayWhatLiesUnderThePointer) {
    ASSERT_TRUE(show::LoadLanguageLibrary(KL4STR_STUB_FILE));
    show::TAuxCue relays;
    relays.Title = "Hall";
    // Relay letters are followed by text 25 and three blanks. The dimmer part is appended only
    // when a dimmer mask is set.
    relays.RelayMask = 0x8009; // A, D and P
    relays.RelayOn = false;
    EXPECT_EQ(AuxHoverText(relays), "Hall  " + show::LLStr(389) + " ADP=" + show::LLStr(25) + "   ");
    show::TAuxCue dimmer;
    dimmer.DimmerMask = 0x3;
    // Level 523 shows as 5.2 V and 1000 as 10.0 V, one decimal of the level divided by 100. The
    // dimmer letters, here A and B, come from the mask.
    dimmer.Level = 523;
    EXPECT_EQ(AuxHoverText(dimmer), "AB=5.2 V");
    relays.DimmerMask = 0x4;
    relays.Level = 1000;
    EXPECT_EQ(AuxHoverText(relays),
              "Hall  " + show::LLStr(389) + " ADP=" + show::LLStr(25) + "   C=10.0 V");
    // A default aux cue has no title, no relays and no dimmer, so its text is empty.
    EXPECT_EQ(AuxHoverText(show::TAuxCue()), "");

    engine::TMMMarker marker;
    marker.Name.assign("Intro");
    marker.Flags = 1 | engine::MarkerHasRemoteCode;
    marker.RemoteCode = (1u << 24) | (2u << 16); // RC5, type 2
    // The name, two blanks, text 341, then " CD" and the remote code's system and type as the
    // expected strings show. The second marker lacks flag bit 1, so text 341 is left out.
    EXPECT_EQ(MarkerHoverText(marker),
              "Intro  " + show::LLStr(341) + " CD  RC5 " + show::LLStr(339));
    marker.RemoteCode = (2u << 24) | 7; // ESI, a track
    marker.Flags = engine::MarkerHasRemoteCode;
    // Here the expected text ends in text 337 and the code's low byte as two digits, "07".
    EXPECT_EQ(MarkerHoverText(marker), "Intro  CD  ESI " + show::LLStr(337) + " 07");

    show::TCue cue;
    EXPECT_EQ(CueHoverText(cue), "");
    // A cue without a slide has no text. With one, the tray is shown as a letter (tray 2 as C),
    // then the slot, two blanks and the title in UTF-8.
    cue.Dia = std::make_shared<show::TDia>(7u);
    cue.Dia->Tray = 2;
    cue.Dia->Slot = 12;
    cue.Dia->Title = "Caf\xE9";
    EXPECT_EQ(CueHoverText(cue), "C 12  Caf\u00E9");
    show::FreeLanguageLibrary();
}

TEST_F(EditingTest, MovesWriteHoverTextsAndDoubleClicksOpenTheEditors) {
    // The slide is in tray 1, slot 4, with an empty title, so the hover text is "B  4  ".
    ASSERT_TRUE(addCue(0, 1000, 3000, slide(1, 4)));
    addAux(0, 5000, 1);
    TLanePanelModel& slideLane = lane(FirstSlideLane);
    moveTo(slideLane, x(FirstSlideLane, 2000), 25, 0);
    EXPECT_EQ(model->StatusText(spHover), "B  4  ");
    moveTo(slideLane, x(FirstSlideLane, 9000), 25, 0);
    EXPECT_EQ(model->StatusText(spHover), "");

    model->ShowMarkers.AddMarker([] {
        engine::TMMMarker m;
        m.ID = 1;
        m.Offset = 12000;
        m.Name.assign("Pause");
        return m;
    }());
    TBasePanelModel& strip = *model->Parts().LocatorPanel1;
    moveTo(strip, strip.TimeToX(12000), 5, 0);
    EXPECT_EQ(model->StatusText(spHover), "Pause  ");
    // The move with the left button held leaves the marker's text standing, though the pointer is
    // no longer on the marker.
    moveTo(strip, strip.TimeToX(6000), 5, ssLeft);
    EXPECT_EQ(model->StatusText(spHover), "Pause  ") << "not while a button is held";

    const auto doubleClick = [](TLanePanelModel& l, int32_t px) {
        press(l, px, 25, ssDouble);
        release(l, px, 25);
    };
    doubleClick(slideLane, x(FirstSlideLane, 2000));
    doubleClick(lane(FirstAuxLane), x(FirstAuxLane, 5000) + 2);
    doubleClick(slideLane, x(FirstSlideLane, 9000)); // on no cue
    // The slide cue opens the cue editor as "event 8 0" and the aux cue the aux editor as "aux 24
    // 0", lane number then index. The double click on empty lane records nothing.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"event 8 0", "aux 24 0"}));
}

// --- Popups ------------------------------------------------------------------------------

TEST_F(EditingTest, TheCuePopupEnablesConnectOnlyWhereTheCueMayJoinItsNeighbour) {
    struct Case {
        const char* what;
        int32_t index;
        bool prevFrozen, prevSnapOut, cueFrozen, cueSnapIn;
        bool enabled;
    };
    // Connect needs the second cue with the cue before it neither frozen nor snapping out, and the
    // cue itself neither frozen nor snapping in. The first cue has nothing to join.
    const Case cases[] = {
        {"the first cue", 0, false, false, false, false, false},
        {"a free cue", 1, false, false, false, false, true},
        {"the previous cue frozen", 1, true, false, false, false, false},
        {"the previous cue snapping out", 1, false, true, false, false, false},
        {"the cue frozen", 1, false, false, true, false, false},
        {"the cue snapping in", 1, false, false, false, true, false},
    };
    for (const Case& c : cases) {
        slides(0).Clear();
        ASSERT_TRUE(addCue(0, 1000, 3000, slide(0, 1)));
        ASSERT_TRUE(addCue(0, 5000, 8000, slide(0, 2)));
        slides(0).GetCue(0)->Freezed = c.prevFrozen;
        slides(0).GetCue(0)->SnapOut = c.prevSnapOut;
        slides(0).GetCue(1)->Freezed = c.cueFrozen;
        slides(0).GetCue(1)->SnapIn = c.cueSnapIn;
        // A Shift click on cue 0 at 2000 or cue 1 at 6000 makes it the edited element, and the
        // popup's state is read for it.
        click(FirstSlideLane, c.index == 0 ? 2000 : 6000, ssShift);
        const TCuePopupState s = commands().CuePopupPopup(FirstSlideLane);
        EXPECT_EQ(editing->Edit().EditIndex, c.index) << c.what;
        EXPECT_EQ(s.ConnectEnabled, c.enabled) << c.what;
        // Freeze and snap-in are ticked from the clicked cue. Only cue 1 can carry snap-in in
        // these cases.
        EXPECT_EQ(s.FreezeChecked, c.index == 0 ? c.prevFrozen : c.cueFrozen) << c.what;
        EXPECT_EQ(s.SnapInChecked, c.index == 1 && c.cueSnapIn) << c.what;
    }
}

TEST_F(EditingTest, TheAuxPopupTicksTheRelaysOfTheMaskAndTheSamplePopupKnowsEditMode) {
    // Bits 0, 4, 14 and 3. The expected ticks are items 0, 3 and 11, so the menu's items are not
    // the mask's bit numbers. RelayAddressBit gives the bit of an item.
    addAux(0, 5000, (1 << 0) | (1 << 4) | (1 << 14) | (1 << 3));
    click(FirstAuxLane, 5100);
    const TAuxPopupState s = commands().AuxPopupPopup(FirstAuxLane);
    std::array<bool, RelayAddressCount> expected{};
    expected[0] = expected[3] = expected[11] = true; // A, E and O; bit 3 has no item
    EXPECT_EQ(s.RelayChecked, expected);
    EXPECT_FALSE(s.GroupEnabled) << "one element selected";

    // The item's mask goes in through A1Click: item 1's bit is added and the others stay.
    commands().A1Click(1 << RelayAddressBit(1)); // B on
    EXPECT_EQ(model->AuxLane(0).GetRelayMask(0), (1 << 0) | (1 << 1) | (1 << 4) | (1 << 14) | (1 << 3));

    model->AudioLane(2).SetEditMode(true);
    EXPECT_TRUE(commands().SamplePopupPopup(2).EditMode);
    EXPECT_FALSE(commands().SamplePopupPopup(3).EditMode);
    // The last sample popup was prepared for lane 3, which is not in edit mode, so the click turns
    // edit mode on for every audio lane. The main window's button gets exactly one true.
    commands().EditModus1Click(); // from lane 3, not in edit mode: all on
    for (int32_t n = 0; n < AudioLaneCount; ++n)
        EXPECT_TRUE(model->AudioLane(n).EditMode());
    EXPECT_EQ(main.editModeButton, std::vector<bool>{true});
}

TEST_F(EditingTest, FreezeSetsEverySelectedElementToTheOppositeOfTheClickedOne) {
    ASSERT_TRUE(addCue(0, 1000, 3000, slide(0, 1)));
    ASSERT_TRUE(addCue(0, 5000, 8000, slide(0, 2)));
    ASSERT_TRUE(addCue(1, 1000, 3000, slide(1, 1)));
    addAux(0, 9000);
    slides(0).SetFreezed(1, true);
    for (int32_t l : {FirstSlideLane, FirstSlideLane + 1, FirstAuxLane})
        lane(l).SelectAll(true, -1);
    // The clicked cue, index 0, is not frozen, so Freeze sets every selected element, on any lane,
    // to frozen.
    click(FirstSlideLane, 2000, ssShift);
    commands().CuePopupPopup(FirstSlideLane);
    main.modifiedCount = 0;
    commands().Freeze1Click();
    EXPECT_TRUE(slides(0).GetFreezed(0));
    EXPECT_TRUE(slides(0).GetFreezed(1)) << "already frozen, stays so";
    EXPECT_TRUE(slides(1).GetFreezed(0));
    EXPECT_TRUE(model->AuxLane(0).GetFreezed(0));
    EXPECT_GT(main.modifiedCount, 0);
    // The clicked cue is now frozen, so the second click unfreezes all selected elements, cue 1 as
    // well.
    commands().Freeze1Click();
    EXPECT_FALSE(slides(0).GetFreezed(1));

    // One element selected: only the clicked one, whatever else is frozen.
    lane(FirstSlideLane + 1).SelectAll(false, -1);
    lane(FirstAuxLane).SelectAll(false, -1);
    slides(0).SetSelected(1, false);
    // With only the clicked cue selected, just that cue toggles back to frozen. The cue of lane 1,
    // deselected, keeps its state.
    commands().Freeze1Click();
    EXPECT_TRUE(slides(0).GetFreezed(0));
    EXPECT_FALSE(slides(1).GetFreezed(0));
}

TEST_F(EditingTest, GroupsSpanLanesAndUngroupingDeselects) {
    ASSERT_TRUE(addCue(0, 1000, 3000, slide(0, 1)));
    addAux(1, 2000);
    slides(0).SetGroup(0, 1); // group 1 is taken
    lane(FirstSlideLane).SelectAll(true, -1);
    lane(FirstAuxLane + 1).SelectAll(true, -1);
    // Group 1 is taken, so the new group gets 2, across a slide lane and an aux lane.
    commands().Gruppebilden1Click();
    EXPECT_EQ(slides(0).GetGroup(0), 2);
    EXPECT_EQ(model->AuxLane(1).GetGroup(0), 2);
    // Ungrouping sets group 0 on the selected elements and leaves nothing selected.
    commands().Gruppelsen1Click();
    EXPECT_EQ(slides(0).GetGroup(0), 0);
    EXPECT_EQ(model->SelectedCount(), 0);
}

TEST_F(EditingTest, DeleteAsksWithTheCountAndRebuildsBothLists) {
    ASSERT_TRUE(addCue(0, 1000, 3000, slide(0, 1)));
    addAux(0, 2000, 1);
    addAux(0, 9000, 2);
    lane(FirstSlideLane).SelectAll(true, -1);
    model->AuxLane(0).SetSelected(0, true);
    // The first question is answered No, the second Yes. The question names the two selected
    // elements: one cue and one aux cue.
    host.answers = {TAnswer::No, TAnswer::Yes};
    commands().Lschen1Click();
    EXPECT_EQ(host.questions.back(), " 2 " + show::LLStr(137));
    EXPECT_EQ(model->AuxLane(0).GetCount(), 2) << "No deletes nothing";
    commands().Lschen1Click();
    EXPECT_EQ(slides(0).GetCount(), 0);
    EXPECT_EQ(model->AuxLane(0).GetCount(), 1);
    // After the delete the aux list holds only the unselected aux cue, and projector list 0 is
    // empty.
    EXPECT_EQ(model->AuxList().Count(), 1);
    EXPECT_EQ(model->ProjectorCueLists()[0].Count(), 0);
}

TEST_F(EditingTest, DeletingARegionMarkerTakesItsPartner) {
    engine::TMMMarkerList& markers = model->ShowMarkers;
    const auto add = [&](int32_t id, int32_t next, int32_t offset) {
        engine::TMMMarker m;
        m.ID = id;
        m.NextID = next;
        m.Offset = offset;
        m.Name.assign("M" + std::to_string(id));
        markers.AddMarker(m);
    };
    add(1, 0, 1000);
    // Markers 2 and 3 name each other as NextID, a pair. Marker 1 stands alone.
    add(2, 3, 5000);
    add(3, 2, 9000);
    TBasePanelModel& strip = *model->Parts().LocatorPanel1;
    press(strip, strip.TimeToX(9000), 5, 0, TMouseButton::mbRight);
    // The right press on marker 3 asks the host for the marker popup at the press's x.
    EXPECT_EQ(host.calls, std::vector<std::string>{"markerPopup " + std::to_string(strip.TimeToX(9000)) + " 0"});
    const TMarkerPopupState s = commands().MarkerPopupPopup(strip, strip.TimeToX(9000));
    EXPECT_EQ(s, (TMarkerPopupState{false, true, true, true}));
    host.answers = {TAnswer::Yes};
    commands().Delete1Click();
    // The question names M3. Deleting it takes marker 2 as well, so only marker 1 remains.
    EXPECT_EQ(host.questions.back(), show::LLStr(135) + " M3 " + show::LLStr(136));
    ASSERT_EQ(markers.Count(), 1);
    EXPECT_EQ(markers.Markers(0).ID, 1);
    EXPECT_EQ(commands().MarkerPopupPopup(strip, strip.TimeToX(20000)),
              (TMarkerPopupState{true, false, false, true}));
    EXPECT_EQ(commands().MarkerListPopup(0), (TMarkerPopupState{false, true, true, false}));
    EXPECT_EQ(editing->Edit().MarkerPopupTime, model->Locator());
}

// --- Drags between lanes -----------------------------------------------------------------

TEST_F(EditingTest, ACueDraggedOutOfItsLaneMovesOrKeepsItsTimeWithShift) {
    ASSERT_TRUE(addCue(0, 1000, 3000, slide(0, 1)));
    TLanePanelModel& from = lane(FirstSlideLane);
    // Dragged a lane's height down: the lane hands it to drag and drop.
    press(from, x(FirstSlideLane, 2000), 25);
    moveTo(from, x(FirstSlideLane, 2000), 25 + LaneHeight);
    EXPECT_EQ(editing->Edit().EditLane, FirstSlideLane);
    EXPECT_EQ(editing->Edit().EditIndex, 0);
    EXPECT_EQ(model->DragCue.Start, 1000);

    const TDragSource source{TDragSourceKind::Lane, FirstSlideLane};
    // A lane of the same kind accepts the cue. An aux lane refuses it, whatever the position.
    EXPECT_TRUE(drops().LaneDragOver(FirstSlideLane + 1, source, x(9, 40000), ssShift));
    EXPECT_FALSE(drops().LaneDragOver(FirstAuxLane, source, x(24, 40000), 0)) << "another kind";
    drops().LaneDragDrop(FirstSlideLane + 1, source, x(FirstSlideLane + 1, 40000), ssShift);
    EXPECT_EQ(slides(0).GetCount(), 0);
    ASSERT_EQ(slides(1).GetCount(), 1);
    // With Shift the drop keeps the cue's time, 1000, whatever the x. The cue's slide still
    // belongs to tray 0, so projector list 0 keeps it.
    EXPECT_EQ(slides(1).CueStart(0), 1000) << "Shift keeps the time";
    EXPECT_EQ(model->ProjectorCueLists()[0].Count(), 1);

    // Without Shift it goes where it is dropped.
    click(FirstSlideLane + 1, 2000);
    drops().LaneStartDrag(FirstSlideLane + 1);
    drops().LaneDragDrop(FirstSlideLane + 2, {TDragSourceKind::Lane, FirstSlideLane + 1},
                         x(FirstSlideLane + 2, 40000), 0);
    ASSERT_EQ(slides(2).GetCount(), 1);
    EXPECT_EQ(slides(2).CueStart(0), lane(FirstSlideLane + 2).XToTime(x(FirstSlideLane + 2, 40000)));
}

TEST_F(EditingTest, ACtrlDropCopiesAndSelectsOnlyTheCopy) {
    ASSERT_TRUE(addCue(0, 1000, 3000, slide(0, 1)));
    ASSERT_TRUE(addCue(3, 1000, 3000, slide(3, 1)));
    click(FirstSlideLane, 2000);
    slides(3).SetSelected(0, true);
    drops().LaneStartDrag(FirstSlideLane);
    drops().LaneDragDrop(FirstSlideLane + 1, {TDragSourceKind::Lane, FirstSlideLane},
                         x(FirstSlideLane + 1, 20000), ssCtrl);
    EXPECT_EQ(slides(0).GetCount(), 1);
    ASSERT_EQ(slides(1).GetCount(), 1);
    EXPECT_TRUE(slides(1).GetSelected(0));
    EXPECT_EQ(model->SelectedCount(), 1);
}

TEST_F(EditingTest, AMoveWithinItsOwnLaneIsTestedBeforeTheSourceGoes) {
    ASSERT_TRUE(addCue(0, 1000, 3000, slide(0, 1)));
    click(FirstSlideLane, 2000);
    drops().LaneStartDrag(FirstSlideLane);
    const TDragSource source{TDragSourceKind::Lane, FirstSlideLane};
    // 500 ms later it would overlap where it still stands.
    EXPECT_FALSE(drops().LaneDragOver(FirstSlideLane, source, x(FirstSlideLane, 1500), 0));
    main.modifiedCount = 0;
    drops().LaneDragDrop(FirstSlideLane, source, x(FirstSlideLane, 1500), 0);
    ASSERT_EQ(slides(0).GetCount(), 1);
    EXPECT_EQ(slides(0).CueStart(0), 1000);
    // The refused drop only beeps, and the project is not marked modified.
    EXPECT_EQ(host.beeps, 1) << "the refused drop is heard";
    EXPECT_EQ(main.modifiedCount, 0);
    // At 30000 there is no overlap, so the same cue moves there.
    drops().LaneDragDrop(FirstSlideLane, source, x(FirstSlideLane, 30000), 0);
    ASSERT_EQ(slides(0).GetCount(), 1);
    EXPECT_EQ(slides(0).CueStart(0), lane(FirstSlideLane).XToTime(x(FirstSlideLane, 30000)));
}

TEST_F(EditingTest, NewCuesTakeTheirShapeFromTheSettingsOrTheCueBefore) {
    struct Case {
        const char* what;
        bool nextLeft, connect, prevFrozen;
        int32_t fadeIn, top, fadeOut; // of the new cue, relative to its start
        bool connected;
    };
    // Defaults: fades 3000, top 6000. The cue before has 400 / 1200 / 700.
    const Case cases[] = {
        {"defaults", false, false, false, 3000, 6000, 3000, false},
        {"the shape of the cue before", true, false, false, 400, 1200, 700, false},
        {"connected: the fade-in goes", false, true, false, 0, 6000, 3000, true},
        {"not to a frozen cue", false, true, true, 3000, 6000, 3000, false},
    };
    for (const Case& c : cases) {
        // DefNextLeft takes the shape of the cue before. DefConnect connects the new cue to it,
        // and the fade-in is then dropped, except after a frozen cue.
        show::Settings.DefNextLeft = c.nextLeft;
        show::Settings.DefConnect = c.connect;
        slides(0).Clear();
        ASSERT_TRUE(addCue(0, 1000, 3000, slide(0, 1)));
        slides(0).SetCueTimes(0, {1000, 3300, 2600, 1400});
        slides(0).GetCue(0)->Freezed = c.prevFrozen;
        // DragOver alone builds the new cue in DragCue, so its shape is checked without a drop.
        drops().DiaQuelleStartDrag();
        drops().LaneDragOver(FirstSlideLane, {TDragSourceKind::DiaQuelle}, x(FirstSlideLane, 50000), 0);
        const show::TCue& cue = model->DragCue;
        EXPECT_EQ(cue.FadeInEnd - cue.Start, c.fadeIn) << c.what;
        EXPECT_EQ(cue.FadeOutStart - cue.FadeInEnd, c.top) << c.what;
        EXPECT_EQ(cue.End - cue.FadeOutStart, c.fadeOut) << c.what;
        EXPECT_EQ(cue.Connect, c.connected) << c.what;
        // A new cue always starts at brightness 1000.
        EXPECT_EQ(cue.Brightness, 1000);
    }
}

TEST_F(EditingTest, ANewCueGetsANewSlideOnAFreeTrayPlace) {
    drops().DiaQuelleStartDrag();
    main.modifiedCount = 0;
    // A new cue from the slide source gets a new slide on a free place. The slide is stored there,
    // the cue comes unselected, and the project is modified.
    drops().LaneDragDrop(FirstSlideLane, {TDragSourceKind::DiaQuelle}, x(FirstSlideLane, 20000), 0);
    ASSERT_EQ(slides(0).GetCount(), 1);
    const show::TDiaRef dia = slides(0).GetCue(0)->Dia;
    ASSERT_TRUE(dia);
    EXPECT_EQ(dias.GetDia(dia->Tray, dia->Slot), dia) << "the slide lies in the store";
    EXPECT_GE(dia->Tray, 0);
    EXPECT_FALSE(slides(0).GetSelected(0));
    EXPECT_GT(main.modifiedCount, 0);
}

TEST_F(EditingTest, AGridDropOntoACueReplacesItsSlideAndElsewhereAddsACue) {
    const show::TDiaRef old = slide(0, 1);
    ASSERT_TRUE(addCue(0, 1000, 3000, old));
    const auto gridSlide = std::make_shared<show::TDia>(0xABCu);
    dias.SetDia(2, 5, gridSlide);
    GridDragTray = 2;
    GridDragSlot = 5;
    const TDragSource grid{TDragSourceKind::SlideGrid};
    // Over the cue at 2000 the grid slide is accepted. The drop replaces the cue's slide, and the
    // cue moves into projector list 2.
    EXPECT_TRUE(drops().LaneDragOver(FirstSlideLane, grid, x(FirstSlideLane, 2000), 0));
    drops().LaneDragDrop(FirstSlideLane, grid, x(FirstSlideLane, 2000), 0);
    ASSERT_EQ(slides(0).GetCount(), 1);
    EXPECT_EQ(slides(0).GetCue(0)->Dia, gridSlide);
    EXPECT_EQ(model->ProjectorCueLists()[2].Count(), 1);

    // An empty place: the drop makes its slide, titled by its place.
    GridDragTray = 3;
    GridDragSlot = 7;
    // The template still holds a frozen, grouped, inactive cue of a lane
    // drag: the grid's new cue starts afresh all the same.
    model->DragCue.Freezed = true;
    model->DragCue.Group = 7;
    model->DragCue.Active = false;
    model->DragCue.SnapIn = true;
    model->DragCue.Brightness = 400;
    drops().LaneDragDrop(FirstSlideLane, grid, x(FirstSlideLane, 30000), 0);
    ASSERT_EQ(slides(0).GetCount(), 2);
    ASSERT_TRUE(dias.GetDia(3, 7));
    const show::TCue& added = *slides(0).GetCue(1);
    EXPECT_EQ(added.Dia, dias.GetDia(3, 7));
    // The slide made for tray 3 is titled by its place, "D- 7": tray 3 as the letter D, then the
    // slot.
    EXPECT_EQ(dias.GetDia(3, 7)->Title, "D- 7");
    EXPECT_FALSE(added.Freezed);
    EXPECT_EQ(added.Group, 0);
    EXPECT_TRUE(added.Active);
    EXPECT_FALSE(added.SnapIn);
    EXPECT_EQ(added.Brightness, 1000);
    EXPECT_EQ(added.FadeInEnd - added.Start, 3000) << "the settings' shape";
}

TEST_F(EditingTest, AuxCuesMoveBetweenLanesAndNewOnesComeFromTheSource) {
    drops().AuxQuelleStartDrag();
    const TDragSource source{TDragSourceKind::AuxQuelle};
    // A new aux cue from the source is titled "Aux" and enters the aux list.
    ASSERT_TRUE(drops().LaneDragOver(FirstAuxLane, source, x(FirstAuxLane, 8000), 0));
    drops().LaneDragDrop(FirstAuxLane, source, x(FirstAuxLane, 8000), 0);
    ASSERT_EQ(model->AuxLane(0).GetCount(), 1);
    EXPECT_EQ(model->AuxLane(0).GetCue(0)->Title, "Aux");
    EXPECT_EQ(model->AuxList().Count(), 1);
    // Five pixels further the new cue would overlap the one just dropped, so it is refused.
    EXPECT_FALSE(drops().LaneDragOver(FirstAuxLane, source, x(FirstAuxLane, 8000) + 5, 0))
        << "it would overlap the cue there";

    click(FirstAuxLane, model->AuxLane(0).CueTime(0) + 100);
    drops().LaneStartDrag(FirstAuxLane);
    // A lane drag moves the aux cue from lane 0 to lane 2. The aux list keeps one entry, the same
    // cue.
    drops().LaneDragDrop(FirstAuxLane + 2, {TDragSourceKind::Lane, FirstAuxLane},
                         x(FirstAuxLane + 2, 20000), 0);
    EXPECT_EQ(model->AuxLane(0).GetCount(), 0);
    EXPECT_EQ(model->AuxLane(2).GetCount(), 1);
    EXPECT_EQ(model->AuxList().Count(), 1);
}

TEST_F(EditingTest, SelectionMovesGatherTheirLimitsOverAllLanes) {
    ASSERT_TRUE(addCue(0, 5000, 8000, slide(0, 1)));
    // The gap before the selected cue at 5000 is 500 ms, from the end at 4500. The selected aux
    // cue has only 300 ms before it.
    ASSERT_TRUE(addCue(0, 1000, 4500, slide(0, 2))); // 500 ms left of the selected cue
    addAux(0, 3000);
    const int32_t auxStart = model->AuxLane(0).CueEnd(0) + 300; // 300 ms after its box
    addAux(0, auxStart);
    slides(0).SetSelected(1, true);
    model->AuxLane(0).SetSelected(1, true);
    int32_t count = 0;
    int32_t left = MoveLimitMin;
    int32_t right = MoveLimitMax;
    // The query gathers the selected elements over all lanes: 2, the narrowest left gap, -300, and
    // no right limit.
    lane(FirstSlideLane).OnPolyMoveQuery(lane(FirstSlideLane), count, left, right);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(left, -300) << "the aux lane's gap is the narrower";
    EXPECT_EQ(right, MoveLimitMax);
    // The move by -300 puts the selected slide cue at 4700 and the aux cue 300 ms earlier.
    lane(FirstSlideLane).OnPolyMove(lane(FirstSlideLane), left, true);
    lane(FirstSlideLane).OnPolyMove(lane(FirstSlideLane), 0, false);
    EXPECT_EQ(slides(0).CueStart(1), 4700);
    EXPECT_EQ(model->AuxLane(0).CueTime(1), auxStart - 300);
}

// --- New slides on free places -------------------------------------------------------------

class NewSlidePlace : public ::testing::Test {
protected:
    void SetUp() override {
        // No projector is a default one. With CyclusTime 0 only the i + l of a transport count,
        // and each test enables what it needs.
        settings.DefProjector.fill(false);
        for (show::TCueList& list : lists)
            list.ProjSettings.CyclusTime = 0; // transports cost only the added i + l
    }
    /// A cue of projector P from Start to End showing slot Slot.
    void cueOn(int32_t P, int32_t Start, int32_t End, int32_t Slot) {
        // A deque keeps the cues at fixed addresses as more are added, because buildLists stores
        // pointers to them.
        show::TCue& c = cues.emplace_back();
        c.SetTimes(Start, Start, End, End);
        // Each cue's slide gets a distinct number, and SetDia puts it at projector P, slot Slot.
        // buildLists reads the tray back from the slide.
        c.Dia = std::make_shared<show::TDia>(uint32_t(cues.size()));
        dias.SetDia(P, Slot, c.Dia);
    }
    void buildLists() {
        for (show::TCue& c : cues) {
            lists[std::size_t(c.Dia->Tray)].Add(&c);
            // Sorted after each add, so every list is in start order.
            lists[std::size_t(c.Dia->Tray)].SortByStart();
        }
    }
    bool place(int32_t Start, int32_t End, int32_t& Tray, int32_t& Slot) {
        show::TCue cue;
        cue.SetTimes(Start, Start, End, End);
        // The cue has no fades: it runs from Start to End at full level.
        return FindNewSlidePlace(cue, lists, dias, settings, Tray, Slot);
    }

    std::array<show::TCueList, show::ProjectorCount> lists;
    std::deque<show::TCue> cues;
    show::TDias dias;
    show::TSettings settings;
};

TEST_F(NewSlidePlace, TheFirstOfEqualCandidatesWins) {
    settings.DefProjector[0] = settings.DefProjector[1] = true;
    // Slot 1 of projector 0 is taken. The first free place of each projector rates alike.
    dias.SetDia(0, 1, std::make_shared<show::TDia>(99u));
    int32_t tray = -2;
    int32_t slot = -2;
    ASSERT_TRUE(place(100000, 110000, tray, slot));
    // Projector 0 slot 2 and projector 1 slot 1 rate alike: the first found.
    EXPECT_EQ(tray, 0);
    EXPECT_EQ(slot, 2);
}

TEST_F(NewSlidePlace, SkipsTheSectionStartsAndSlotsBeyondTheTraysSize) {
    settings.DefProjector[0] = true;
    // Slots 1..80 are full, and slot 81 starts a section, so 82 is given.
    lists[0].ProjSettings.CyclusTime = 1; // a section change costs its 10 s
    for (int32_t s = 1; s <= 80; ++s)
        dias.SetDia(0, s, std::make_shared<show::TDia>(uint32_t(1000 + s)));
    int32_t tray = 0;
    int32_t slot = 0;
    ASSERT_TRUE(place(100000, 110000, tray, slot));
    EXPECT_EQ(slot, 82) << "81 is a section's start";
    for (int32_t s = 82; s <= 161; ++s)
        dias.SetDia(0, s, std::make_shared<show::TDia>(uint32_t(2000 + s)));
    // With 82..161 full as well, 163 comes next, so 162 is skipped too.
    ASSERT_TRUE(place(100000, 110000, tray, slot));
    EXPECT_EQ(slot, 163);

    show::TDias fresh;
    // A tray of 40 slides is full with slots 1..40. The search does not go on at 41 and gives 82.
    settings.ProjectorSettings[0].DiaMax = 40;
    for (int32_t s = 1; s <= 40; ++s)
        fresh.SetDia(0, s, std::make_shared<show::TDia>(uint32_t(3000 + s)));
    show::TCue cue;
    cue.SetTimes(100000, 100000, 110000, 110000);
    ASSERT_TRUE(FindNewSlidePlace(cue, lists, fresh, settings, tray, slot));
    EXPECT_EQ(slot, 82) << "a tray of 40 slides has no slot 41";
}

TEST_F(NewSlidePlace, AGapNoSlotServesGivesALightTableSlideAndAFullStoreNone) {
    settings.DefProjector[0] = true;
    lists[0].ProjSettings.CyclusTime = 1500;
    // The last cue ends 100 ms before the new one. With a CyclusTime of 1500, no slot of projector
    // 0 serves, so the slide goes to the light table.
    cueOn(0, 0, 99900, 3);
    buildLists();
    dias.SetDia(show::LightTableTray, 0, std::make_shared<show::TDia>(5u));
    int32_t tray = 0;
    int32_t slot = 0;
    // Place 0 of the light table is taken, so the slide gets place 1.
    ASSERT_TRUE(place(100000, 110000, tray, slot)); // 100 ms after the last cue
    EXPECT_EQ(tray, show::LightTableTray);
    EXPECT_EQ(slot, 1);

    for (int32_t p = 1; p < show::TDias::LightTablePlaces; ++p)
        dias.SetDia(show::LightTableTray, p, std::make_shared<show::TDia>(uint32_t(10 + p)));
    // With every light-table place full there is no place at all, and the search fails.
    EXPECT_FALSE(place(100000, 110000, tray, slot));
}

TEST_F(EditingTest, ANewCueWithEveryPlaceFullIsRefusedWithABeepAndNoSlide) {
    show::Settings.DefProjector.fill(false);
    for (int32_t p = 0; p < show::TDias::LightTablePlaces; ++p)
        dias.SetDia(show::LightTableTray, p, std::make_shared<show::TDia>(uint32_t(10 + p)));
    drops().DiaQuelleStartDrag();
    // No default projector and a full light table: the drop beeps and adds no cue.
    drops().LaneDragDrop(FirstSlideLane, {TDragSourceKind::DiaQuelle}, x(FirstSlideLane, 20000), 0);
    EXPECT_EQ(slides(0).GetCount(), 0);
    EXPECT_EQ(host.beeps, 1);
}

// --- The waste bin and the Chef button --------------------------------------------------------

TEST_F(EditingTest, AnAuxLaneClearedInTheWasteBinLeavesNoListBehind) {
    addAux(1, 1000, 1, true, 1, 500, 10);
    addAux(1, 4000, 1, false);
    ASSERT_EQ(model->AuxList().Count(), 2);
    // Dropping the lane's button on the bin means the whole lane. The question with text 134 is
    // answered Yes.
    const TDragSource button{TDragSourceKind::LaneButton, FirstAuxLane + 1};
    EXPECT_TRUE(drops().RecyclerDragOver(button));
    host.answers = {TAnswer::Yes};
    main.modifiedCount = 0;
    drops().RecyclerDragDrop(button);
    EXPECT_EQ(host.questions.back(), show::LLStr(134));
    EXPECT_EQ(model->AuxLane(1).GetCount(), 0);
    EXPECT_EQ(model->AuxList().Count(), 0);
    EXPECT_GT(main.modifiedCount, 0);
    // Moving the locator reads the aux state at the new time. Relay 0 of the controller stays off
    // after the lane was cleared.
    model->SetLocator(2000); // reads the state at the locator: nothing freed is touched
    model->SetLocator(5000);
    EXPECT_FALSE(controller.relays[0]);
}

TEST_F(EditingTest, TheWasteBinDeletesElementsAndFreesSlidesAskingWhenCuesShowThem) {
    const show::TDiaRef used = slide(4, 9);
    dias.SetDia(4, 9, used);
    ASSERT_TRUE(addCue(4, 1000, 3000, used));
    addAux(0, 5000);
    click(FirstAuxLane, 5100);
    drops().LaneStartDrag(FirstAuxLane);
    main.modifiedCount = 0;
    // A selected aux cue dragged into the bin is deleted, and the project is modified.
    drops().RecyclerDragDrop({TDragSourceKind::Lane, FirstAuxLane});
    EXPECT_EQ(model->AuxLane(0).GetCount(), 0);
    EXPECT_GT(main.modifiedCount, 0);

    GridDragTray = 4;
    GridDragSlot = 9;
    // The slide shown by the cue at 1000 is asked about with text 291. Cancel keeps it. Ok frees
    // it and removes the cue that shows it, emptying projector list 4.
    host.answers = {TAnswer::Cancel, TAnswer::Ok};
    drops().RecyclerDragDrop({TDragSourceKind::SlideGrid});
    EXPECT_EQ(host.questions.back(), show::LLStr(291));
    EXPECT_EQ(dias.GetDia(4, 9), used) << "Cancel keeps it";
    drops().RecyclerDragDrop({TDragSourceKind::SlideGrid});
    EXPECT_EQ(dias.GetDia(4, 9), nullptr);
    EXPECT_EQ(slides(4).GetCount(), 0);
    EXPECT_EQ(model->ProjectorCueLists()[4].Count(), 0);

    // A slide no cue shows goes without a question.
    dias.SetDia(show::LightTableTray, 3, std::make_shared<show::TDia>(77u));
    GridDragTray = show::LightTableTray;
    GridDragSlot = 3;
    const std::size_t asked = host.questions.size();
    // No cue shows this light-table slide, so it is freed without a question. Over the now empty
    // place the bin refuses the grid.
    drops().RecyclerDragDrop({TDragSourceKind::SlideGrid});
    EXPECT_EQ(dias.GetDia(show::LightTableTray, 3), nullptr);
    EXPECT_EQ(host.questions.size(), asked);
    EXPECT_FALSE(drops().RecyclerDragOver({TDragSourceKind::SlideGrid})) << "the place is empty";
}

TEST_F(EditingTest, TheChefButtonMovesNothingWhenTheSaveAskedForDidNotHappen) {
    const show::TDiaRef placed = slide(0, 5);
    dias.SetDia(0, 5, placed);
    ASSERT_TRUE(addCue(0, 1000, 3000, placed));
    main.saveSucceeds = false;
    // Yes asks for a save. The save fails, so the slide stays in place.
    host.answers = {TAnswer::Yes};
    drops().ChefButtonClick();
    EXPECT_EQ(host.questions.back(), show::LLStr(292));
    EXPECT_EQ(main.projectSaves, 1);
    EXPECT_EQ(dias.GetDia(0, 5), placed) << "nothing moved";

    // No skips the save and goes on: the slide is stored at a tray place again, and the cue stays
    // in projector list 0.
    host.answers = {TAnswer::No};
    drops().ChefButtonClick();
    EXPECT_EQ(main.projectSaves, 1) << "No does not save";
    EXPECT_EQ(placed->Tray, 0) << "the slide went back into a tray";
    EXPECT_EQ(dias.GetDia(placed->Tray, placed->Slot), placed);
    EXPECT_EQ(model->ProjectorCueLists()[0].Count(), 1);
}

// --- Samples: the cutter's edit and new waves --------------------------------------------------

class CutterEdit : public ::testing::Test {
protected:
    void SetUp() override {
        show::Settings = show::TSettings();
        // A sample from 1000 to 3000 ms with 500 ms fades, so FadeInEnd is 1500 and FadeOutStart
        // 2500.
        lanetest::placeSample(sample, 1000, 2000, 500, 500);
        sample.SetLane(&lane);
    }
    // Fixed answers from the lane: volume 16384, no panning, no edit mode.
    struct Lane : show::TSampleLane {
        int32_t Volume() const override { return 16384; }
        int32_t Panning() const override { return 0; }
        bool EditMode() const override { return false; }
    } lane;
    show::TSample sample;
};

TEST_F(CutterEdit, CutsAndPointsComeBackThroughMillisecondsStrictlyIncreasing) {
    // Records the end time and play length before the edit. The second test shows that a shortened
    // end gives an EndTime of 2000.
    const TCutterOrigin origin = PrepareSampleForCutter(sample);
    EXPECT_EQ(origin.EndTime, 3000);
    EXPECT_EQ(origin.PlayLength, 2000);
    TCutterEdit edit;
    edit.Cuts.push_back({4410, 0, 4410, 0, 0});
    // Sample positions 100, 100, 50, 2000 go to milliseconds and back. The first 100 gives 88. The
    // second also gives 88 and is moved to 89, and 50 gives 44 and is moved to 90, to keep the
    // order strictly increasing.
    for (const auto& [position, level] :
         std::vector<std::pair<int32_t, int32_t>>{{100, 0}, {100, 9000}, {50, 16384}, {2000, 5}})
        edit.Envelope.push_back({position, level, 0, 0, true});
    edit.StartPos = 0;
    edit.EndPos = sample.SampleCount();
    // The cut of 4410 samples takes 100 ms out, so the end moves from 3000 to 2900. The length
    // changed, so both fades reset to the sample's ends.
    ApplyCutterEdit(sample, edit, origin);

    ASSERT_EQ(sample.Cuts().Count(), 1);
    EXPECT_EQ(sample.Cuts().Cuts(0).Start, 4410);
    EXPECT_EQ(sample.Cuts().Cuts(0).Length, 4410);
    const engine::TMMFadeList& curve = sample.VolumeFades();
    ASSERT_EQ(curve.Count(), 4);
    // 100 samples are 2 ms (88 samples); 50 are 1 ms; 2000 are 45 ms.
    const std::vector<int32_t> positions{88, 89, 90, 1985};
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(curve.Points(i).Position, positions[std::size_t(i)]) << i;
        EXPECT_FALSE(curve.Points(i).Selected);
    }
    EXPECT_EQ(curve.Points(1).Level, 9000);
    EXPECT_EQ(sample.GetEndTime(), 2900) << "the cut took 100 ms out of the play range";
    EXPECT_EQ(sample.FadeInEnd(), sample.Start()) << "a new length resets the fades";
    EXPECT_EQ(sample.FadeOutStart(), sample.GetEndTime());
}

TEST_F(CutterEdit, TheSameLengthKeepsTheFadesAndALongerRangeIsRedrawnWhole) {
    const TCutterOrigin origin = PrepareSampleForCutter(sample);
    TCutterEdit edit;
    edit.StartPos = 0;
    edit.EndPos = sample.SampleCount();
    // The same range gives back the same length, 3000, and the fades are kept.
    EXPECT_EQ(ApplyCutterEdit(sample, edit, origin), 3000);
    EXPECT_EQ(sample.FadeInEnd(), 1500);
    EXPECT_EQ(sample.FadeOutStart(), 2500);

    sample.SetEndPos(sample.SampleCount() / 2); // shortened before, the cutter gives it back
    const TCutterOrigin shorter = PrepareSampleForCutter(sample);
    // The sample was cut to half its samples (end 2000). The edit's whole range makes the end 3000
    // again.
    EXPECT_EQ(ApplyCutterEdit(sample, edit, shorter), 3000);
    EXPECT_EQ(shorter.EndTime, 2000);
}

// A wave chosen for a lane that cannot be read, or that holds no sample
// (it would be a sample nobody sees, counted but not drawn), is refused by
// its name; another rate ends quietly (the dialog said so already).
TEST_F(EditingTest, AWaveThatCannotBeReadShowsItsErrorAndOtherRatesEndQuietly) {
    const auto missing = wavetest::scratchDir("editing") / "missing.wav";
    // A missing file gives one message with its path, and no drag starts.
    drops().InsertWaveFile(missing.string());
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_NE(host.messages[0].find(missing.string()), std::string::npos) << host.messages[0];
    EXPECT_TRUE(host.calls.empty());
    EXPECT_TRUE(model->DragSample.FileName().empty());

    const auto empty = wavetest::scratchDir("editing") / "empty.wav";
    // A wave with no sample data gets its own message, and again no drag.
    ASSERT_EQ(wavetest::writeWave(empty, 16, 2, 44100, {}), engine::WaveIOOk);
    host.messages.clear();
    drops().InsertWaveFile(empty.string());
    EXPECT_EQ(host.messages, std::vector<std::string>{show::WaveHoldsNoSampleText(empty.string())});
    EXPECT_TRUE(host.calls.empty()) << "no drag of a sample of nothing";
    EXPECT_TRUE(model->DragSample.FileName().empty());
    host.messages.clear();

    const auto odd = wavetest::scratchDir("editing") / "odd.wav";
    // At 22050 Hz the wave ends without any message or question.
    ASSERT_EQ(wavetest::writeWave(odd, 16, 2, 22050, wavetest::Bytes(4000, 0)), engine::WaveIOOk);
    drops().InsertWaveFile(odd.string());
    EXPECT_TRUE(host.messages.empty());
    EXPECT_TRUE(host.questions.empty());
    EXPECT_TRUE(host.calls.empty());

    // A readable wave starts the wave drag. The sample is 1500 ms long, titled "W1500.WAV".
    drops().InsertWaveFile(lanetest::waveOfLength(1500).string());
    EXPECT_EQ(host.calls, std::vector<std::string>{"waveDrag"});
    EXPECT_EQ(model->DragSample.GetEndTime(), 1500);
    EXPECT_EQ(model->DragSample.Title, "W1500.WAV");
    // The drop on audio lane 3 places it at the time under the drop point.
    drops().LaneDragDrop(3, {TDragSourceKind::AudioQuelle}, x(3, 10000), 0);
    ASSERT_EQ(model->AudioLane(3).GetCount(), 1);
    EXPECT_EQ(model->AudioLane(3).SampleStart(0), lane(3).XToTime(x(3, 10000)));
}

} // namespace
