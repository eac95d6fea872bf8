// The main window's mixdown menu on the offscreen platform: its four items
// with their captions, a whole-show mixdown from the menu into the file the
// save dialog names, and the AVI item through the options dialog's hook,
// whose frames carry the pictures the virtual screen shows at their times.

#include "mainwin/ui/main_form.h"

#include "mainwin/tests/main_form_fixture.h"

#include "engine/mm_avi.h"
#include "engine/tests/avi_fixtures.h"
#include "slides/picture_mixer.h"
#include "show/language_texts.h"

#include "platform/main_thread.h"
#include "platform/testing/run_program.h"
#include "platform/testing/wait_cap.h"

#include <QAction>
#include <QApplication>
#include <QMenu>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>

namespace {

using namespace mainwin;
namespace fs = std::filesystem;

class MixdownMenu : public mainwin::testing::MainFormFixture {
protected:
    void TearDown() override {
        MainFormFixture::TearDown();
        engine::SetAVISaveOptionsHandler(nullptr);
    }
    /// The save dialog names the show's mixdown in the home.
    std::optional<fs::path> fileName(const TFileDialog& D) override {
        return Home / (D.DefaultExt == "avi" ? "show.avi" : "show.wav");
    }
    bool pumpUntil(const std::function<bool()>& Done) {
        const auto Guard = std::chrono::steady_clock::now() + platform::testsupport::WaitCap;
        while (!Done()) {
            if (std::chrono::steady_clock::now() > Guard)
                return false;
            QApplication::processEvents();
            platform::waitForPostedTasks(2);
        }
        return true;
    }
    QMenu* menu() const { return Form->findChild<QMenu*>("MergeMenu"); }
};

TEST_F(MixdownMenu, HoldsTheFourRendersAndMixesTheWholeShowDown) {
    QMenu* Merge = menu();
    ASSERT_NE(Merge, nullptr);
    EXPECT_EQ(Merge->title().toStdString(), show::LLStr(57));
    const QList<QAction*> Items = Merge->actions();
    ASSERT_EQ(Items.size(), 4);
    const int32_t Texts[] = {58, 59, 60, 277};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Items[i]->text().toStdString(), show::LLStr(Texts[i]));

    Items[0]->trigger(); // an empty show: 5000 ms of silence
    ASSERT_TRUE(pumpUntil([&] {
        const auto R = platform::testsupport::runProgram({"soxi", "-s", (Home / "show.wav").string()});
        return R.exitCode == 0 && std::stoll(R.out) == 5000 * 441 / 10;
    }));
    EXPECT_TRUE(Messages.empty());
    ASSERT_EQ(FileDialogs.size(), 1u);
    EXPECT_EQ(FileDialogs[0].Filter, "Wave files (*.wav)|*.wav");
}

TEST_F(MixdownMenu, TheAviItemAsksForItsOptionsAndACancelLeavesNoFile) {
    int Asked = 0;
    engine::SetAVISaveOptionsHandler([&](engine::TAVISaveOptionsRequest&) {
        ++Asked;
        return false;
    });
    menu()->actions()[3]->trigger();
    EXPECT_EQ(Asked, 1);
    EXPECT_FALSE(fs::exists(Home / "show.avi"));
    EXPECT_TRUE(Messages.empty());
}

TEST_F(MixdownMenu, TheAviFramesCarryThePicturesTheVirtualScreenShowsAtTheirTimes) {
    addCue(0, plainSlide(0, 1, 0xE02020), 0, 1000);
    addCue(0, plainSlide(0, 2, 0x2040E0), 1000, 2000);
    engine::SetAVISaveOptionsHandler([](engine::TAVISaveOptionsRequest&) { return true; });
    menu()->actions()[3]->trigger();
    const fs::path Avi = Home / "show.avi";
    ASSERT_TRUE(pumpUntil([&] { return !Form->Model().Rendering() && !Form->Model().AviRender; }));
    EXPECT_TRUE(Messages.empty()) << Messages.front();
    const std::vector<uint8_t> Frames = avitest::decodePictures(Avi);

    // 5 pictures a second, each the picture mixer's at its time (k x 200 ms).
    slides::TPictureMixer& Mixer = slides::AcquirePictureMixer();
    const int32_t W = Mixer.Width(), H = Mixer.Height();
    const size_t FrameBytes = size_t(W) * size_t(H) * 3;
    ASSERT_EQ(Frames.size() % FrameBytes, 0u);
    ASSERT_GE(Frames.size() / FrameBytes, 10u);
    for (const int32_t Frame : {1, 3, 6, 8, 11}) {
        Mixer.CollectSlides(Frame * 200);
        Mixer.Render();
        const QRgb Want = Mixer.ScreenBitmap().pixel(W / 2, H / 2) & 0xFFFFFF;
        const uint8_t* Got = Frames.data() + size_t(Frame) * FrameBytes + (size_t(H / 2) * size_t(W) + size_t(W / 2)) * 3;
        EXPECT_EQ(qRgb(Got[2], Got[1], Got[0]) & 0xFFFFFF, Want) << "frame " << Frame;
        EXPECT_EQ(Want == 0, Frame >= 10) << "frame " << Frame << ": a slide stands until 2 s";
    }
    slides::ReleasePictureMixer();
}

} // namespace
