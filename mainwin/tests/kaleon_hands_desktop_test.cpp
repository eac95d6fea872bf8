// The show program under a window manager (openbox), driven as a hand
// drives it: every window answers the mouse and the keyboard after a menu,
// a dialog or a question. A cue right-clicked (its menu closed with Escape)
// or double-clicked (its editor closed with OK) is dragged by the next
// left press; a picture's path typed into the dialog a double click on a
// tray slot opens, as soon as it shows, imports the picture, ten times in
// a row; and while the marker list's question is up, the main window's
// menus do not open.

#include "mainwin/testing/managed_desktop.h"
#include "mainwin/testing/program_session.h"

#include "slides/tray_window_model.h"

#include "platform/testing/run_program.h"
#include "platform/testing/test_home.h"
#include "platform/testing/wait_cap.h"
#include "platform/testing/x_session.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace mainwin::testing;
using namespace platform::testsupport;

/// The lanes' grey and an element's face (an active cue, a sample).
constexpr uint32_t LaneGrey = 0x808080;
constexpr uint32_t ElementFace = 0xC0C0C0;

/// Where an element stands in the arranger's window.
struct TElementBox {
    int32_t Left = 0, Right = 0, Top = 0, Bottom = 0;
    int32_t CentreX() const { return (Left + Right) / 2; }
    int32_t CentreY() const { return (Top + Bottom) / 2; }
};

/// The widest element that stands on the lanes' grey at both ends and that
/// no marker line crosses (a press there could take the marker): in each
/// row the runs that are not the grey, between stretches of grey (a bevel's
/// shadow line of that grey is no lane, and a handle's shadow inside an
/// element is of that grey too), mostly in the element's face; runs with
/// the same ends over the height of an element are one. A cue running from
/// the time line's start has no grey before it.
std::optional<TElementBox> widestElement(const WindowPixels& Shown, uint32_t MarkerColour) {
    constexpr int32_t Grey = 3;
    constexpr int32_t Rows = 20;
    const auto greyFrom = [&](int32_t X, int32_t Y) {
        for (int32_t I = X; I < X + Grey; ++I)
            if (I < 0 || I >= Shown.width || Shown.at(I, Y) != LaneGrey)
                return false;
        return true;
    };
    struct TRuns {
        TElementBox Box;
        int32_t Count = 0;
        bool Marked = false;
    };
    std::map<std::pair<int32_t, int32_t>, TRuns> Found;
    for (int32_t Y = 0; Y < Shown.height; ++Y)
        for (int32_t X = Grey; X < Shown.width; ++X) {
            if (!greyFrom(X - Grey, Y) || Shown.at(X, Y) == LaneGrey)
                continue;
            int32_t End = X;
            int32_t Face = 0;
            bool Marked = false;
            for (; End < Shown.width && !greyFrom(End, Y); ++End) {
                Face += Shown.at(End, Y) == ElementFace;
                Marked = Marked || Shown.at(End, Y) == MarkerColour;
            }
            if (End < Shown.width && End - X >= 40 && Face * 2 > End - X) {
                TRuns& Runs = Found[{X, End}];
                if (Runs.Count++ == 0)
                    Runs.Box = TElementBox{X, End, Y, Y};
                Runs.Box.Bottom = Y + 1;
                Runs.Marked = Runs.Marked || Marked;
            }
            X = End;
        }
    std::optional<TElementBox> Best;
    for (const auto& [Ends, Runs] : Found)
        if (Runs.Count >= Rows && !Runs.Marked &&
            (!Best || Ends.second - Ends.first > Best->Right - Best->Left))
            Best = Runs.Box;
    return Best;
}

using KaleonHandsOnADesktop = DemoProjectDesktopTest;

TEST_F(KaleonHandsOnADesktop, EveryWindowAnswersTheMouseAndTheKeysAfterMenusDialogsAndQuestions) {
    XServer& X = Desktop->X;
    TKaleonSession Kaleon(KALEON_PROGRAM_FILE, X.display(), Home / "kaleon",
                          {Project.File.string()});
    ASSERT_TRUE(Kaleon.Started());
    ASSERT_TRUE(Kaleon.WaitForMainWindow(WaitCapMs)) << Kaleon.LogText() << X.state();
    // The arranger's caption names the project. Its window is looked up
    // afresh each time: the layout places it again once it is framed.
    std::optional<XWindow> Arranger;
    const auto arranger = [&] {
        return (Arranger = Kaleon.WaitForWindow(Project.File.filename().string(), WaitCapMs))
            .has_value();
    };
    ASSERT_TRUE(arranger()) << Kaleon.LogText();
    // A first start: layout V with every tool window, each placed once the
    // window manager has framed it.
    std::vector<std::string> Titles{Project.File.filename().string()};
    Titles.insert(Titles.end(), ToolWindowTitles.begin(), ToolWindowTitles.end());
    ASSERT_FALSE(stillFrames(Kaleon, Titles).empty())
        << shownWindows(X.display(), Titles) << Kaleon.LogText();

    // The widest element on the lanes is the stop cue (three seconds on
    // projector B, before the markers); the sample is a second long, and
    // the picture cue begins at the time line's start and the markers
    // cross it. The windows have found their places when the arranger and
    // the cue stand still.
    std::optional<TElementBox> Cue;
    const auto cueFound = [&] {
        std::optional<WindowPixels> Shown;
        return arranger() && (Shown = grabWindow(X.display(), *Arranger)) &&
               (Cue = widestElement(*Shown, Project.MarkerColour)).has_value();
    };
    const auto settled = [&] {
        const std::optional<XWindow> Window = Arranger;
        const std::optional<TElementBox> Box = Cue;
        return cueFound() && Window && *Window == *Arranger && Box && Box->Left == Cue->Left &&
               Box->Top == Cue->Top;
    };
    ASSERT_TRUE(untilDone(settled, shortPause)) << "no element on the lanes";
    const auto at = [&](int32_t X, int32_t Y) {
        return std::pair{Arranger->left + X, Arranger->top + Y};
    };
    // Drags the cue by Delta pixels and waits until it stands there (a
    // grid may take it a little farther or less far). It stays before the
    // first marker.
    const auto dragCue = [&](int32_t Delta) {
        const TElementBox Before = *Cue;
        const auto [FromX, FromY] = at(Before.CentreX(), Before.CentreY());
        EXPECT_TRUE(dragAt(X.display(), FromX, FromY, FromX + Delta, FromY, 1, {}));
        return untilDone(
            [&] {
                return cueFound() &&
                       std::abs(Cue->Left - Before.Left - Delta) < std::abs(Delta) / 2;
            },
            shortPause);
    };

    {
        SCOPED_TRACE("a right click's menu closed with Escape");
        const auto [CueX, CueY] = at(Cue->CentreX(), Cue->CentreY());
        ASSERT_TRUE(clickAt(X.display(), CueX, CueY, 3));
        ASSERT_TRUE(untilDone([&] { return Kaleon.MenuOpen(); }, shortPause))
            << "the cue's menu did not open";
        ASSERT_TRUE(pressKeys(X.display(), {"Escape"}));
        ASSERT_TRUE(untilDone([&] { return !Kaleon.MenuOpen(); }, shortPause));
        EXPECT_TRUE(dragCue(-30)) << "the first left drag after the menu does not move the cue";
    }
    {
        SCOPED_TRACE("a double click's editor closed with OK");
        const std::pair<int32_t, int32_t> CueAt = at(Cue->CentreX(), Cue->CentreY());
        // Again while no editor shows: on a busy machine the second click
        // may come too late to make a double click, as a slow hand's does.
        std::optional<XWindow> Editor;
        ASSERT_TRUE(untilDoneAsking(
            [&] { return (Editor = Kaleon.WaitForWindow("Slide cue editor", 0)).has_value(); },
            [&](bool) { clickAt(X.display(), CueAt.first, CueAt.second, 1, 2); }))
            << "no cue editor";
        ASSERT_TRUE(pressKeys(X.display(), *Editor, {"Return"}));
        ASSERT_TRUE(untilDone([&] { return findWindows(X.display(), "Slide cue editor").empty(); },
                              shortPause));
        EXPECT_TRUE(dragCue(30)) << "the first left drag after the editor does not move the cue";
    }

    {
        SCOPED_TRACE("ten pictures typed into the picture dialog of a double-clicked slot");
        const auto pictureFiles = [&] {
            return std::count_if(
                fs::directory_iterator(Project.Pictures), fs::directory_iterator(),
                [](const fs::directory_entry& E) { return E.path().extension() == ".klc"; });
        };
        const auto Before = pictureFiles();
        // The grid stands right of the tray letters and the left scroll
        // buttons; its third row shows tray C.
        constexpr int32_t GridLeft = 56;
        constexpr int32_t Row = 2;
        for (int32_t Slot = 1; Slot <= 10; ++Slot) {
            SCOPED_TRACE("slot " + std::to_string(Slot));
            const fs::path Bitmap = Home / ("picture" + std::to_string(Slot) + ".bmp");
            QImage Picture(192, 128, QImage::Format_RGB32);
            Picture.fill(qRgb(20 * Slot, 200 - 15 * Slot, 90));
            ASSERT_TRUE(Picture.save(QString::fromStdString(Bitmap.string()), "BMP"));
            const std::optional<XWindow> Trays = Kaleon.WaitForWindow("Slide trays", WaitCapMs);
            ASSERT_TRUE(Trays);
            // Typed as soon as the dialog shows and has the keyboard; the
            // slot is double-clicked again while it does not (a double
            // click the busy machine split in two).
            const int32_t SlotX = Trays->left + GridLeft +
                                  slides::TTrayWindowModel::CellWidth * Slot +
                                  slides::TTrayWindowModel::CellWidth / 2;
            const int32_t SlotY = Trays->top + slides::TTrayWindowModel::CellHeight * Row +
                                  slides::TTrayWindowModel::CellHeight / 2;
            std::optional<XWindow> Dialog;
            ASSERT_TRUE(untilDoneAsking(
                [&] { return (Dialog = FocusedWindow(X.display(), "Import pictures")).has_value(); },
                [&](bool) { clickAt(X.display(), SlotX, SlotY, 1, 2); }))
                << "the picture dialog does not show with the keyboard";
            ASSERT_TRUE(typeText(X.display(), Bitmap.string()));
            // Return again while the dialog stays: on a busy machine the
            // field's completion list may open under the typing and take
            // the first Return, as it would take a hand's; or the folder's
            // list, read while the path was typed, may put a name of its
            // own in the field. A hand then types the path anew, here
            // every second time.
            int32_t Tries = 0;
            ASSERT_TRUE(untilDoneAsking(
                [&] { return findWindows(X.display(), "Import pictures").empty(); },
                [&](bool) {
                    if (++Tries % 2 == 0 && pressKeys(X.display(), *Dialog, {"ctrl+a"}))
                        typeText(X.display(), Bitmap.string());
                    pressKeys(X.display(), *Dialog, {"Return"});
                }))
                << "the typed path did not reach the dialog's file name field";
            ASSERT_TRUE(untilDone([&] { return pictureFiles() == Before + Slot; }, shortPause));
        }
    }

    {
        SCOPED_TRACE("the marker list's question");
        // Found while nothing else bears its title.
        const auto Main = Kaleon.WaitForMainWindow(WaitCapMs);
        ASSERT_TRUE(Main);
        // Marker > Find Marker shows the list with its first marker chosen.
        const std::optional<TMarkerListShown> Shown = OpenMarkerList(Kaleon);
        ASSERT_TRUE(Shown) << "no marker list";
        // Its menu: Edit Marker, then Delete Marker, which asks first.
        ASSERT_TRUE(
            clickAt(X.display(), Shown->Window.left + 40, Shown->Window.top + Shown->FirstRowY, 3));
        ASSERT_TRUE(untilDone([&] { return Kaleon.MenuOpen(); }, shortPause))
            << "the marker's menu did not open";
        ASSERT_TRUE(pressKeys(X.display(), {"Down", "Down", "Return"}));
        // The question is titled as the main window (the other windows add
        // their names before it), and framed.
        std::optional<XWindow> Question;
        const auto questionShown = [&] {
            Question.reset();
            for (const XWindow& W : findWindows(X.display(), Main->title))
                if (W.title == Main->title && W.id != Main->id && frameOf(X.display(), W))
                    Question = W;
            return Question.has_value();
        };
        ASSERT_TRUE(untilDone(questionShown, shortPause)) << "no question";
        const XWindow Asked = *Question;

        // A click on the main window's first menu; Escape answers No. Had
        // the menu opened, it would have taken the Escape, and the question
        // would stay.
        ASSERT_TRUE(clickAt(X.display(), Main->left + 15, Main->top + 8));
        ASSERT_TRUE(pressKeys(X.display(), Asked, {"Escape"}));
        bool MenuSeen = false;
        EXPECT_TRUE(untilDone(
            [&] {
                MenuSeen = MenuSeen || Kaleon.MenuOpen();
                return MenuSeen || !questionShown();
            },
            shortPause));
        EXPECT_FALSE(MenuSeen) << "a menu of the main window opened under the question";
        EXPECT_FALSE(questionShown()) << "the question is still up";
        EXPECT_FALSE(Kaleon.MenuOpen());
    }

    Kaleon.Process().signal(SIGKILL);
}

} // namespace
