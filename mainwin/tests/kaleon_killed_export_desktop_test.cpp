// The show program under a window manager (openbox), killed in the middle
// of a CompactFlash export as a crash or a pulled plug kills it: the
// rendered wave's part file in the program's temporary folder goes at the
// next start, the cue file's part file on the card at the next export to
// that card, and nothing else there is touched.

#include "mainwin/testing/managed_desktop.h"
#include "mainwin/testing/program_session.h"

#include "control/show_file.h"
#include "control/testing/windowless_show_document.h"
#include "show/cue.h"
#include "show/dia.h"
#include "show/settings.h"

#include "platform/temp_file.h"
#include "platform/testing/run_program.h"
#include "platform/testing/test_home.h"
#include "platform/testing/wait_cap.h"
#include "platform/testing/x_session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace mainwin::testing;
using namespace platform::testsupport;

/// The part files in Folder (names as createFileBeside makes them).
std::vector<fs::path> partFiles(const fs::path& Folder) {
    std::vector<fs::path> Found;
    std::error_code Ec;
    for (fs::directory_iterator It(Folder, Ec), End; !Ec && It != End; It.increment(Ec))
        if (platform::PartFileTarget(It->path().filename().string()))
            Found.push_back(It->path());
    return Found;
}

uintmax_t sizeOf(const fs::path& File) {
    std::error_code Ec;
    const uintmax_t Size = fs::file_size(File, Ec);
    return Ec ? 0 : Size;
}

/// A show of one slide cue twenty minutes long: its render takes long
/// enough to be caught in the middle.
fs::path writeLongShow(const fs::path& Folder) {
    fs::create_directories(Folder);
    control::testing::TWindowlessShowDocument Doc;
    auto Dia = std::make_shared<show::TDia>();
    Doc.SlideStore.SetDia(0, 1, Dia);
    show::TCue Cue;
    Cue.SetTimes(0, 1000, 20 * 60000, 20 * 60000 - 1000);
    Cue.Dia = Dia;
    EXPECT_TRUE(Doc.Arranger.SlideLane(0).AddCue(Cue));
    return control::WriteShowFile(Doc, Folder / "long.kl5", true);
}

using KaleonKilledExportOnADesktop = ManagedDesktopTest;

TEST_F(KaleonKilledExportOnADesktop, TheNextStartAndTheNextExportRemoveWhatItLeft) {
    XServer& X = Desktop->X;
    const fs::path Project = writeLongShow(Home / "show");
    const fs::path Card = Home / "card";
    fs::create_directories(Card);
    // What the user keeps on the card and in the temporary folder stays.
    const fs::path ProgramHome = Home / "kaleon";
    const fs::path TempFolder = ProgramHome / "tmp";
    std::ofstream(Card / "other.qno") << "the user's";
    std::ofstream(Card / ".notes.txt-0123abcd.part") << "the user's";

    // Opens the export dialog, puts the card in its field and starts.
    const auto startExport = [&](TKaleonSession& Kaleon) {
        // File > TOLP/SURN, the dialog with the keyboard in its first field.
        ASSERT_TRUE(untilDone([&] { return Kaleon.ChooseMenuItem(0, 13); }, shortPause));
        const std::optional<XWindow> Dialog =
            WaitForFocusedWindow(X.display(), "CompactFlash export");
        ASSERT_TRUE(Dialog) << "the export dialog does not show with the keyboard";
        // The card is the third field; Start comes after the three "..."
        // buttons and the signal modes.
        ASSERT_TRUE(pressKeys(X.display(), *Dialog, {"Tab", "Tab", "ctrl+a"}));
        ASSERT_TRUE(typeText(X.display(), Card.string()));
        ASSERT_TRUE(pressKeys(X.display(), *Dialog, {"Tab", "Tab", "Tab", "Tab", "Tab", "space"}));
    };

    std::vector<fs::path> CueParts, WaveParts;
    {
        TKaleonSession Kaleon(KALEON_PROGRAM_FILE, X.display(), ProgramHome, {Project.string()});
        ASSERT_TRUE(Kaleon.Started());
        ASSERT_TRUE(Kaleon.WaitForMainWindow(WaitCapMs)) << Kaleon.LogText() << X.state();
        ASSERT_TRUE(Kaleon.WaitForPlacedWindows(Project.filename().string())) << Kaleon.LogText();
        startExport(Kaleon);
        if (HasFatalFailure())
            return;
        // Killed as soon as the render has written some of the show.
        ASSERT_TRUE(untilDone(
            [&] {
                CueParts = partFiles(Card);
                WaveParts = partFiles(TempFolder);
                return CueParts.size() == 2 && WaveParts.size() == 1 &&
                       sizeOf(WaveParts.front()) > 0;
            },
            [] { std::this_thread::sleep_for(std::chrono::milliseconds(5)); }))
            << "the export did not start: " << Kaleon.LogText();
        Kaleon.Process().signal(SIGKILL);
        ASSERT_TRUE(Kaleon.Process().wait(WaitCapMs).has_value());
    }
    std::erase(CueParts, Card / ".notes.txt-0123abcd.part");
    ASSERT_EQ(CueParts.size(), 1u);
    ASSERT_TRUE(fs::exists(WaveParts.front())) << "the kill left nothing to remove";
    EXPECT_TRUE(fs::exists(CueParts.front()));

    {
        TKaleonSession Kaleon(KALEON_PROGRAM_FILE, X.display(), ProgramHome, {Project.string()});
        ASSERT_TRUE(Kaleon.Started());
        ASSERT_TRUE(Kaleon.WaitForMainWindow(WaitCapMs)) << Kaleon.LogText() << X.state();
        EXPECT_FALSE(fs::exists(WaveParts.front())) << "the start left the killed render's wave";
        EXPECT_TRUE(fs::exists(CueParts.front())) << "the start reached the card";

        ASSERT_TRUE(Kaleon.WaitForPlacedWindows(Project.filename().string())) << Kaleon.LogText();
        startExport(Kaleon);
        if (HasFatalFailure())
            return;
        // The new export's parts come after the old ones went; Escape
        // cancels it and takes its own.
        ASSERT_TRUE(untilDone([&] { return !fs::exists(CueParts.front()); }, shortPause))
            << "the export left the killed export's cue file on the card";
        const std::optional<XWindow> Dialog =
            Kaleon.WaitForWindow("CompactFlash export", WaitCapMs);
        ASSERT_TRUE(Dialog);
        ASSERT_TRUE(pressKeys(X.display(), *Dialog, {"Escape"}));
        ASSERT_TRUE(untilDone(
            [&] { return findWindows(X.display(), "CompactFlash export").empty(); }, shortPause));
        ASSERT_TRUE(
            untilDone([&] { return partFiles(TempFolder).empty() && partFiles(Card).size() == 1; },
                      shortPause))
            << "part files left:" << [&] {
                   std::string Text;
                   for (const fs::path& Folder : {TempFolder, Card})
                       for (const fs::path& Part : partFiles(Folder))
                           Text += "\n  " + Part.string() + " (" + std::to_string(sizeOf(Part)) + " bytes)";
                   return Text;
               }() << "\n"
            << Kaleon.LogText();
        EXPECT_EQ(partFiles(Card).front(), Card / ".notes.txt-0123abcd.part");
        EXPECT_TRUE(fs::exists(Card / "other.qno"));
        Kaleon.Process().signal(SIGKILL);
    }
}

} // namespace
