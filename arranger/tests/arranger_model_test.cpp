// The arranger without windows: one locator and one range on every strip and
// lane, the lane buttons and headers, the settings file, and the services
// other windows ask for.

#include "arranger/tests/arranger_fixture.h"
#include "platform/ini_file.h"

namespace {

using arrangertest::ArrangerTest;
using namespace arranger;

// The fixture adds nothing to ArrangerTest. Google Test builds a new fixture object for each test.
class ArrangerModel : public ArrangerTest {};

/// The view as the model talks to it.
struct RecordingView : TArrangerView {
    // Each X passed to MovePointer is kept in call order, so a test can check how often the
    // pointer moved and to which column.
    std::vector<int32_t> pointerColumns;
    int32_t arranged = 0;
    // Counts RepaintMarks calls. The marker test expects the count to stay at 1 while Loading is
    // set.
    int32_t markRepaints = 0;
    // Panel ids in the order StatusTextChanged reported them, duplicates included.
    std::vector<int32_t> statusPanels;
    void StatusTextChanged(int32_t Panel) override { statusPanels.push_back(Panel); }
    void LanesArranged() override { ++arranged; }
    void MovePointer(TBasePanelModel&, int32_t X) override { pointerColumns.push_back(X); }
    void RepaintMarks() override { ++markRepaints; }
};

TEST_F(ArrangerModel, LanesAndHeadersGetTheirTagsKindsAndTitles) {
    for (int32_t i = 0; i < LaneCount; ++i) {
        const TLanePanelModel& lane = model->Lane(i);
        EXPECT_EQ(lane.Tag, i);
        // The kind follows the tag: tags 0–7 are audio, 8–23 are slide, and the rest are aux. Tag
        // 27, the last, is aux.
        EXPECT_EQ(lane.PanelKind, i < 8 ? lkAudio : i < 24 ? lkSlide : lkAux);
        // Every lane is compared by address against the model's single ShowMarkers, so they all
        // share one marker list.
        EXPECT_EQ(lane.MarkerList(), &model->ShowMarkers);
    }
    EXPECT_EQ(model->Lane(3).Title(), show::LLStr(266) + " D");
    // A lane's title is its header's: a project written from the lanes
    // reads back the titles the headers showed.
    EXPECT_EQ(model->Lane(8).Title(), show::LLStr(267) + " 1");
    // Titles number the lanes within their kind. Audio lanes take letters from A (lane 3 gets D).
    // Slide and aux lanes take numbers from 1, so lane 8 is slide 1 and lane 27 is aux 4.
    EXPECT_EQ(model->Lane(27).Title(), show::LLStr(306) + " 4");
    EXPECT_FALSE(model->AudioLane(0).DrawSolid());
    const TArrangerParts& p = parts.Parts();
    // The header arrays are indexed from 0 within each kind, while Tag keeps the lane's overall
    // index: SlideHeaders[0] has tag 8 and AuxHeaders[3] has tag 27.
    EXPECT_EQ(p.AudioHeaders[7]->Tag, 7);
    EXPECT_EQ(p.AudioHeaders[7]->Title(), show::LLStr(266) + " H");
    EXPECT_EQ(p.SlideHeaders[0]->Tag, 8);
    EXPECT_EQ(p.SlideHeaders[0]->Title(), show::LLStr(267) + " 1");
    EXPECT_EQ(p.AuxHeaders[3]->Tag, 27);
    EXPECT_EQ(p.AuxHeaders[3]->Title(), show::LLStr(306) + " 4");
}

TEST_F(ArrangerModel, TheLocatorReachesEveryStripLaneAndWindow) {
    model->SetLocator(43210);
    const TArrangerParts& p = parts.Parts();
    EXPECT_EQ(p.HorScrollPanel->Locator(), 43210);
    // The static_cast gives the braced list a single element type, TBasePanelModel*, so one loop
    // can walk strips of different types.
    for (const TBasePanelModel* strip :
         {static_cast<TBasePanelModel*>(p.TimePanel), p.LocatorPanel1, p.LocatorPanel2,
          p.ArrangerDummy})
        EXPECT_EQ(strip->Locator(), 43210);
    for (int32_t i = 0; i < LaneCount; ++i)
        EXPECT_EQ(model->Lane(i).Locator(), 43210) << i;
    // A plain SetLocator already updates the main window's time display and comment lookup and
    // sets the controller's clock.
    EXPECT_EQ(main.timesShown.back(), 43210);
    EXPECT_EQ(main.commentsAt.back(), 43210);
    EXPECT_EQ(controller.clock, 43210);
    // The send count is read here because construction may already have sent. Only the difference
    // is checked.
    const int32_t sends = controller.sends;
    model->SetLocator(100);
    EXPECT_EQ(controller.sends, sends) << "only LocateTo sends";
    // LocateTo also sends once to the controller and moves the main window's stand position.
    // locatorMoves counts those moves.
    model->LocateTo(200);
    EXPECT_EQ(controller.sends, sends + 1);
    EXPECT_EQ(main.standPosition, 200);
    EXPECT_EQ(main.locatorMoves, 1);
}

// A drag on one lane goes through the model, which sets the position on all 28 lanes and not only
// on the lane that sent it.
TEST_F(ArrangerModel, ALocatorDragOnOneLaneMovesAllAndEndsWithTheStateSent) {
    TLanePanelModel& lane = model->Lane(12);
    lane.OnLocatorChanged(lane, 3000);
    for (int32_t i = 0; i < LaneCount; ++i)
        EXPECT_EQ(model->Lane(i).Locator(), 3000);
    const int32_t sends = controller.sends;
    // The count is taken after the drag, so this checks that ending the drag sends exactly once.
    // It also marks the project modified.
    lane.OnTrackEnd(lane);
    EXPECT_EQ(controller.sends, sends + 1);
    EXPECT_EQ(main.standPosition, 3000);
    EXPECT_GT(main.modifiedCount, 0);
    // The help locator follows the mouse on every strip and lane.
    lane.OnHelpLocatorChanged(lane, 4500);
    // The help locator is separate from the locator: it is 4500 here while the locator stays at
    // 3000.
    EXPECT_EQ(parts.Parts().TimePanel->HelpLocator(), 4500);
    EXPECT_EQ(model->Lane(0).HelpLocator(), 4500);
    EXPECT_EQ(parts.Parts().ArrangerDummy->HelpLocator(), 4500);
}

// A new arranger showed the ruler's 2 minutes over the lanes' 15 s until the
// first zoom: the scroll bar's slider, every strip and every lane show one
// range from the start.
TEST_F(ArrangerModel, EveryStripAndLaneShowsTheSlidersRangeFromTheStart) {
    const TArrangerParts& p = parts.Parts();
    // The slider's bounds are read rather than written as numbers, so the test holds whatever
    // default range the model starts with.
    const int32_t from = p.HorScrollPanel->SliderMin(), to = p.HorScrollPanel->SliderMax();
    for (const TBasePanelModel* strip :
         {static_cast<TBasePanelModel*>(p.TimePanel), p.LocatorPanel1, p.LocatorPanel2,
          p.ArrangerDummy}) {
        EXPECT_EQ(strip->DispMin(), from);
        EXPECT_EQ(strip->DispMax(), to);
    }
    for (int32_t i = 0; i < LaneCount; ++i) {
        EXPECT_EQ(model->Lane(i).DispMin(), from) << i;
        EXPECT_EQ(model->Lane(i).DispMax(), to) << i;
    }
}

TEST_F(ArrangerModel, TheScrollBarsRangeMovesEveryStripAndLane) {
    const TArrangerParts& p = parts.Parts();
    // Setting the slider's range pushes the same range to the ruler, both locator strips, the
    // dummy and all lanes.
    p.HorScrollPanel->SetSliderRange(20000, 80000);
    for (const TBasePanelModel* strip :
         {static_cast<TBasePanelModel*>(p.TimePanel), p.LocatorPanel1, p.LocatorPanel2,
          p.ArrangerDummy}) {
        EXPECT_EQ(strip->DispMin(), 20000);
        EXPECT_EQ(strip->DispMax(), 80000);
    }
    for (int32_t i = 0; i < LaneCount; ++i) {
        EXPECT_EQ(model->Lane(i).DispMin(), 20000);
        EXPECT_EQ(model->Lane(i).DispMax(), 80000);
    }
    // While the slider is dragged only the ruler and the marker strip follow.
    p.HorScrollPanel->OnTrack(*p.HorScrollPanel, 30000, 90000);
    EXPECT_TRUE(model->HorTracking());
    EXPECT_EQ(p.TimePanel->DispMin(), 30000);
    EXPECT_EQ(p.LocatorPanel1->DispMin(), 30000);
    // While tracking, the lanes keep the old 20000. OnTrackEnd applies the final range to them and
    // clears HorTracking.
    EXPECT_EQ(model->Lane(5).DispMin(), 20000);
    p.HorScrollPanel->OnTrackEnd(*p.HorScrollPanel, 30000, 90000);
    EXPECT_FALSE(model->HorTracking());
    EXPECT_EQ(model->Lane(5).DispMin(), 30000);
}

TEST_F(ArrangerModel, AZoomOnTheRulerIsWidenedAndShownOnEveryLane) {
    TTimePanelModel& ruler = *parts.Parts().TimePanel;
    // While zooming, the main window shows the time under the mouse, 5200.
    ruler.OnZooming(ruler, 5000, 5200);
    EXPECT_EQ(main.timesShown.back(), 5200);
    ruler.OnZoomEnd(ruler, 5200, 5000); // leftward, 1000 pixels: at least 2000 ms
    // The drag covered only 200 ms. The range is widened to the 2000 ms minimum while keeping its
    // right end at 5200, so it starts at 5200 − 2000 = 3200.
    EXPECT_EQ(model->Lane(20).DispMin(), 3200);
    EXPECT_EQ(model->Lane(20).DispMax(), 5200);
}

TEST_F(ArrangerModel, ADragNearTheEdgeScrollsTheViewAndMovesThePointer) {
    RecordingView view;
    model->SetView(&view);
    const TArrangerParts& p = parts.Parts();
    p.HorScrollPanel->SetSliderRange(10000, 20000);
    TLanePanelModel& lane = model->Lane(15);
    // The range 10000..20000 spans 1000 columns, which is 10 ms per column.
    lane.OnCheckRange(lane, 19990); // column 999 of 1000
    // Near the edge the view is paged so that 19990 lands in its middle: 19990 − 10000/2 = 14990.
    // The width of 10000 is kept.
    EXPECT_EQ(p.HorScrollPanel->SliderMin(), 14990);
    EXPECT_EQ(p.HorScrollPanel->SliderMax(), 24990);
    EXPECT_EQ(lane.DispMin(), 14990);
    ASSERT_EQ(view.pointerColumns.size(), 1u);
    // The pointer moves to the column where 19990 now falls, through the view's MovePointer.
    EXPECT_EQ(view.pointerColumns[0], lane.TimeToX(19990));
    // Following the playback moves no pointer; NoScroll stops the paging.
    EXPECT_TRUE(model->ScrollToShow(lane, 23500, true));
    EXPECT_EQ(view.pointerColumns.size(), 1u);
    // NoScroll lives in the global show::Settings. With it set, ScrollToShow returns false even 10
    // ms before the slider's end.
    show::Settings.NoScroll = true;
    EXPECT_FALSE(model->ScrollToShow(lane, p.HorScrollPanel->SliderMax() - 10, true));
    // The view is detached before the local RecordingView goes out of scope.
    model->SetView(nullptr);
}

TEST_F(ArrangerModel, LaneButtonsHideLanesButTheLastTwoStay) {
    TButtonPanelModel& buttons = *parts.Parts().ButtonPanel;
    // Tags 0 to 25 hide 26 lanes, leaving lanes 26 and 27.
    for (int32_t tag = 0; tag < 26; ++tag)
        buttons.ButtonClicked(tag, false);
    EXPECT_EQ(model->VisibleLaneCount(), 2);
    // A click that would leave fewer than two visible lanes is refused, and the button stays down.
    buttons.ButtonClicked(26, false); // the last but one: refused
    EXPECT_TRUE(buttons.ButtonByTag(26)->Down);
    EXPECT_EQ(model->VisibleLaneCount(), 2);
    const TLaneLayout& layout = model->Layout();
    EXPECT_FALSE(layout.Shown[0]);
    EXPECT_TRUE(layout.Shown[26]);
    EXPECT_EQ(layout.Top[26], 0);
    // The visible lanes stack from 0 at 50 pixels each.
    EXPECT_EQ(layout.Top[27], 50);
    // The dummy fills the rest of the 500 pixels below the lanes: top 100, height 400. Both lanes
    // fit, so no vertical scroll bar is needed.
    EXPECT_EQ(layout.DummyTop, 100);
    EXPECT_EQ(layout.DummyHeight, 400);
    EXPECT_FALSE(layout.VertScrollVisible);
}

TEST_F(ArrangerModel, TheVerticalScrollBarShiftsTheLanesByWholeLanes) {
    const TArrangerParts& p = parts.Parts();
    EXPECT_TRUE(model->Layout().VertScrollVisible); // 28 lanes in 10 lanes' height
    EXPECT_EQ(p.VertScrollPanel->RangeMax(), 28);
    // The slider spans the 10 lanes that fit out of a range of 28.
    EXPECT_EQ(p.VertScrollPanel->SliderMax() - p.VertScrollPanel->SliderMin(), 10);
    p.VertScrollPanel->SetSliderRange(4, 14);
    // A first lane of 4 shifts the lanes by 4 × 50 = 200 pixels, so lane 4 sits at 0 and lane 0 at
    // −200.
    EXPECT_EQ(model->VertShiftPixels(), 200);
    EXPECT_EQ(model->Layout().Top[4], 0);
    EXPECT_EQ(model->Layout().Top[0], -200);
    // Hiding lanes keeps the first lane unless the view would pass the end.
    TButtonPanelModel& buttons = *p.ButtonPanel;
    for (int32_t tag = 10; tag < 24; ++tag)
        buttons.ButtonClicked(tag, false);
    EXPECT_EQ(model->VisibleLaneCount(), 14);
    // With 14 lanes left, a first lane of 4 still fits, since 4 + 10 ≤ 14.
    EXPECT_EQ(p.VertScrollPanel->SliderMin(), 4);
    buttons.ButtonClicked(5, false);
    EXPECT_EQ(p.VertScrollPanel->SliderMin(), 3); // 13 lanes, 10 fit
    // With 13 lanes and 10 fitting, the first lane can be at most 3, so it is pulled back from 4.
    // The shift becomes 3 × 50 = 150.
    EXPECT_EQ(model->VertShiftPixels(), 150);
    // The order of the buttons is the order of the lanes.
    buttons.DropButton(27, 0);
    // Dropping button 27 at position 0 makes lane 27 first in order. It is therefore at −150 and
    // lane 0 follows at −100.
    EXPECT_EQ(model->Layout().Top[27], -150);
    EXPECT_EQ(model->Layout().Top[0], -100);
}

TEST_F(ArrangerModel, SettingsComeBackAsTheyWereSaved) {
    const std::filesystem::path file = wavetest::scratchDir("arranger") / "round.cfg";
    // The file is removed first so that no keys from an earlier run mix in.
    std::filesystem::remove(file);
    const TArrangerParts& p = parts.Parts();
    p.HorScrollPanel->SetSliderRange(12000, 34000);
    model->SetLocator(15000);
    p.VertScrollPanel->SetSliderRange(6, 16);
    {
        platform::IniFile ini(file);
        // The block ends the writer's lifetime before the second model reads the file back.
        model->SaveSettings(ini);
    }
    // The second model has its own parts, windows, controller and store, so nothing is shared with
    // the first.
    TWindowlessParts otherParts;
    arrangertest::RecordingMainWindow otherMain;
    arrangertest::RecordingController otherController;
    show::TShowSnapshotStore otherStore;
    TArrangerModel other(otherParts.Parts(), otherMain, otherController, otherStore);
    // The resize comes before loading so that the saved first lane becomes pixels: 6 × 50 = 300.
    other.ArrangerPanelResize(1000, 500);
    other.LoadSettings(platform::IniFile(file));
    EXPECT_EQ(otherParts.Parts().HorScrollPanel->SliderMin(), 12000);
    EXPECT_EQ(otherParts.Parts().HorScrollPanel->SliderMax(), 34000);
    EXPECT_EQ(other.Lane(3).DispMin(), 12000);
    EXPECT_EQ(other.Locator(), 15000);
    EXPECT_EQ(otherController.clock, 15000);
    EXPECT_EQ(otherParts.Parts().VertScrollPanel->SliderMin(), 6);
    EXPECT_EQ(other.VertShiftPixels(), 300);
}

TEST_F(ArrangerModel, ADamagedSettingsFileLoadsIntoAUsableView) {
    struct Case {
        const char* what;
        const char* min;
        const char* max;
        const char* locator;
        const char* vertShift;
        int32_t wantMin, wantMax, wantLocator, wantFirst;
    };
    // Each case shows the rule applied. Equal bounds widen to 2000 ms: 5000..7000. Reversed bounds
    // swap. Negative values clamp to 0, and the range then widens to 0..2000. Huge values clamp to
    // the 900000 end, so the range is 898000..900000, the locator is 900000 and the first lane is
    // 28 − 10 = 18. Text that does not parse falls back to the defaults, the same as missing keys.
    const Case cases[] = {
        {"missing keys", nullptr, nullptr, nullptr, nullptr, 0, 60000, 0, 0},
        {"equal", "5000", "5000", "5000", "0", 5000, 7000, 5000, 0},
        {"reversed", "80000", "20000", "30000", "2", 20000, 80000, 30000, 2},
        {"negative", "-500", "-100", "-7", "-3", 0, 2000, 0, 0},
        {"huge", "2000000000", "2147483647", "99999999", "999", 898000, 900000, 900000, 18},
        {"not numbers", "x", "1e9", "--", "ten", 0, 60000, 0, 0},
    };
    for (const Case& c : cases) {
        // One file is reused and truncated, and every case loads into the same model, so each
        // expectation must hold whatever the previous case left.
        const std::filesystem::path file = wavetest::scratchDir("arranger") / "damaged.cfg";
        {
            std::ofstream out(file, std::ios::trunc);
            out << "[Arranger]\r\n";
            // For "missing keys" only the section header is written.
            if (c.min)
                out << "SliderMin=" << c.min << "\r\nSliderMax=" << c.max << "\r\nLocator="
                    << c.locator << "\r\nVertShift=" << c.vertShift << "\r\n";
        }
        model->LoadSettings(platform::IniFile(file));
        const TArrangerParts& p = parts.Parts();
        EXPECT_EQ(p.HorScrollPanel->SliderMin(), c.wantMin) << c.what;
        EXPECT_EQ(p.HorScrollPanel->SliderMax(), c.wantMax) << c.what;
        EXPECT_EQ(model->Lane(9).DispMin(), c.wantMin) << c.what;
        EXPECT_EQ(model->Lane(9).DispMax(), c.wantMax) << c.what;
        EXPECT_EQ(model->Locator(), c.wantLocator) << c.what;
        EXPECT_EQ(p.VertScrollPanel->SliderMin(), c.wantFirst) << c.what;
    }
}

TEST_F(ArrangerModel, TheJumpButtonSelectsFromTheCuePlayingAtTheLocator) {
    for (int32_t i = 0; i < 5; ++i)
        ASSERT_TRUE(addCue(2, 1000 + 2000 * i, 2500 + 2000 * i, slide(2, i + 1)));
    TLaneStatusModel& header = *parts.Parts().SlideHeaders[2];
    struct Case {
        int32_t locator;
        int32_t firstSelected;
    };
    // Cues at 1000, 3000, 5000, 7000, 9000, each 1500 long.
    const Case cases[] = {{4000, 1}, {4600, 2}, {3000, 1}, {0, 0}, {20000, 5}};
    for (const Case& c : cases) {
        model->SlideLane(2).SetLocator(c.locator);
        // Header button 1 selects from the cue at the locator to the lane's end. Button 2 selects
        // every cue on the lane, and the model's SelectedCount totals the selections over all
        // lanes.
        header.ButtonClicked(1);
        for (int32_t i = 0; i < 5; ++i)
            EXPECT_EQ(model->SlideLane(2).GetSelected(i), i >= c.firstSelected)
                << "locator " << c.locator << " cue " << i;
    }
    header.ButtonClicked(2);
    EXPECT_EQ(model->SlideLane(2).GetSelectedCount(), 5);
    EXPECT_EQ(model->SelectedCount(), 5);
}

TEST_F(ArrangerModel, TheSelectionRangeIsIn44100HzFramesWhateverTheRate) {
    // The rate is set to 48000 on purpose: frames are still counted at 44.1 per ms, that is ms ×
    // 441 / 10.
    show::Settings.SampleFreq = 48000;
    int32_t selStart = 0, selEnd = 0, showStart = 0, showEnd = 0;
    model->GetSelectionRange(selStart, selEnd, showStart, showEnd);
    EXPECT_EQ(selStart, 900000 * 441 / 10); // the scroll range's end
    // −1 ms × 441 / 10 = −44.1, and integer division truncates it toward zero to −44.
    EXPECT_EQ(selEnd, -44);                 // -1 ms, truncated
    EXPECT_EQ(showStart, 0);
    EXPECT_EQ(showEnd, -44);

    ASSERT_TRUE(addCue(0, 1000, 3000, slide(0, 1)));
    addAux(1, 5000);
    ASSERT_TRUE(addCue(7, 2000, 4000, slide(7, 1)));
    model->SlideLane(7).SetSelected(0, true);
    model->GetSelectionRange(selStart, selEnd, showStart, showEnd);
    // Only the selected cue on lane 7 counts: 2000 ms gives 88200 frames and 4000 ms gives 176400.
    EXPECT_EQ(selStart, 88200);
    EXPECT_EQ(selEnd, 176400);
    EXPECT_EQ(showStart, 0);
    // The show range ends where the aux cue ends, the latest of the three elements.
    EXPECT_EQ(showEnd, int32_t(int64_t(model->AuxLane(1).CueEnd(0)) * 441 / 10));
}

TEST_F(ArrangerModel, AConnectedDissolveShowsBothSlides) {
    show::TDiaRef first = pictureSlide(5, 1);
    show::TDiaRef second = pictureSlide(5, 2);
    ASSERT_TRUE(addCue(5, 1000, 5000, first)); // fades 1000..1100 and 4900..5000
    show::TCue next = lanetest::cueAt(6000, 7000, 8000, 9000, true);
    next.Dia = second;
    ASSERT_TRUE(model->SlideLane(5).AddCue(next)); // joined: 4900..7000 dissolves
    ASSERT_TRUE(model->SlideLane(5).IsConnected(1));
    // At 5500 the second cue is fading in while the first fades out, so both are collected, the
    // outgoing one first. Each is strictly between dark (0) and full (1000).
    model->CollectVisibleSlides(5500, true);
    ASSERT_EQ(model->VisibleSlideTable.Count, 2);
    EXPECT_EQ(model->VisibleSlideTable.IDs[0], first->ID);
    EXPECT_EQ(model->VisibleSlideTable.IDs[1], second->ID);
    EXPECT_EQ(model->VisibleSlideTable.FileNames[1], second->SourceFile);
    const int32_t outgoing = model->VisibleSlideTable.Brightness[0];
    const int32_t incoming = model->VisibleSlideTable.Brightness[1];
    EXPECT_GT(outgoing, 0);
    EXPECT_LT(outgoing, 1000);
    EXPECT_GT(incoming, 0);
    EXPECT_LT(incoming, 1000);
    model->CollectVisibleSlides(7500, true);
    ASSERT_EQ(model->VisibleSlideTable.Count, 1);
    EXPECT_EQ(model->VisibleSlideTable.IDs[0], second->ID);
    // Small pictures need the slide's cache picture, which these slides lack.
    model->CollectVisibleSlides(5500, false);
    EXPECT_EQ(model->VisibleSlideTable.Count, 0);
    // CollectSingleSlide ignores the cache picture and gives one slide at full brightness. A null
    // pointer empties the table.
    model->CollectSingleSlide(first.get());
    ASSERT_EQ(model->VisibleSlideTable.Count, 1);
    EXPECT_EQ(model->VisibleSlideTable.Brightness[0], 1000);
    model->CollectSingleSlide(nullptr);
    EXPECT_EQ(model->VisibleSlideTable.Count, 0);
}

TEST_F(ArrangerModel, KeysGoToTheMainWindowButAltF4) {
    uint16_t key = 115;
    // With Alt held, the model asks the main window to come to the front and passes on no play
    // key.
    EXPECT_TRUE(model->FormKeyDown(key, ssAlt));
    EXPECT_EQ(main.frontRequests, 1);
    EXPECT_TRUE(main.playKeys.empty());
    key = 115;
    EXPECT_FALSE(model->FormKeyDown(key, 0)); // F4 alone passes on
    key = 32;
    EXPECT_TRUE(model->FormKeyDown(key, 0));
    // Keys without modifiers reach the main window's play keys in order, whether FormKeyDown
    // returns true or false.
    EXPECT_EQ(main.playKeys, (std::vector<uint16_t>{115, 32}));
    // A triple click plays only while the start button is enabled.
    TLanePanelModel& lane = model->Lane(0);
    lane.OnTriplePlay(lane);
    main.startEnabled = false;
    // startEnabled is checked at each call, so this second triple click starts nothing.
    lane.OnTriplePlay(lane);
    EXPECT_EQ(main.starts, 1);
}

TEST_F(ArrangerModel, TheStatusBarCountsElementsAndShowsProgress) {
    RecordingView view;
    model->SetView(&view);
    // Counts are zero-padded to four digits.
    EXPECT_EQ(model->StatusText(spCues), "Events :  0000");
    ASSERT_TRUE(addCue(3, 1000, 2000, slide(3, 1)));
    ASSERT_TRUE(addCue(9, 1000, 2000, slide(9, 1)));
    addAux(0, 100);
    // Slide cues on different lanes add up to 2. The aux cue is counted in its own panel.
    EXPECT_EQ(model->StatusText(spCues), "Events :  0002");
    EXPECT_EQ(model->StatusText(spAuxCues), "Aux :  0001");
    EXPECT_EQ(model->StatusText(spSamples), "Samples :  0000");
    model->ShowProgress(42, 129);
    // The percentage is followed by the LLStr text of the id that was passed.
    EXPECT_EQ(model->StatusText(spHover), "42% " + show::LLStr(129));
    // A click on the hover panel asks the main window to clear the overload and empties the
    // panel's text.
    model->StatusPanelClick(spHover);
    EXPECT_EQ(main.overloadClears, 1);
    EXPECT_EQ(model->StatusText(spHover), "");
    EXPECT_NE(std::find(view.statusPanels.begin(), view.statusPanels.end(), spAuxCues),
              view.statusPanels.end());
    model->SetView(nullptr);
}

TEST_F(ArrangerModel, GroupsAndSelectionsSpanTheLanes) {
    ASSERT_TRUE(addCue(0, 1000, 2000, slide(0, 1)));
    ASSERT_TRUE(addCue(1, 1000, 2000, slide(1, 1)));
    addAux(2, 100);
    model->SlideLane(0).SetGroup(0, 1);
    model->AuxLane(2).SetGroup(0, 2);
    // Groups 1 and 2 are taken across slide and aux lanes, so the next free one is 3.
    EXPECT_EQ(model->NextFreeGroup(), 3);
    model->SlideLane(1).SetGroup(0, 1);
    // Clicking a grouped element selects its group on every lane.
    model->SlideLane(0).SelectElement(0, true);
    // Lane 0's cue is in group 1 together with lane 1's cue, so both become selected.
    EXPECT_TRUE(model->SlideLane(1).GetSelected(0));
    EXPECT_EQ(model->SelectedCount(), 2);
    // Selecting on one lane alone clears the others.
    TLanePanelModel& aux = model->Lane(FirstAuxLane + 2);
    aux.OnGlobalSelect(aux, false, 0);
    EXPECT_EQ(model->SelectedCount(), 0);
}

TEST_F(ArrangerModel, TheMixerGetsTheAudioLanesThatHoldSamples) {
    EXPECT_TRUE(model->LanesForMixer().empty());
    show::TSample sample;
    lanetest::placeSample(sample, 1000, 500);
    ASSERT_TRUE(model->AudioLane(5).AddSample(sample));
    ASSERT_TRUE(model->AudioLane(2).AddSample(sample));
    // The result follows lane order, not the order of adding: lane 2 comes before lane 5.
    EXPECT_EQ(model->LanesForMixer(),
              (std::vector<TAudioPanelModel*>{&model->AudioLane(2), &model->AudioLane(5)}));
    EXPECT_EQ(model->StatusText(spSamples), "Samples :  0002");
}

TEST_F(ArrangerModel, MarkerChangesRepaintTheMarksButNotWhileLoading) {
    RecordingView view;
    model->SetView(&view);
    engine::TMMMarker marker;
    marker.Offset = 5000;
    // Adding a marker repaints the marks and marks the project modified, one of each.
    model->ShowMarkers.AddMarker(marker);
    EXPECT_EQ(view.markRepaints, 1);
    EXPECT_EQ(main.modifiedCount, 1);
    model->Loading = true;
    marker.Offset = 6000;
    model->ShowMarkers.AddMarker(marker);
    // With Loading set, both the repaint and the modified mark are skipped.
    EXPECT_EQ(view.markRepaints, 1);
    EXPECT_EQ(main.modifiedCount, 1);
    model->SetView(nullptr);
}

} // namespace
