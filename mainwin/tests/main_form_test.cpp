// The main window on the offscreen platform with the virtual sound device:
// its controls drive the rules, the play keys reach them from the main
// window and the controller's window, the arranger's window follows the
// project, and closing asks first.

#include "mainwin/ui/main_form.h"

#include "mainwin/tests/main_form_fixture.h"
#include "mainwin/tests/recorder_fixtures.h"
#include "mainwin/ui/recorder_form.h"

#include "arranger/ui/arranger_form.h"
#include "arranger/ui/locator_panel.h"
#include "arranger/ui/time_label.h"
#include "arranger/ui/time_panel.h"
#include "engine/ui/mm_displays.h"
#include "control/hardware_window.h"
#include "engine/reg_value.h"
#include "engine/tests/wave_fixtures.h"
#include "engine/ui/mm_speed_button.h"
#include "show/language_texts.h"
#include "show/settings.h"

#include "platform/main_thread.h"
#include "platform/registry.h"
#include "platform/testing/test_home.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

namespace {

using namespace mainwin;

class MainFormTest : public mainwin::testing::MainFormFixture {
protected:
    void pump() {
        for (int i = 0; i < 5; ++i) {
            QApplication::processEvents();
            platform::waitForPostedTasks(2);
        }
    }
};

TEST_F(MainFormTest, IsAToolBarOfFixedHeightWithoutMaximiseAndMakesTheProgramsWindows) {
    EXPECT_FALSE(Form->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(Form->minimumHeight(), Form->maximumHeight());
    EXPECT_EQ(Form->windowTitle(), QString(ApplicationTitle));
    ASSERT_NE(Form->ArrangerForm(), nullptr);
    EXPECT_TRUE(Form->ArrangerForm()->isVisible());
    ASSERT_NE(Form->HardwareWindow(), nullptr);
    EXPECT_EQ(Form->BtnStart().toolTip(), QString::fromStdString(show::LLStr(104)));
    EXPECT_EQ(Form->Spectrum1().FFTLength(), 64);
    // The arranger's locator moves the time display.
    Form->ArrangerForm()->Model().LocateTo(61500);
    EXPECT_EQ(Form->TimeLabel().Value(), 61500);
}

TEST_F(MainFormTest, EveryMenuItemAndToolButtonCarriesItsLanguageText) {
    const auto Text = [](int32_t Number) { return QString::fromStdString(show::LLStr(Number)); };
    const std::pair<const char*, int32_t> Items[] = {
        {"NeuesStandardProjekt", 43}, {"MenuOpen427", 407}, {"LoadBlockat", 383}, {"ExportQNO", 423},
        {"KlbToKlcFiles", 372},       {"MemFuncs", 348},    {"Layout5", 336},     {"UserLayout", 68},
        {"MarkerListe", 265},         {"HelpHowToUseItem", 79}};
    for (const auto& [Name, Number] : Items) {
        EXPECT_FALSE(Text(Number).isEmpty()) << Number;
        EXPECT_EQ(Form->MenuItem(Name).text(), Text(Number)) << Name;
    }
    EXPECT_EQ(Form->Menu("BlockMenu").title(), Text(385));
    EXPECT_EQ(Form->Menu("ProjectExportMenu").title(), Text(50));
    EXPECT_EQ(Form->MenuItem("TOLPSURN1").text(), "TOLP/SURN");
    EXPECT_FALSE(Form->Menu("EditMenu").menuAction()->isVisible());
    const std::pair<const char*, int32_t> Hints[] = {
        {"btnEditMode", 93}, {"BtnKurve", 97}, {"BtnSelectToEnd", 345}, {"ZoomOutBtn", 405}, {"MemButton", 348}};
    for (const auto& [Name, Number] : Hints)
        EXPECT_EQ(Form->ToolButton(Name).toolTip(), Text(Number)) << Name;
    EXPECT_THROW(Form->MenuItem("NoSuchItem"), std::out_of_range);
}

// A notice told while the show plays (a lost controller line) blocks
// nothing: the play keys pressed in it reach the show.
TEST_F(MainFormTest, ANoticeBesideTheShowLeavesThePlayKeysToTheShow) {
    Form->ShowNotice("COM1: lost");
    pump();
    QWidget* Notice = nullptr;
    for (QWidget* W : QApplication::topLevelWidgets())
        if (W->objectName() == "Notice" && W->isVisible())
            Notice = W;
    ASSERT_NE(Notice, nullptr);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    QTest::keyClick(Notice, Qt::Key_Space);
    EXPECT_TRUE(Form->Model().Playing());
    QTest::keyClick(Notice, Qt::Key_Space);
    EXPECT_FALSE(Form->Model().Playing());
    EXPECT_TRUE(Notice->isVisible());
    Notice->close();
}

TEST_F(MainFormTest, TheStartButtonPlaysAndLocksAndSpaceStops) {
    Form->BtnStart().Click();
    EXPECT_TRUE(Form->Model().Playing());
    EXPECT_TRUE(Form->BtnStart().Down());
    EXPECT_FALSE(Form->SpeedPanel().isEnabled());
    EXPECT_FALSE(Form->ArrangerForm()->ArrangerPanel().isEnabled());
    // The ruler and the locator strips too: a click there would move the
    // locator (and the controllers) away from the show.
    const std::vector<QWidget*> Strips{&Form->ArrangerForm()->TimePanel(), &Form->ArrangerForm()->LocatorPanel1(),
                                       &Form->ArrangerForm()->LocatorPanel2()};
    for (QWidget* Strip : Strips)
        EXPECT_FALSE(Strip->isEnabled()) << Strip->objectName().toStdString();
    QTest::keyClick(Form.get(), Qt::Key_Space);
    EXPECT_FALSE(Form->Model().Playing());
    EXPECT_FALSE(Form->BtnStart().Down());
    EXPECT_TRUE(Form->SpeedPanel().isEnabled());
    EXPECT_TRUE(Form->ArrangerForm()->ArrangerPanel().isEnabled());
    for (QWidget* Strip : Strips)
        EXPECT_TRUE(Strip->isEnabled()) << Strip->objectName().toStdString();
    pump();
    // Space in the controller's window goes to the play keys too.
    int Key = Qt::Key_Space;
    Form->HardwareWindow()->OnKey(Key);
    EXPECT_EQ(Key, 0);
    EXPECT_TRUE(Form->Model().Playing());
    Form->BtnStop().Click();
    EXPECT_FALSE(Form->Model().Playing());
}

TEST_F(MainFormTest, EnterSetsAMarkerWhoseCommentThePanelShows) {
    Form->ArrangerForm()->Model().LocateTo(5000);
    QTest::keyClick(Form.get(), Qt::Key_Return);
    engine::TMMMarkerList& Markers = Form->ArrangerForm()->Model().ShowMarkers;
    ASSERT_EQ(Markers.Count(), 1);
    EXPECT_EQ(Markers.Markers(0).Offset, 5000);
    Markers.Markers(0).Comment = "House lights down";
    Form->ArrangerForm()->Model().LocateTo(7000);
    EXPECT_EQ(Form->Comment(), "House lights down");
    Form->ArrangerForm()->Model().LocateTo(1000);
    EXPECT_EQ(Form->Comment(), "");
    // The keypad's Enter sets one too.
    Form->ArrangerForm()->Model().LocateTo(6000);
    QTest::keyClick(Form.get(), Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_EQ(Markers.Count(), 2);
    EXPECT_EQ(Markers.Markers(1).Offset, 6000);
}

TEST_F(MainFormTest, HintsAreShownOnlyWhenTheSettingAsksForThem) {
    const auto hintShown = [&](QWidget& Control) {
        const QPoint At = Control.rect().center();
        QHelpEvent Help(QEvent::ToolTip, At, Control.mapToGlobal(At));
        QApplication::sendEvent(&Control, &Help);
        return QToolTip::isVisible() && QToolTip::text() == Control.toolTip();
    };
    // Off first: a hint once shown fades out slowly.
    show::Settings.Hints = false;
    Form->Model().ApplyOptions();
    EXPECT_FALSE(hintShown(Form->BtnStart()));
    Form->ArrangerForm()->ArrangerPanel().setToolTip("lanes");
    EXPECT_FALSE(hintShown(Form->ArrangerForm()->ArrangerPanel()));
    show::Settings.Hints = true;
    Form->Model().ApplyOptions();
    EXPECT_TRUE(hintShown(Form->BtnStart()));
    QToolTip::hideText();
}

TEST_F(MainFormTest, TheOverLampGoesOutWhenClicked) {
    Form->SetOverLamp(true);
    EXPECT_TRUE(Form->OverLit());
    Form->PeakButton().Click();
    EXPECT_FALSE(Form->OverLit());
}

TEST_F(MainFormTest, ClosingAsksAndCancelKeepsTheProgramRunning) {
    Form->Model().SetProjectModified();
    Answers = {TAnswer::Cancel};
    EXPECT_FALSE(Form->close());
    EXPECT_EQ(Questions.size(), 1u);
    EXPECT_FALSE(Form->Model().Closed());
    Answers = {TAnswer::No};
    EXPECT_TRUE(Form->close());
    EXPECT_TRUE(Form->Model().Closed());
    const engine::RegVariant Last =
        engine::RegReadValue(platform::HKEY_CURRENT_USER, EnvironmentKey, "LastFile",
                             engine::RegVariant::fromString("<none>"));
    EXPECT_EQ(Last.text, "");
}

// The program ends with the show playing and the controller's window over
// the link: the chain stops before the arranger's lanes go, and the link
// outlives the windows over it.
TEST_F(MainFormTest, AWindowDestroyedWhilePlayingStopsTheChainBeforeItsPartsGo) {
    Form->BtnStart().Click();
    ASSERT_TRUE(Form->Model().Playing());
    pump();
    Form.reset();
    platform::processPostedTasks();
    create();
    Form->BtnStart().Click();
    EXPECT_TRUE(Form->Model().Playing());
}

TEST_F(MainFormTest, TheAboutBoxCarriesTheTitleAndTheBuildDate) {
    QTest::mouseClick(Form.get(), Qt::LeftButton); // nothing happens
    auto* Info = Form->findChild<engine::TMMSpeedButton*>("InfoBtn");
    ASSERT_NE(Info, nullptr);
    Info->Click();
    ASSERT_EQ(Modals.size(), 1u);
    EXPECT_EQ(Modals[0]->windowTitle(), QString(ApplicationTitle) + "  Info");
    auto* Label = Modals[0]->findChild<QLabel*>("Label1");
    ASSERT_NE(Label, nullptr);
    EXPECT_EQ(Label->text(), QString(ApplicationTitle) + " - 28-DEC-2002");
}

} // namespace

namespace {

using namespace mainwin;

// The record button opens the recorder (SYNC output off meanwhile) and
// stays down while it runs.
TEST_F(MainFormTest, TheRecordButtonOpensTheRecorderAndStaysDownWhileItRuns) {
    recordertest::FakeDialogs Dialogs;
    Dialogs.names = {(platform::testsupport::useFreshHome() / "take.wav").string()};
    Form->SetRecorderDialogs(&Dialogs);
    Form->BtnRecord().Click();
    ui::TRecordForm* Recorder = nullptr;
    for (QWidget* W : QApplication::topLevelWidgets())
        if (auto* R = dynamic_cast<ui::TRecordForm*>(W); R && R->isVisible())
            Recorder = R;
    ASSERT_NE(Recorder, nullptr);
    EXPECT_TRUE(Form->BtnRecord().Down());
    EXPECT_FALSE(Form->Model().SyncOutput());
    Recorder->reject();
    pump();
    EXPECT_FALSE(Form->BtnRecord().Down());
    // A recording goes to the arranger window, which lets the user drop it
    // on a lane.
    const std::filesystem::path Take = platform::testsupport::useFreshHome() / "take2.wav";
    ASSERT_EQ(wavetest::writeWave(Take, 16, 2, 44100, wavetest::Bytes(44100 * 4, 0)), engine::WaveIOOk);
    Form->Model().InsertWaveFile(Take.string());
    EXPECT_EQ(Form->ArrangerForm()->Model().DragSample.FileName(), Take.string());
    EXPECT_TRUE(Messages.empty()) << Messages.front();
}

} // namespace
