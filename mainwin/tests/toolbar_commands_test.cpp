// The main window's arranger tool buttons without windows: zoom keeps the
// locator's place on the screen and is held to 2 ms per pixel and the
// scroll range, the zero button keeps the span, "|-->" selects from the
// locator on every lane, the magnet and grid switches, the edit mode and
// the marker items; the comment's placing and the help pages.
#include "mainwin/help_pages.h"
#include "mainwin/toolbar_commands.h"

#include "mainwin/tests/fresh_start.h"

#include "arranger/arranger_parts.h"
#include "arranger/aux_panel_model.h"
#include "arranger/scroll_panel_model.h"
#include "arranger/time_panel_model.h"
#include "show/dia.h"

#include "platform/testing/test_home.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace mainwin;

// Stands in for the main window and records each state handed to SetEditModeButton, in call order,
// so a test can check that the button followed every switch.
struct MainWindow : arranger::TMainWindowStub {
    std::vector<bool> EditModeButton;
    void SetEditModeButton(bool Down) override { EditModeButton.push_back(Down); }
};

// Host with no dialogs: Ask answers Cancel at once through Done, Inform does nothing, and the
// marker editor and marker list calls are written to Calls as "marker <index> <time>" and "find".
struct EditHost : arranger::TArrangerEditHost {
    std::vector<std::string> Calls;
    void Ask(const std::string&, arranger::TButtons,
             std::function<void(arranger::TAnswer)> Done) override {
        Done(arranger::TAnswer::Cancel);
    }
    void Inform(const std::string&, bool) override {}
    void ShowMarkerEditor(int32_t Index, int32_t Time) override {
        Calls.push_back("marker " + std::to_string(Index) + " " + std::to_string(Time));
    }
    void FindMarker() override { Calls.push_back("find"); }
};

// Builds the arranger, its editing and the toolbar commands over windowless parts; Applied and
// Modified count how often the commands call the ApplyOptions and ProjectModified actions.
class ToolbarCommands : public ::testing::Test {
protected:
    void SetUp() override {
        mainwin::testing::freshStart();
        Arranger =
            std::make_unique<arranger::TArrangerModel>(Parts.Parts(), Main, Controller, Store);
        // 1000 pixels wide: at the limit of 2 ms per pixel this makes 2000 ms the narrowest span
        // the zoom can reach.
        Arranger->ArrangerPanelResize(1000, 10 * arranger::LaneHeight);
        Editing = std::make_unique<arranger::TArrangerEditing>(*Arranger, Main, Host, Dias,
                                                               show::Settings);
        TToolbarActions Actions;
        Actions.ApplyOptions = [this] { ++Applied; };
        Actions.ProjectModified = [this] { ++Modified; };
        // The actions capture this, so they reach the fixture's own counters for as long as
        // Commands lives.
        Commands = std::make_unique<TToolbarCommands>(*Arranger, *Editing, show::Settings, Actions);
    }
    void TearDown() override {
        // Torn down in the reverse of the making: Commands is made over the arranger and the
        // editing, and the editing over the arranger, so each goes before what it was made over.
        Commands.reset();
        Editing.reset();
        Arranger.reset();
        // show::Settings is global and tests here change it, so it goes back to its defaults for
        // the next test.
        show::Settings = show::TSettings{};
    }

    arranger::TScrollPanelModel& scroll() { return *Parts.Parts().HorScrollPanel; }
    arranger::TTimePanelModel& ruler() { return *Parts.Parts().TimePanel; }
    // Sets the visible span and the locator, then zeroes Modified so a test counts only what its
    // own command marks.
    void view(int32_t From, int32_t To, int32_t Locator) {
        scroll().SetSliderRange(From, To);
        Arranger->SetLocator(Locator);
        Modified = 0;
    }

    arranger::TWindowlessParts Parts;
    MainWindow Main;
    arranger::TNoController Controller;
    show::TShowSnapshotStore Store;
    show::TDias Dias;
    EditHost Host;
    std::unique_ptr<arranger::TArrangerModel> Arranger;
    std::unique_ptr<arranger::TArrangerEditing> Editing;
    std::unique_ptr<TToolbarCommands> Commands;
    int32_t Applied = 0;
    int32_t Modified = 0;
};

TEST(ZoomAroundLocator, ScalesBothSidesOfTheLocatorAsTheButtonsDo) {
    // Each distance from the locator to an edge is scaled by 2/3 to zoom in and 3/2 to zoom out,
    // truncated. With the locator at 10000 in 9000..12001, zooming in turns 1000 into 666 and 2001
    // into 1334, giving 9334..11334. A locator left of the view has a negative distance to the
    // start, scaled the same way: -15000 becomes -10000, so From is 15000.
    struct Case {
        int32_t L, From, To;
        TZoom Zoom;
        int32_t WantFrom, WantTo;
    } Cases[] = {
        {30000, 0, 60000, TZoom::In, 10000, 50000},
        {30000, 0, 60000, TZoom::Out, -15000, 75000},
        {10000, 9000, 12001, TZoom::In, 9334, 11334}, // truncated, not rounded
        {10000, 9000, 12001, TZoom::Out, 8500, 13001},
        {5000, 20000, 80000, TZoom::In, 15000, 55000}, // locator left of the view
        {0, 0, 0, TZoom::Out, 0, 0},
    };
    for (const Case& C : Cases) {
        int32_t From = C.From, To = C.To;
        // From and To are changed in place.
        ZoomAroundLocator(C.L, C.Zoom, From, To);
        EXPECT_EQ(From, C.WantFrom) << C.L << " " << C.From << ".." << C.To;
        EXPECT_EQ(To, C.WantTo) << C.L << " " << C.From << ".." << C.To;
    }
}

TEST_F(ToolbarCommands, ZoomKeepsTheLocatorsPlaceOnTheScreen) {
    view(20000, 80000, 47000);
    const int32_t X = ruler().TimeToX(47000);
    // 27000 left of the locator becomes 18000 and 33000 right of it becomes 22000, so the range is
    // 29000..69000.
    Commands->ZoomInBtnClick();
    EXPECT_EQ(scroll().SliderMin(), 47000 - 18000);
    EXPECT_EQ(scroll().SliderMax(), 47000 + 22000);
    // Every ruler and lane shows the new range.
    EXPECT_EQ(ruler().DispMin(), scroll().SliderMin());
    EXPECT_EQ(Arranger->Lane(27).DispMax(), scroll().SliderMax());
    EXPECT_NEAR(ruler().TimeToX(47000), X, 1);
    EXPECT_GE(Modified, 1);
    Commands->ZoomOutBtnClick();
    // Two steps out: 40000 ms grows to 60000, then to 90000.
    Commands->ZoomOutBtnClick();
    EXPECT_NEAR(ruler().TimeToX(47000), X, 1);
    EXPECT_EQ(scroll().SliderMax() - scroll().SliderMin(), 90000);
}

TEST_F(ToolbarCommands, ZoomIsHeldToTwoMsPerPixelAndToTheScrollRange) {
    // 1000 pixels: never narrower than 2000 ms.
    view(10000, 12000, 11000);
    // Zooming in alone would give 10334..11666, only 1332 ms; the span is widened to 2000 ms and
    // keeps its start.
    Commands->ZoomInBtnClick();
    EXPECT_EQ(scroll().SliderMin(), 10334);
    EXPECT_EQ(scroll().SliderMax(), 10334 + 2000);

    // At the end of the range the span keeps its width by moving its start.
    const int32_t End = scroll().RangeMax();
    view(End - 60000, End, End - 10000);
    // 50000 left of the locator becomes 75000 and 10000 right of it becomes 15000; the 90000 ms
    // span would end past End, so it is moved back to end at End.
    Commands->ZoomOutBtnClick();
    EXPECT_EQ(scroll().SliderMax(), End);
    EXPECT_EQ(scroll().SliderMax() - scroll().SliderMin(), 90000);

    // Before the start the scroll bar holds the slider to its range.
    view(0, 60000, 1000);
    // Zooming out gives -500..89500; only the start is held to 0, so here the span shrinks to
    // 89500 ms.
    Commands->ZoomOutBtnClick();
    EXPECT_EQ(scroll().SliderMin(), 0);
    EXPECT_EQ(scroll().SliderMax(), 1000 + 88500);
}

TEST_F(ToolbarCommands, ZeroButtonKeepsTheSpanAndLocatesToTheStart) {
    view(300000, 360000, 330000);
    // Set to -1 first, so the check below shows that ZeroButtonClick set the stand position
    // itself.
    Main.StandPosition = -1;
    // The 60000 ms span 300000..360000 moves to begin at 0.
    Commands->ZeroButtonClick();
    EXPECT_EQ(scroll().SliderMin(), 0);
    EXPECT_EQ(scroll().SliderMax(), 60000);
    EXPECT_EQ(Arranger->Locator(), 0);
    EXPECT_EQ(ruler().DispMin(), 0);
    EXPECT_EQ(Main.StandPosition, 0); // the controllers get the state at 0
}

TEST_F(ToolbarCommands, SelectToEndAddsEveryElementFromTheLocatorOnEveryLane) {
    // Cues on aux lanes 0 and 3 at 1000, 5000 and 9000, those of lane 3 shifted by 3 ms; with the
    // locator at 4000 the last two of each lane lie after it.
    for (int32_t N : {0, 3}) {
        for (int32_t T : {1000, 5000, 9000}) {
            show::TAuxCue Cue;
            Cue.Time = T + N;
            Arranger->AuxLane(N).AddCue(Cue);
        }
    }
    // The first cue of lane 0 is selected beforehand, so the result shows whether the command adds
    // to the selection.
    Arranger->AuxLane(0).SetSelected(0, true);
    Arranger->SetLocator(4000);
    Commands->BtnSelectToEndClick();
    const auto Selected = [this](int32_t N) {
        std::vector<bool> S;
        for (int32_t I = 0; I < Arranger->AuxLane(N).GetCount(); ++I)
            S.push_back(Arranger->AuxLane(N).GetSelected(I));
        return S;
    };
    // Added to what was selected, not instead of it.
    EXPECT_EQ(Selected(0), (std::vector<bool>{true, true, true}));
    EXPECT_EQ(Selected(3), (std::vector<bool>{false, true, true}));
}

TEST_F(ToolbarCommands, MagnetAndGridSetTheSnapSwitchesAndApplyThem) {
    struct Case {
        bool Magnet, Grid;
    } Cases[] = {{true, false}, {false, true}, {true, true}, {false, false}};
    for (const Case& C : Cases) {
        // Counters restart for each case, so every click must apply the options and mark the
        // project exactly once. The magnet sets marker and event snapping, the grid sets grid
        // snapping and grid drawing.
        Applied = Modified = 0;
        Commands->BtnMagnetClick(C.Magnet, C.Grid);
        EXPECT_EQ(show::Settings.SnapToMarker, C.Magnet);
        EXPECT_EQ(show::Settings.SnapToEvent, C.Magnet);
        EXPECT_EQ(show::Settings.SnapToGrid, C.Grid);
        EXPECT_EQ(show::Settings.DrawGrid, C.Grid);
        EXPECT_EQ(Applied, 1);
        EXPECT_EQ(Modified, 1);
    }
}

TEST_F(ToolbarCommands, EditModeSwitchesAllAudioLanesAndTheButtonFollows) {
    Commands->btnEditModeClick();
    EXPECT_TRUE(Commands->EditMode());
    for (int32_t N = 0; N < arranger::AudioLaneCount; ++N)
        EXPECT_TRUE(Arranger->AudioLane(N).EditMode()) << N;
    // Whatever lane a popup opened on last.
    Editing->Edit().EditLane = 20;
    // With EditLane set to 20 just before, switching off must still reach lane 7, not only the
    // lane a popup last used.
    Commands->btnEditModeClick();
    EXPECT_FALSE(Commands->EditMode());
    EXPECT_FALSE(Arranger->AudioLane(7).EditMode());
    EXPECT_EQ(Main.EditModeButton, (std::vector<bool>{true, false}));
}

TEST_F(ToolbarCommands, MarkerItemsOpenTheEditorAtTheLocatorAndTheList) {
    Arranger->SetLocator(12340);
    // Other values are set first, so the test shows that MarkerAddItemClick resets the index to -1
    // and passes the locator, 12340, as the editor's time.
    Editing->Edit().EditIndex = 3;
    Editing->Edit().MarkerPopupTime = 99;
    Commands->MarkerAddItemClick();
    EXPECT_EQ(Editing->Edit().EditIndex, -1);
    // Zeroed after the add item, so the check counts only the find item.
    Modified = 0;
    Commands->MarkerFindItemClick();
    EXPECT_EQ(Host.Calls, (std::vector<std::string>{"marker -1 12340", "find"}));
    EXPECT_EQ(Modified, 1);
}

TEST(CommentTop, MiddleOnTheMiddleButNeverAboveTheTop) {
    // (38 - 12) / 2 = 13 below the top at 1.
    EXPECT_EQ(CommentTop(1, 38, 12), 1 + 13);
    EXPECT_EQ(CommentTop(1, 38, 38), 1);
    EXPECT_EQ(CommentTop(1, 38, 39), 1);  // one pixel too tall: not -0.5 up
    EXPECT_EQ(CommentTop(1, 38, 100), 1); // cut at the bottom, not the top
}

TEST(HelpPages, PagesByCommandAndContextFallBackToTheContents) {
    // A fresh home, so the help folder does not exist yet.
    const std::filesystem::path Home = platform::testsupport::useFreshHome();
    const std::filesystem::path Folder = Home / "help";
    EXPECT_FALSE(InstalledHelpPage(Folder, THelpCommand::Contents));
    // The note for missing help names the folder where the pages are looked for.
    EXPECT_NE(NoHelpText(Folder).find(Folder.string()), std::string::npos);
    std::filesystem::create_directories(Folder);
    // One page by command name and one by context number.
    for (const char* Name : {"search.html", "12.html"})
        std::ofstream(Folder / Name) << "<html></html>";
    EXPECT_EQ(InstalledHelpPage(Folder, THelpCommand::Search), Folder / "search.html");
    EXPECT_EQ(InstalledHelpPage(Folder, THelpCommand::Context, 12), Folder / "12.html");
    // Neither the page nor the contents.
    EXPECT_FALSE(InstalledHelpPage(Folder, THelpCommand::HowToUse));
    // index.html is the contents page and the fallback for a command or context with no page of
    // its own.
    std::ofstream(Folder / "index.html") << "<html></html>";
    EXPECT_EQ(InstalledHelpPage(Folder, THelpCommand::HowToUse), Folder / "index.html");
    EXPECT_EQ(InstalledHelpPage(Folder, THelpCommand::Context, 13), Folder / "index.html");
    // A folder by a page's name is no page.
    std::filesystem::create_directories(Folder / "using-help.html");
    EXPECT_EQ(InstalledHelpPage(Folder, THelpCommand::HowToUse), Folder / "index.html");
    // Installed, the pages live in the program's data folder.
    EXPECT_EQ(HelpFolder().filename(), "help");
}

} // namespace
