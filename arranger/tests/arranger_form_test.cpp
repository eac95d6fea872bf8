// The arranger window on the offscreen platform: its 28 lanes and headers,
// the locator drawn on every lane, the lane buttons, the settings file, the
// popup menus' captions, whole-lane sizing, the closing it refuses and the
// keys it hands to the main window.

#include "arranger/ui/arranger_form.h"

#include "arranger/tests/arranger_fixture.h"
#include "arranger/ui/button_panel.h"
#include "arranger/ui/lane_panel.h"
#include "arranger/ui/locator_panel.h"
#include "arranger/ui/scroll_panel.h"
#include "arranger/ui/status_panels.h"
#include "arranger/ui/time_panel.h"
#include "engine/ui/pointer_service.h"
#include "platform/ini_file.h"
#include "platform/testing/wait_cap.h"

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QTest>
#include <QWindow>

namespace {

using namespace arranger;
using platform::testsupport::WaitCapMs;

QImage picture(QWidget& Widget) {
    return Widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

/// The pointer moves the arranger asks for.
struct RecordingPointer : engine::TPointerService {
    std::vector<QPoint> moves;
    void MoveTo(const QPoint& Global) override { moves.push_back(Global); }
};

class ArrangerForm : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(show::LoadLanguageLibrary(KL4STR_STUB_FILE));
        show::Settings = show::TSettings();
        form = std::make_unique<TArrangerForm>(main, controller, nullptr, store);
        form->SetScreenSize(QSize(1600, 1600));
        // Every lane fits: 28 x 50 + the ruler block and the status bar.
        form->PlaceWindow(0, 0, 1200, 28);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    void TearDown() override {
        engine::SetPointerService(nullptr);
        form->AllowClose();
        form.reset();
        show::FreeLanguageLibrary();
    }

    arrangertest::RecordingMainWindow main;
    arrangertest::RecordingController controller;
    show::TShowSnapshotStore store;
    std::unique_ptr<TArrangerForm> form;
};

TEST_F(ArrangerForm, HasItsLanesAndHeadersWithTheirNamesTagsKindsAndTitles) {
    struct Expect {
        int32_t index;
        const char* lane;
        const char* header;
        uint8_t kind;
        std::string title;
    };
    const Expect expects[] = {
        {0, "AudioTrack0", "AudioTrackStatus0", lkAudio, show::LLStr(266) + " A"},
        {7, "AudioTrack7", "AudioTrackStatus7", lkAudio, show::LLStr(266) + " H"},
        {8, "DiaTrack0", "DiaTrackStatus1", lkSlide, show::LLStr(267) + " 1"},
        {23, "DiaTrack15", "DiaTrackStatus16", lkSlide, show::LLStr(267) + " 16"},
        {24, "AuxTrack0", "AuxTrackStatus0", lkAux, show::LLStr(306) + " 1"},
        {27, "AuxTrack3", "AuxTrackStatus3", lkAux, show::LLStr(306) + " 4"},
    };
    for (const Expect& e : expects) {
        auto* lane = form->findChild<TLanePanel*>(e.lane);
        ASSERT_NE(lane, nullptr) << e.lane;
        EXPECT_EQ(lane, &form->Lane(e.index));
        EXPECT_EQ(lane->Lane().Tag, e.index);
        EXPECT_EQ(lane->Lane().PanelKind, e.kind);
        EXPECT_EQ(lane->Lane().Title(), e.title);
        EXPECT_TRUE(lane->isVisible());
        EXPECT_EQ(lane->geometry(), QRect(0, 50 * e.index, form->ArrangerPanel().width(), 50));
        auto* header = form->findChild<TStatusPanel*>(e.header);
        ASSERT_NE(header, nullptr) << e.header;
        EXPECT_EQ(header->geometry().top(), 50 * e.index);
    }
    EXPECT_FALSE(form->VertScrollPanel().isVisible());
    EXPECT_EQ(form->ArrangerPanel().width(), form->TimePanel().width());
}

// The window as a project opens in it: a time lies in one column of the
// window on the ruler, both locator strips, the filler and every lane, and
// the scroll bar's slider spans what they show, before any zoom and after
// the settings of a project whose range is the window's own.
TEST_F(ArrangerForm, ATimeHasOneColumnOnTheRulerAndEveryLane) {
    const auto expectOneColumn = [this](const char* When) {
        const TScrollPanelModel& bar = form->HorScrollPanel().Model();
        const std::pair<QWidget*, const TBasePanelModel*> strips[] = {
            {&form->TimePanel(), &form->TimePanel().Model()},
            {&form->LocatorPanel1(), &form->LocatorPanel1().Model()},
            {&form->LocatorPanel2(), &form->LocatorPanel2().Model()},
            {&form->ArrangerDummy(), &form->ArrangerDummy().Model()}};
        for (const int32_t t : {bar.SliderMin(), (bar.SliderMin() + bar.SliderMax()) / 3, bar.SliderMax() - 1}) {
            const auto column = [this, t](QWidget& Widget, const TBasePanelModel& Model) {
                return Widget.mapTo(form.get(), QPoint(Model.TimeToX(t), 0)).x();
            };
            const int32_t ruler = column(form->TimePanel(), form->TimePanel().Model());
            for (const auto& [widget, model] : strips) {
                EXPECT_EQ(column(*widget, *model), ruler) << When << ": " << t << " ms on " << widget->objectName().toStdString();
                EXPECT_EQ(model->DispMin(), bar.SliderMin()) << When;
                EXPECT_EQ(model->DispMax(), bar.SliderMax()) << When;
            }
            for (int32_t i = 0; i < LaneCount; ++i)
                EXPECT_EQ(column(form->Lane(i), form->Lane(i).Model()), ruler) << When << ": " << t << " ms on lane " << i;
        }
    };
    expectOneColumn("new");
    const std::filesystem::path file = wavetest::scratchDir("arranger") / "same-range.cfg";
    std::filesystem::remove(file);
    {
        platform::IniFile ini(file);
        form->Model().SaveSettings(ini);
    }
    form->Model().LoadSettings(platform::IniFile(file));
    expectOneColumn("its own settings again");
}

TEST_F(ArrangerForm, TheLocatorIsDrawnOnEveryLane) {
    form->Model().SetLocator(3000); // 0..15000 over the lanes' width
    std::vector<QImage> before;
    std::vector<int32_t> columns;
    for (int32_t i = 0; i < LaneCount; ++i) {
        columns.push_back(form->Lane(i).Model().TimeToX(3000));
        before.push_back(picture(form->Lane(i)));
    }
    form->Model().SetLocator(9000);
    for (int32_t i = 0; i < LaneCount; ++i) {
        EXPECT_EQ(form->Lane(i).Model().Locator(), 9000);
        const QImage after = picture(form->Lane(i));
        const int32_t x = columns[std::size_t(i)];
        const int32_t newX = form->Lane(i).Model().TimeToX(9000);
        EXPECT_NE(before[std::size_t(i)].pixel(x, 25), after.pixel(x, 25))
            << "lane " << i << ": the old locator column is clear";
        EXPECT_NE(before[std::size_t(i)].pixel(newX, 25), after.pixel(newX, 25))
            << "lane " << i << ": the new one is drawn";
    }
    EXPECT_EQ(form->HorScrollPanel().Model().Locator(), 9000);
    EXPECT_EQ(form->TimePanel().Model().Locator(), 9000);
}

TEST_F(ArrangerForm, TheLastButOneLaneButtonStaysOn) {
    TButtonPanel& buttons = form->ButtonPanel();
    for (int32_t tag = 0; tag < 27; ++tag)
        QTest::mouseClick(buttons.ButtonByTag(tag), Qt::LeftButton);
    EXPECT_TRUE(buttons.ButtonByTag(26)->Down());
    EXPECT_TRUE(buttons.Model().ButtonByTag(26)->Down);
    EXPECT_EQ(form->Model().VisibleLaneCount(), 2);
    EXPECT_FALSE(form->Lane(0).isVisible());
    EXPECT_FALSE(form->LaneHeader(0).isVisible());
    EXPECT_TRUE(form->Lane(26).isVisible());
    EXPECT_EQ(form->Lane(26).geometry().top(), 0);
    EXPECT_EQ(form->Lane(27).geometry().top(), 50);
    EXPECT_EQ(form->ArrangerDummy().geometry().top(), 100);
    EXPECT_GT(main.modifiedCount, 0);
}

// Built low, the lane buttons take two columns; placed taller before it is
// first shown (a stored layout), the window shows them in one column again,
// each button whole inside the panel, none cut at the window's edge.
TEST_F(ArrangerForm, PlacedTallerBeforeItShowsTheLaneButtonsFitTheirColumn) {
    const TButtonPanel& buttons = form->ButtonPanel();
    EXPECT_EQ(buttons.width(), buttons.WantedWidth());
    const QRect inside = buttons.GetInnerRect();
    for (int32_t i = 0; i < LaneCount; ++i) {
        const QRect button = buttons.GetButton(i)->geometry();
        EXPECT_EQ(button.left(), inside.left()) << "button " << i;
        EXPECT_EQ(button.width(), inside.width()) << "button " << i;
    }
}

// Narrower than its status bar's panels (layout V on a 1024 x 768 screen),
// the window shows them side by side at their widths, those beyond its
// right edge cut there: none is drawn over another.
TEST_F(ArrangerForm, ANarrowWindowShowsTheStatusPanelsSideBySide) {
    form->PlaceWindow(0, 0, 840, 4);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    ASSERT_LT(form->width(), 900);
    for (int32_t i = 0; i + 1 < StatusPanelCount; ++i) {
        const QRect Panel = form->StatusPanel(i).geometry();
        EXPECT_LT(Panel.right(), form->StatusPanel(i + 1).geometry().left()) << "panel " << i;
    }
}

TEST_F(ArrangerForm, SettingsComeBackAndDamagedOnesLoadCleanly) {
    const std::filesystem::path file = wavetest::scratchDir("arranger") / "form.cfg";
    std::filesystem::remove(file);
    form->HorScrollPanel().Model().SetSliderRange(30000, 50000);
    form->Model().SetLocator(31000);
    {
        platform::IniFile ini(file);
        form->Model().SaveSettings(ini);
    }
    form->HorScrollPanel().Model().SetSliderRange(0, 10000);
    form->Model().LoadSettings(platform::IniFile(file));
    EXPECT_EQ(form->Lane(14).Model().DispMin(), 30000);
    EXPECT_EQ(form->Lane(14).Model().DispMax(), 50000);
    EXPECT_EQ(form->Model().Locator(), 31000);

    const char* damaged[] = {
        "SliderMin=7000\r\nSliderMax=7000\r\n",
        "SliderMin=90000\r\nSliderMax=10000\r\nVertShift=5\r\n",
        "SliderMin=-90000\r\nSliderMax=-10\r\nLocator=-50\r\nVertShift=-1\r\n",
        "SliderMin=2147483647\r\nSliderMax=2147483647\r\nLocator=2147483647\r\nVertShift=2147483647\r\n",
    };
    for (const char* values : damaged) {
        std::ofstream(file, std::ios::trunc) << "[Arranger]\r\n" << values;
        form->Model().LoadSettings(platform::IniFile(file));
        const TBasePanelModel& lane = form->Lane(3).Model();
        // At least 2 ms per pixel, inside the scroll range, and drawn.
        EXPECT_GE(lane.DispMax() - lane.DispMin(), 2 * (lane.Width() - 0)) << values;
        EXPECT_GE(lane.DispMin(), 0) << values;
        EXPECT_LE(lane.DispMax(), form->HorScrollPanel().Model().RangeMax()) << values;
        EXPECT_FALSE(picture(form->ArrangerPanel()).isNull()) << values;
        EXPECT_EQ(form->Lane(0).geometry().top(), 0) << values; // all 28 lanes fit
    }
}

TEST_F(ArrangerForm, PopupMenusCarryTheirLanguageTexts) {
    const TArrangerMenus& menus = form->Menus();
    struct Item {
        QMenu* menu;
        const char* name;
        int32_t text;
    };
    const Item items[] = {
        {menus.CuePopup, "Connect1", 117},         {menus.CuePopup, "CueFreeze", 118},
        {menus.CuePopup, "DiaInActive1", 119},     {menus.CuePopup, "CueGroup", 120},
        {menus.CuePopup, "CueUngroup", 121},       {menus.CuePopup, "SnapIn1", 28},
        {menus.CuePopup, "SnapOut1", 29},          {menus.CuePopup, "CueDelete", 122},
        {menus.CuePopup, "CueProperties", 123},    {menus.CuePopup, "CueDuplicate", 411},
        {menus.SamplePopup, "WaveDisplay", 124},   {menus.SamplePopup, "SampleFreeze", 118},
        {menus.SamplePopup, "Mute1", 125},         {menus.SamplePopup, "EditModus1", 126},
        {menus.SamplePopup, "SampleDuplicate", 411}, {menus.AuxPopup, "AuxFreeze", 118},
        {menus.AuxPopup, "AuxInactiv", 119},       {menus.AuxPopup, "An1", 24},
        {menus.AuxPopup, "Aus1", 25},              {menus.AuxPopup, "AuxProperties", 123},
        {menus.MarkerPopup, "AddMarker1", 62},     {menus.MarkerPopup, "EditMarker1", 127},
        {menus.MarkerPopup, "Delete1", 128},       {menus.MarkerPopup, "FindMarker1", 61},
        {menus.TrackPopup, "TrackProperties", 123},
    };
    for (const Item& item : items) {
        auto* action = item.menu->findChild<QAction*>(item.name);
        ASSERT_NE(action, nullptr) << item.name;
        EXPECT_EQ(action->text().toStdString(), show::LLStr(item.text)) << item.name;
    }
    EXPECT_EQ(menus.AuxPopup->findChild<QMenu*>("RelayAddresses")->title().toStdString(),
              show::LLStr(409));
    EXPECT_EQ(menus.AuxPopup->findChild<QMenu*>("RelayCommand")->title().toStdString(),
              show::LLStr(410));
    // Relay items A..O stand for mask bits 0, 1, 2, 4, ... 14.
    EXPECT_EQ(menus.AuxPopup->findChild<QAction*>("RelayE")->property("Tag").toInt(), 16);
    EXPECT_EQ(menus.AuxPopup->findChild<QAction*>("RelayO")->property("Tag").toInt(), 16384);
    for (const auto& [name, text] : {std::pair{"DiaQuelle", 131}, std::pair{"AudioQuelle", 132},
                                     std::pair{"AuxQuelle", 408}, std::pair{"Recycler", 133}})
        EXPECT_EQ(form->findChild<QWidget*>(name)->toolTip().toStdString(), show::LLStr(text))
            << name;
    EXPECT_EQ(form->Lane(3).PopupMenu(), menus.SamplePopup);
    EXPECT_EQ(form->Lane(12).PopupMenu(), menus.CuePopup);
    EXPECT_EQ(form->Lane(25).PopupMenu(), menus.AuxPopup);
}

TEST_F(ArrangerForm, TheHeightHoldsWholeLanesAndTheWindowNeverCloses) {
    EXPECT_EQ(form->minimumWidth(), 459);
    const int32_t frame = form->Metrics().Decoration();
    EXPECT_EQ(form->minimumHeight(), form->HeightForLanes(2) - frame);
    EXPECT_EQ(form->sizeIncrement().height(), 50);
    form->resize(800, form->HeightForLanes(5) - frame + 37);
    EXPECT_EQ(form->height(), form->HeightForLanes(5) - frame);
    EXPECT_TRUE(form->VertScrollPanel().isVisible());
    EXPECT_EQ(form->Model().VertShiftPixels(), 0);

    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(main.frontRequests, 1);
    EXPECT_FALSE(form->windowFlags() & Qt::WindowCloseButtonHint);
}

TEST_F(ArrangerForm, ATopEdgeDragKeepsTheBottomEdgeWhereItWas) {
    const int32_t frame = form->Metrics().Decoration();
    const auto onWholeLanes = [&] { return (form->height() + frame - form->HeightForLanes(0)) % LaneHeight == 0; };
    form->PlaceWindow(0, 300, 800, 10);
    const QRect before = form->geometry();
    ASSERT_EQ(before.height(), form->HeightForLanes(10) - frame);
    // A window manager that ignores the size increment reports the top edge
    // dragged up by 87 pixels; once its reports have stopped, the window
    // grows by one whole lane upwards.
    const auto dragTo = [&](const QRect& Reported) {
        form->windowHandle()->setGeometry(Reported);
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->geometry() == Reported; }, WaitCapMs));
        ASSERT_TRUE(QTest::qWaitFor([&] { return onWholeLanes(); }, WaitCapMs));
    };
    dragTo(before.adjusted(0, -87, 0, 0));
    EXPECT_EQ(form->geometry().bottom(), before.bottom());
    EXPECT_EQ(form->height(), form->HeightForLanes(11) - frame);
    // The bottom edge dragged down by 30 pixels keeps the top.
    const QRect grown = form->geometry();
    dragTo(grown.adjusted(0, 0, 0, 30));
    EXPECT_EQ(form->geometry(), grown);
}

// What a window manager did on the desktop: it reports a drag of the top
// edge as the new size first (the window seems to grow or shrink at its
// bottom) and the new place in a later report. The edge dragged is the one
// that moves, both ways.
TEST_F(ArrangerForm, ATopEdgeDragReportedSizeFirstKeepsTheBottomBothWays) {
    const int32_t frame = form->Metrics().Decoration();
    const auto onWholeLanes = [&] { return (form->height() + frame - form->HeightForLanes(0)) % LaneHeight == 0; };
    for (const int32_t dragged : {-160, 70}) {
        SCOPED_TRACE(dragged);
        form->PlaceWindow(0, 300, 800, 10);
        const QRect before = form->geometry();
        const QRect reported = before.adjusted(0, dragged, 0, 0);
        // Two reports, one after the other, as a window manager sends them
        // well within the settle time: no wait between them, which on a
        // loaded machine could outlast it.
        form->windowHandle()->setGeometry(QRect(before.topLeft(), reported.size()));
        form->windowHandle()->setGeometry(reported);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return form->geometry().top() != before.top() && onWholeLanes(); }, WaitCapMs));
        EXPECT_EQ(form->geometry().bottom(), before.bottom());
        EXPECT_EQ(form->height(), form->HeightForLanes(dragged < 0 ? 13 : 8) - frame);
    }
}

TEST_F(ArrangerForm, KeysReachTheMainWindowFirst) {
    QTest::keyClick(form.get(), Qt::Key_Space);
    QTest::keyClick(&form->Lane(10), Qt::Key_Return);
    EXPECT_EQ(main.playKeys, (std::vector<uint16_t>{32, 13}));
    QTest::keyClick(form.get(), Qt::Key_F4, Qt::AltModifier);
    EXPECT_EQ(main.frontRequests, 1);
    EXPECT_TRUE(form->isVisible());
}

TEST_F(ArrangerForm, ScrollingUnderADragTakesThePointerAlong) {
    RecordingPointer pointer;
    engine::SetPointerService(&pointer);
    form->HorScrollPanel().Model().SetSliderRange(10000, 20000);
    TLanePanel& lane = form->Lane(9);
    const int32_t edge = lane.Model().XToTime(lane.width() - 2);
    lane.Lane().OnCheckRange(lane.Lane(), edge);
    EXPECT_GT(form->HorScrollPanel().Model().SliderMin(), 10000);
    ASSERT_EQ(pointer.moves.size(), 1u);
    EXPECT_EQ(pointer.moves[0].x(), lane.mapToGlobal(QPoint(lane.Model().TimeToX(edge), 0)).x());
}

TEST_F(ArrangerForm, TheStatusBarShowsTheCountsAndItsFirstPanelClearsTheOverload) {
    show::TAuxCue cue = lanetest::auxAt(100);
    form->Model().AuxLane(1).AddCue(cue);
    EXPECT_EQ(form->StatusPanel(spAuxCues).text(), "Aux :  0001");
    EXPECT_EQ(form->StatusPanel(spCues).text(), "Events :  0000");
    form->Model().ShowProgress(7, 130);
    EXPECT_EQ(form->StatusPanel(spHover).text().toStdString(), "7% " + show::LLStr(130));
    QTest::mouseClick(&form->StatusPanel(spHover), Qt::LeftButton);
    EXPECT_EQ(main.overloadClears, 1);
    EXPECT_TRUE(form->StatusPanel(spHover).text().isEmpty());
}

} // namespace
