// The main window's mixdown menu on the offscreen platform: its four items
// with their captions, a whole-show mixdown from the menu into the file the
// save dialog names, and the AVI item through the options dialog's hook.

#include "mainwin/ui/main_form.h"

#include "engine/mm_avi.h"
#include "show/language_texts.h"
#include "show/settings.h"

#include "platform/main_thread.h"
#include "platform/testing/run_program.h"
#include "platform/testing/test_home.h"
#include "platform/wave_device_list.h"

#include <QAction>
#include <QApplication>
#include <QMenu>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

namespace {

using namespace mainwin;
namespace fs = std::filesystem;

class MixdownMenu : public ::testing::Test {
protected:
    void SetUp() override {
        platform::testsupport::useFreshHome();
        Home = fs::path(std::getenv("KALEON_HOME"));
        show::Settings = show::TSettings{};
        show::LoadLanguageLibrary(fs::path(KL4STR_LIBRARY_FILE));
        TMainDialogs Dialogs;
        Dialogs.Ask = [](QWidget*, const std::string&, bool) { return TAnswer::Cancel; };
        Dialogs.Message = [this](QWidget*, const std::string& Text, TMessageKind) { Messages.push_back(Text); };
        Dialogs.FileName = [this](QWidget*, const TFileDialog& D, bool) {
            Filters.push_back(D.Filter);
            return std::optional<fs::path>(Home / (D.DefaultExt == "avi" ? "show.avi" : "show.wav"));
        };
        TMainForm::SetDialogs(Dialogs);
        Form = std::make_unique<TMainForm>();
        ASSERT_TRUE(Form->FormCreate({}));
        Form->ShowMainWindow();
    }
    void TearDown() override {
        Form.reset();
        TMainForm::SetDialogs({});
        engine::SetAVISaveOptionsHandler(nullptr);
        platform::processPostedTasks();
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

    platform::ScopedWaveDevices Devices{"virtual"};
    fs::path Home;
    std::vector<std::string> Messages;
    std::vector<std::string> Filters;
    std::unique_ptr<TMainForm> Form;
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
    ASSERT_EQ(Filters.size(), 1u);
    EXPECT_EQ(Filters[0], "Wave files (*.wav)|*.wav");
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
