// The show program under a window manager (openbox), used as a hand uses
// it, keeps what the user made: a picture imported into a tray slot stays
// when the user answers No to the save question of Open and then cancels
// the file dialog; a picture folder named "Grüße", chosen in the options,
// shows its pictures now and after a save and the next start; and in the
// marker list a move of the highlight by the keys is what Delete takes.

#include "mainwin/testing/managed_desktop.h"
#include "mainwin/testing/program_session.h"

#include "show/language_texts.h"
#include "show/settings.h"
#include "slides/tray_window_model.h"

#include "platform/ini_file.h"
#include "platform/testing/run_program.h"
#include "platform/testing/test_home.h"
#include "platform/testing/wait_cap.h"
#include "platform/testing/x_session.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace mainwin::testing;
using namespace platform::testsupport;

/// The picture files of a folder.
std::set<fs::path> pictureFiles(const fs::path& Folder) {
    std::set<fs::path> Files;
    std::error_code Ec;
    for (fs::directory_iterator It(Folder, Ec), End; !Ec && It != End; It.increment(Ec))
        if (It->path().extension() == ".klc")
            Files.insert(It->path());
    return Files;
}

/// Whether the window shows each of the colours somewhere (within a few
/// steps: the picture is scaled onto the screen).
bool shows(const std::string& Display, const XWindow& Window, const std::vector<QRgb>& Colours) {
    const std::optional<WindowPixels> Shown = grabWindow(Display, Window);
    if (!Shown)
        return false;
    return std::all_of(Colours.begin(), Colours.end(), [&](QRgb Colour) {
        int32_t Found = 0;
        for (int32_t Y = 0; Y < Shown->height; ++Y)
            for (int32_t X = 0; X < Shown->width; ++X) {
                const uint32_t P = Shown->at(X, Y);
                Found += std::abs(int(P >> 16) - qRed(Colour)) < 12 &&
                         std::abs(int((P >> 8) & 0xFF) - qGreen(Colour)) < 12 &&
                         std::abs(int(P & 0xFF) - qBlue(Colour)) < 12;
            }
        return Found > 50;
    });
}

/// Puts Text on the clipboard as a user copies it from elsewhere (letters
/// beyond the keyboard come whole this way, never out of order).
bool toClipboard(const std::string& Display, const fs::path& Home, const std::string& Text,
                 std::optional<StartedProgram>& Holder) {
    std::ofstream(Home / "clipboard.txt", std::ios::binary) << Text;
    Holder.emplace(std::vector<std::string>{"xclip", "-display", Display, "-selection", "clipboard",
                                            "-quiet", (Home / "clipboard.txt").string()},
                   std::map<std::string, std::string>{}, Home / "xclip.log");
    return untilDone(
        [&] {
            return runProgram({"xclip", "-display", Display, "-selection", "clipboard", "-o"})
                       .out == Text;
        },
        shortPause);
}

/// Closes the message boxes the program shows (with Return) until none is up.
void closeMessageBoxes(const std::string& Display) {
    untilDone(
        [&] {
            const std::optional<XWindow> Box = MessageBoxShown(Display);
            if (Box)
                pressKeys(Display, *Box, {"Return"});
            return !Box;
        },
        shortPause);
}

class KaleonKeepsWhatWasMade : public DemoProjectDesktopTest {
protected:
    void SetUp() override {
        DemoProjectDesktopTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The dialogs' titles, as the program shows them.
        ASSERT_TRUE(show::LoadLanguageLibrary(fs::path(KL4STR_LIBRARY_FILE)));
    }
    void TearDown() override { show::FreeLanguageLibrary(); }

    /// kaleon on the desktop, with the project or (none) the last one, once
    /// its windows stand still.
    std::unique_ptr<TKaleonSession> start(const std::vector<std::string>& Arguments) {
        auto Kaleon = std::make_unique<TKaleonSession>(KALEON_PROGRAM_FILE, Desktop->Display(),
                                                       Home / "kaleon", Arguments);
        EXPECT_TRUE(Kaleon->Started());
        EXPECT_TRUE(Kaleon->WaitForMainWindow(WaitCapMs))
            << Kaleon->LogText() << Desktop->X.state();
        return Kaleon;
    }
    /// The project saved through File > Save (the fifth item), once the file changed.
    bool save(TKaleonSession& Kaleon) {
        const auto Written = fs::last_write_time(Project.File);
        return untilDoneAsking([&] { return fs::last_write_time(Project.File) != Written; },
                               [&](bool) { Kaleon.ChooseMenuItem(0, 5); });
    }
};

TEST_F(KaleonKeepsWhatWasMade, NoToTheSaveQuestionThenCancelKeepsTheNewPicture) {
    const std::string& Display = Desktop->Display();
    auto Kaleon = start({Project.File.string()});
    // A first start: layout V with the tray window, placed once framed.
    std::vector<std::string> Titles{Project.File.filename().string()};
    Titles.insert(Titles.end(), ToolWindowTitles.begin(), ToolWindowTitles.end());
    ASSERT_FALSE(stillFrames(*Kaleon, Titles).empty()) << shownWindows(Display, Titles);

    // A picture imported into tray C's slot 1: its path typed into the
    // dialog a double click on the slot opens.
    const fs::path Bitmap = Home / "new picture.bmp";
    QImage Picture(192, 128, QImage::Format_RGB32);
    Picture.fill(qRgb(40, 180, 200));
    ASSERT_TRUE(Picture.save(QString::fromStdString(Bitmap.string()), "BMP"));
    const std::set<fs::path> Before = pictureFiles(Project.Pictures);
    const std::optional<XWindow> Trays = Kaleon->WaitForWindow("Slide trays", WaitCapMs);
    ASSERT_TRUE(Trays);
    // The grid stands right of the tray letters and the left scroll buttons.
    const int32_t SlotX = Trays->left + 56 + slides::TTrayWindowModel::CellWidth * 3 / 2;
    const int32_t SlotY = Trays->top + slides::TTrayWindowModel::CellHeight * 5 / 2;
    std::optional<XWindow> Dialog;
    ASSERT_TRUE(untilDoneAsking(
        [&] { return (Dialog = FocusedWindow(Display, "Import pictures")).has_value(); },
        [&](bool) { clickAt(Display, SlotX, SlotY, 1, 2); }))
        << "the picture dialog does not show with the keyboard";
    int32_t Tries = 0;
    ASSERT_TRUE(untilDoneAsking([&] { return findWindows(Display, "Import pictures").empty(); },
                                [&](bool) {
                                    if (Tries++ % 2 == 0 && pressKeys(Display, *Dialog, {"ctrl+a"}))
                                        typeText(Display, Bitmap.string());
                                    pressKeys(Display, *Dialog, {"Return"});
                                }));
    std::set<fs::path> New;
    ASSERT_TRUE(untilDone(
        [&] {
            New.clear();
            for (const fs::path& File : pictureFiles(Project.Pictures))
                if (!Before.count(File))
                    New.insert(File);
            return !New.empty();
        },
        shortPause))
        << "the picture was not imported";

    // File > Open: the save question, No, then the file dialog cancelled.
    std::optional<XWindow> Question;
    ASSERT_TRUE(untilDoneAsking([&] { return (Question = MessageBoxShown(Display)).has_value(); },
                                [&](bool) { Kaleon->ChooseMenuItem(0, 3); }))
        << "Open did not ask to save the changed project";
    ASSERT_TRUE(pressKeys(Display, *Question, {"n"}));
    const std::string OpenTitle = show::LLStr(85);
    std::optional<XWindow> Open;
    ASSERT_TRUE(untilDone([&] { return (Open = FocusedWindow(Display, OpenTitle)).has_value(); },
                          shortPause))
        << "no file dialog after No";
    ASSERT_TRUE(untilDoneAsking([&] { return findWindows(Display, OpenTitle).empty(); },
                                [&](bool) { pressKeys(Display, *Open, {"Escape"}); }));
    for (const fs::path& File : New)
        EXPECT_TRUE(fs::exists(File)) << File << " went with No, though the project stays open";

    // The project is still the changed one: Open asks again (Cancel keeps it).
    ASSERT_TRUE(untilDoneAsking([&] { return (Question = MessageBoxShown(Display)).has_value(); },
                                [&](bool) { Kaleon->ChooseMenuItem(0, 3); }))
        << "the project no longer counts as changed";
    ASSERT_TRUE(pressKeys(Display, *Question, {"Escape"}));
    ASSERT_TRUE(untilDone([&] { return !MessageBoxShown(Display); }, shortPause));
    for (const fs::path& File : New)
        EXPECT_TRUE(fs::exists(File));
    Kaleon->Process().signal(SIGKILL);
}

TEST_F(KaleonKeepsWhatWasMade, APictureFolderNamedGrusseIsTheFolderUsedNowAndAfterARestart) {
    if (runProgram({"which", "xclip"}).exitCode != 0)
        GTEST_SKIP() << "xclip is missing (scripts/install-deps installs it)";
    const std::string& Display = Desktop->Display();
    // The slide's picture lies in "Grüße", not in the folder the project names.
    const fs::path Greeting = Home / "Gr\xC3\xBC\xC3\x9F"
                                     "e";
    fs::create_directories(Greeting);
    for (const fs::path& File : pictureFiles(Project.Pictures))
        fs::rename(File, Greeting / File.filename());
    const std::vector<QRgb> Quarters(std::begin(DemoQuarters), std::end(DemoQuarters));
    {
        auto Kaleon = start({Project.File.string()});
        // Opening says the picture is missing.
        ASSERT_TRUE(untilDone([&] { return MessageBoxShown(Display).has_value(); }, shortPause));
        closeMessageBoxes(Display);
        std::vector<std::string> Titles{Project.File.filename().string()};
        Titles.insert(Titles.end(), ToolWindowTitles.begin(), ToolWindowTitles.end());
        ASSERT_FALSE(stillFrames(*Kaleon, Titles).empty()) << shownWindows(Display, Titles);
        const std::optional<XWindow> Screen = Kaleon->WaitForWindow("Virtual screen", WaitCapMs);
        ASSERT_TRUE(Screen);
        EXPECT_FALSE(shows(Display, *Screen, {DemoQuarters[0]}))
            << "the picture shows before it is found";

        // Options (at its first page), its paths page (the seventh), Tab
        // into the picture folder's field, the folder pasted over it, OK
        // with Return.
        std::optional<StartedProgram> Clipboard;
        ASSERT_TRUE(toClipboard(Display, Home, Greeting.string(), Clipboard));
        std::optional<XWindow> Options;
        ASSERT_TRUE(untilDoneAsking(
            [&] { return (Options = FocusedWindow(Display, show::LLStr(177))).has_value(); },
            [&](bool) { clickToolButton(*Kaleon, 0, 3); }));
        ASSERT_TRUE(pressKeys(Display, *Options,
                              {"ctrl+Tab", "ctrl+Tab", "ctrl+Tab", "ctrl+Tab", "ctrl+Tab",
                               "ctrl+Tab", "Tab", "ctrl+a", "ctrl+v", "Return"}));
        ASSERT_TRUE(
            untilDone([&] { return findWindows(Display, show::LLStr(177)).empty(); }, shortPause));
        EXPECT_TRUE(untilDone([&] { return shows(Display, *Screen, Quarters); }, shortPause))
            << "the virtual screen does not show the picture from the chosen folder";
        ASSERT_TRUE(save(*Kaleon));
        // The settings file follows the project file.
        std::string Saved;
        EXPECT_TRUE(untilDone(
            [&] {
                Saved = platform::IniFile(show::CfgFileName(Project.File))
                            .readString("Path", "PicPath", "");
                return Saved == Greeting.string();
            },
            shortPause))
            << Saved;
        // The close button's way out (SIGTERM): the project's name is kept
        // for the next start.
        Kaleon->Process().signal(SIGTERM);
        ASSERT_TRUE(Kaleon->Process().wait(WaitCapMs)) << Kaleon->LogText();
    }
    // The next start opens the project again: no picture is missing, and
    // the virtual screen shows it.
    auto Kaleon = start({});
    std::vector<std::string> Titles{Project.File.filename().string(), "Virtual screen"};
    ASSERT_FALSE(stillFrames(*Kaleon, Titles).empty())
        << shownWindows(Display, Titles) << Kaleon->LogText();
    EXPECT_FALSE(MessageBoxShown(Display)) << "a message at the start";
    const std::optional<XWindow> Screen = Kaleon->WaitForWindow("Virtual screen", WaitCapMs);
    ASSERT_TRUE(Screen);
    EXPECT_TRUE(untilDone([&] { return shows(Display, *Screen, Quarters); }, shortPause))
        << "after the restart the picture is not shown";
    Kaleon->Process().signal(SIGKILL);
}

TEST_F(KaleonKeepsWhatWasMade, TheMarkerListsDeleteTakesTheMarkerTheKeysMovedTo) {
    const std::string& Display = Desktop->Display();
    auto Kaleon = start({Project.File.string()});
    ASSERT_TRUE(Kaleon->WaitForPlacedWindows(Project.File.filename().string()))
        << Kaleon->LogText();
    const std::optional<TMarkerListShown> List = OpenMarkerList(*Kaleon);
    ASSERT_TRUE(List) << "no marker list";
    // A click on the first marker's name, Down to the second, Delete.
    ASSERT_TRUE(clickAt(Display, List->Window.left + 40, List->Window.top + List->FirstRowY));
    ASSERT_TRUE(pressKeys(Display, List->Window, {"Down", "Delete"}));
    ASSERT_TRUE(save(*Kaleon));
    EXPECT_EQ(MarkerNamesOf(Project.File), std::vector<std::string>{"First"})
        << "Delete did not take the marker the keys moved to";
    Kaleon->Process().signal(SIGKILL);
}

} // namespace
