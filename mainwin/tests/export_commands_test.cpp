// The main window's picture and wave commands on the offscreen platform:
// the project export menu's items reach their commands through the real
// main window and arranger, ask their folder through the folder hook and
// leave the status panel empty; the conversion refreshes open slide
// windows; the curve button opens the curve window over the arranger and
// marks the project modified however it closes.

#include "mainwin/ui/export_commands.h"
#include "mainwin/ui/main_form.h"

#include "mainwin/tests/main_form_fixture.h"

#include "arranger/arranger_model.h"
#include "arranger/ui/arranger_form.h"
#include "arranger/ui/envelope_form.h"
#include "engine/tests/wave_fixtures.h"
#include "engine/ui/mm_speed_button.h"
#include "mainwin/ui/slide_tools.h"
#include "show/dia.h"
#include "show/dias.h"
#include "show/language_texts.h"
#include "show/sample.h"
#include "slides/ui/dia_pult_form.h"
#include "slides/ui/tray_form.h"

#include "platform/testing/run_program.h"

#include <QAction>
#include <QApplication>
#include <QLabel>

#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace mainwin;
namespace fs = std::filesystem;

// Answer starts as Yes, so every question the commands ask is confirmed unless a test changes it.
class ExportCommandsTest : public mainwin::testing::MainFormFixture {
protected:
    ExportCommandsTest() { Answer = TAnswer::Yes; }
    // Target under the test home is handed to the fixture as Folder, which the fixture's folder
    // hook answers with, so the exports land there; the picture folder TDia::PicFolder returns is
    // created because the tests write slide pictures into it.
    void SetUp() override {
        MainFormFixture::SetUp();
        Target = Home / "export";
        Folder = Target.string();
        fs::create_directories(Target);
        Pictures = show::TDia::PicFolder();
        fs::create_directories(Pictures);
    }
    // The slide windows are closed and the global Dias emptied before the base teardown, so no
    // slide or window carries over into the next test.
    void TearDown() override {
        Form->SlideTools().CloseAll();
        show::Dias.Clear();
        MainFormFixture::TearDown();
    }
    // The arranger's hover status panel text; the export commands must leave it empty.
    QString statusPanel() const { return Form->ArrangerForm()->StatusPanel(StatusHover).text(); }

    fs::path Target;
    fs::path Pictures;
};

// cmp -s prints nothing and exits with 0 only when both files are byte for byte the same.
bool cmpIdentical(const fs::path& A, const fs::path& B) {
    return platform::testsupport::runProgram({"cmp", "-s", A.string(), B.string()}).exitCode == 0;
}

TEST_F(ExportCommandsTest, TheProjectExportItemsRunTheirCommandsOnTheRealArranger) {
    // The slide placed at tray 4, slot 10 needs a picture, which the next lines write under the
    // name the test expects the exports to copy.
    auto Dia = std::make_shared<show::TDia>(uint32_t(0x0A0B0C0D));
    show::Dias.SetDia(4, 10, Dia);
    std::ofstream(Pictures / "0a0b0c0d.klc") << "picture";
    const fs::path Wave = Home / "waves" / "song.wav";
    fs::create_directories(Wave.parent_path());
    ASSERT_EQ(wavetest::writeWave(Wave, 16, 2, 44100, wavetest::Bytes(44100, 7)), engine::WaveIOOk);
    show::TSample Sample;
    Sample.SetFileName(Wave.string());
    Sample.SetTimes(0, 0, show::UnsetFadeOutStart);
    ASSERT_TRUE(Form->ArrangerForm()->Model().AudioLane(2).AddSample(Sample));

    Form->MenuItem("BitmapsExportItem").trigger();
    Form->MenuItem("WaveExportItem").trigger();
    EXPECT_TRUE(cmpIdentical(Pictures / "0a0b0c0d.klc", Target / "0a0b0c0d.klc"));
    EXPECT_TRUE(cmpIdentical(Wave, Target / "song.wav"));
    // The export folder is emptied so what AllExportItem writes is checked on its own.
    fs::remove_all(Target);
    fs::create_directories(Target);
    Form->MenuItem("AllExportItem").trigger();
    EXPECT_TRUE(cmpIdentical(Wave, Target / "song.wav"));
    EXPECT_TRUE(fs::exists(Target / "0a0b0c0d.klc"));
    // One folder prompt per export item, in trigger order: pictures, waves, then all.
    EXPECT_EQ(FolderTitles,
              (std::vector<std::string>{show::LLStr(274), show::LLStr(302), show::LLStr(305)}));
    EXPECT_TRUE(statusPanel().isEmpty());
    EXPECT_TRUE(Messages.empty());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the hourglass stayed";

    // The conversion, with the slide windows open.
    Form->SlideTools().VirtualTrayItem()->trigger();
    Form->SlideTools().VirtualPultItem()->trigger();
    ASSERT_NE(slides::TrayForm, nullptr);
    ASSERT_NE(slides::DiaPultForm, nullptr);
    // A .klb of 192 × 128 × 4 = 98304 bytes, each 0x1f, is the conversion's input; the .klc it
    // leaves must be SlidePictureFileSize bytes long.
    std::ofstream(Pictures / "0a0b0c0d.klb", std::ios::binary) << std::string(192 * 128 * 4, '\x1f');
    // Cleared first, so the check after the conversion shows that the conversion set it.
    Form->Model().ProjectModified = false;
    Form->MenuItem("KlbToKlcFiles").trigger();
    settle();
    EXPECT_EQ(fs::file_size(Pictures / "0a0b0c0d.klc"), uint64_t(show::SlidePictureFileSize));
    EXPECT_TRUE(Form->Model().ProjectModified);

    // The first delete is answered No and must keep the .klc; the second, answered Yes, removes
    // it; both ask text 276, and the .klb is never touched.
    Answer = TAnswer::No;
    Form->MenuItem("BitmapDeleteItem").trigger();
    EXPECT_TRUE(fs::exists(Pictures / "0a0b0c0d.klc"));
    Answer = TAnswer::Yes;
    Form->MenuItem("BitmapDeleteItem").trigger();
    EXPECT_EQ(Questions, (std::vector<std::string>{show::LLStr(276), show::LLStr(276)}));
    EXPECT_FALSE(fs::exists(Pictures / "0a0b0c0d.klc"));
    EXPECT_TRUE(fs::exists(Pictures / "0a0b0c0d.klb"));
    EXPECT_TRUE(statusPanel().isEmpty());
}

TEST_F(ExportCommandsTest, TheCurveButtonOpensTheCurveWindowOverTheArrangerAndMarksTheProjectModified) {
    engine::TMMSpeedButton& Button = Form->ToolButton("BtnKurve");
    EXPECT_EQ(Button.toolTip(), QString::fromStdString(show::LLStr(97)));
    // Both ways of closing the curve window are run, and each must mark the project modified only
    // once the window has closed.
    for (const bool Accept : {false, true}) {
        SCOPED_TRACE(Accept ? "OK" : "Cancel");
        Form->Model().ProjectModified = false;
        Button.Click();
        auto* Window = Form->ArrangerForm()->findChild<arranger::TEnvelopeForm*>();
        ASSERT_NE(Window, nullptr);
        EXPECT_EQ(Window->parentWidget(), Form->ArrangerForm());
        // The window must block input to the arranger while it is open.
        EXPECT_NE(Window->windowModality(), Qt::NonModal);
        EXPECT_FALSE(Form->Model().ProjectModified) << "modified before the window closed";
        if (Accept)
            Window->accept();
        else
            Window->reject();
        // Events are processed so the close takes effect before the checks; after it no envelope
        // window is left under the arranger.
        settle();
        EXPECT_TRUE(Form->Model().ProjectModified);
        EXPECT_EQ(Form->ArrangerForm()->findChild<arranger::TEnvelopeForm*>(), nullptr);
    }
}

} // namespace
