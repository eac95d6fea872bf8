// What marks a project changed, on the offscreen platform with the
// program's own composition: renders and exports read the show and leave
// it as its file holds it, so after opening a project, an AVI mixdown, a
// CompactFlash export or the SYNC switch the close asks nothing, also when
// the view follows the render past what it showed.

#include "mainwin/testing/program_session.h"
#include "mainwin/tests/main_form_fixture.h"
#include "mainwin/ui/cue_export_commands.h"
#include "mainwin/ui/main_form.h"
#include "mainwin/ui/tolp_form.h"
#include "mainwin/ui/toolbar_tools.h"

#include "arranger/arranger_parts.h"
#include "arranger/scroll_panel_model.h"
#include "arranger/ui/arranger_form.h"

#include "control/show_file.h"
#include "control/testing/windowless_show_document.h"
#include "engine/mm_avi.h"
#include "engine/ui/mm_speed_button.h"
#include "show/settings.h"

#include "platform/detached_program.h"
#include "platform/main_thread.h"
#include "platform/testing/file_contents.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace {

using namespace mainwin;
namespace fs = std::filesystem;

class ChangedMark : public mainwin::testing::MainFormFixture {
protected:
    void TearDown() override {
        MainFormFixture::TearDown();
        engine::SetAVISaveOptionsHandler(nullptr);
    }
    /// The desktop tests' show (a picture slide, a sample, a stop cue,
    /// markers), opened as a user opens it.
    void open() {
        Demo = mainwin::testing::WriteDemoProject(Home / "demo", mainwin::testing::DemoPicture());
        Form->Model().LoadProject(Demo.File);
        ASSERT_EQ(Form->Model().ProjectFileName, Demo.File);
        ASSERT_FALSE(Form->Model().ProjectModified);
    }
    /// The view zoomed in to a few seconds of the show's middle, and the
    /// project saved so: a render from the show's start has to scroll the
    /// view back to follow it.
    void viewTheMiddleAndSave() {
        for (int i = 0; i < 6; ++i)
            Form->ToolbarTools().ZoomInBtnClick();
        const int32_t Span = horScroll().SliderMax() - horScroll().SliderMin();
        ASSERT_LT(Span, 6000);
        horScroll().SetSliderRange(6000, 6000 + Span);
        ASSERT_TRUE(Form->Model().SaveProject(Demo.File));
        ASSERT_FALSE(Form->Model().ProjectModified);
    }
    arranger::TScrollPanelModel& horScroll() {
        return *Form->ArrangerForm()->Model().Parts().HorScrollPanel;
    }
    void aviMixdown() {
        engine::SetAVISaveOptionsHandler([](engine::TAVISaveOptionsRequest&) { return true; });
        QMenu* Merge = Form->findChild<QMenu*>("MergeMenu");
        ASSERT_NE(Merge, nullptr);
        Merge->actions()[3]->trigger();
        ASSERT_TRUE(pumpUntilDone([&] { return !Form->Model().Rendering() && !Form->Model().AviRender; }));
        ASSERT_TRUE(fs::exists(Home / "show.avi"));
    }
    /// Closing the main window asks nothing: the project is as its file holds it.
    void closesWithoutAsking() {
        EXPECT_FALSE(Form->Model().ProjectModified);
        Questions.clear();
        Answer = TAnswer::Cancel;
        EXPECT_TRUE(Form->close());
        EXPECT_TRUE(Questions.empty()) << Questions.front();
    }
    std::optional<fs::path> fileName(const TFileDialog& D) override {
        return Home / (D.DefaultExt == "avi" ? "show.avi" : "mix.wav");
    }

    mainwin::testing::TDemoProject Demo;
};

TEST_F(ChangedMark, AnAviMixdownLeavesTheProjectUnchanged) {
    open();
    aviMixdown();
    closesWithoutAsking();
}

TEST_F(ChangedMark, AMixdownWhoseViewFollowsItLeavesTheProjectUnchanged) {
    open();
    viewTheMiddleAndSave();
    aviMixdown();
    // The view followed the render: the program scrolled it, not the user.
    EXPECT_LT(horScroll().SliderMin(), 6000);
    closesWithoutAsking();
}

TEST_F(ChangedMark, ACompactFlashExportLeavesTheProjectUnchanged) {
    open();
    const fs::path Card = Home / "card", Tool = Home / "tool";
    fs::create_directories(Card);
    platform::testsupport::writeFile(Tool, "#!/bin/sh\ntouch \"$2/done\"\n");
    fs::permissions(Tool, fs::perms::owner_all);
    Form->MenuItem("TOLPSURN1").trigger();
    TTOLPDlg* Dlg = Form->CueExportCommands().TOLPDlg();
    ASSERT_NE(Dlg, nullptr);
    Dlg->EditTempWavFile().setText(QString::fromStdString((Home / "temp.wav").string()));
    Dlg->EditSonpressFileName().setText(QString::fromStdString(Tool.string()));
    Dlg->EditCardFolder().setText(QString::fromStdString(Card.string()));
    Dlg->SignalMode(0).click();
    const int64_t Before = Form->CueExportCommands().LastToolId();
    Dlg->BtnStart().click();
    ASSERT_TRUE(pumpUntilDone([&] {
        return Form->CueExportCommands().LastToolId() != Before && !Form->CueExportCommands().TOLPDlg();
    }));
    ASSERT_TRUE(platform::waitForProcessEnd(Form->CueExportCommands().LastToolId(), 120000));
    EXPECT_TRUE(Messages.empty()) << Messages.front();
    closesWithoutAsking();
}

TEST_F(ChangedMark, TheSyncSwitchLeavesTheProjectUnchanged) {
    open();
    show::Settings.CueSignalMode = 2;
    Form->BtnSync().Click();
    ASSERT_TRUE(pumpUntilDone([&] { return Form->Model().SyncOutput(); }));
    Form->BtnSync().Click();
    ASSERT_TRUE(pumpUntilDone([&] { return !Form->Model().SyncOutput(); }));
    closesWithoutAsking();
}

} // namespace
