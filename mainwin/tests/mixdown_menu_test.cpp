// The main window's mixdown menu on the offscreen platform: its four items
// with their captions, a whole-show mixdown from the menu into the file the
// save dialog names, and the AVI item through the options dialog's hook.

#include "mainwin/ui/main_form.h"

#include "mainwin/tests/main_form_fixture.h"

#include "engine/mm_avi.h"
#include "show/language_texts.h"

#include "platform/main_thread.h"
#include "platform/testing/run_program.h"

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
        const auto Guard = std::chrono::steady_clock::now() + std::chrono::seconds(30);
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

} // namespace
