#pragma once
// What the tests of the real main window share: a fresh home (registry,
// settings files) per test, the settings of a new installation, the
// language texts, the virtual sound device, the program's own composition
// (every hook it installs, then the main window), and the main window's
// dialog hooks answering from what the test sets and recording what they
// were asked, so no test waits on a dialog.

#include "mainwin/tests/fresh_start.h"
#include "mainwin/ui/main_form.h"
#include "mainwin/ui/program_start.h"
#include "mainwin/ui/slide_tools.h"

#include "arranger/arranger_model.h"
#include "arranger/dia_panel_model.h"
#include "arranger/ui/arranger_form.h"
#include "show/cue.h"
#include "show/dia.h"
#include "show/dias.h"

#include "platform/main_thread.h"
#include "platform/qt_modal.h"
#include "platform/user_message.h"
#include "platform/testing/wait_cap.h"
#include "platform/wave_device_list.h"

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QMenu>

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace mainwin::testing {

/// The first of Queue, taken off it; Otherwise when it is empty.
template <typename T, typename U> U takeNext(std::deque<T>& Queue, U Otherwise) {
    if (Queue.empty())
        return Otherwise;
    U Next = std::move(Queue.front());
    Queue.pop_front();
    return Next;
}

/// The main window as the program makes and shows it, made before each
/// test; a test varies the set-up through the members below, set in its
/// fixture's constructor, and the answers it gives through them as it goes.
class MainFormFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Home = freshStart();
        if (!CreateInSetUp)
            return;
        create();
        if (HasFatalFailure() || !CloseFirstToolWindows)
            return;
        // A first start opens layout V's tool windows.
        Form->SlideTools().CloseAll();
        settle();
    }
    void TearDown() override {
        Form.reset();
        TMainForm::SetDialogs({});
        settle();
        platform::processPostedTasks();
        show::Dias.Clear();
        // The program's message boxes would wait for a click in the tests
        // of this process that make no main window.
        if (Composed)
            platform::setUserMessageHandler({});
    }

    /// The main window as the program makes and shows it: the program's
    /// composition, the test's answers in place of the dialogs, the start.
    void create() {
        compose();
        answer();
        start();
    }
    /// The program's composition: its hooks and the main window, not yet
    /// created.
    void compose() {
        Form = ComposeProgram(*qApp);
        Composed = true;
    }
    /// The test's answers in place of the program's dialogs and boxes.
    void answer() {
        TMainForm::SetDialogs(dialogs());
        platform::setUserMessageHandler([this](std::string_view Text) { UserMessages.emplace_back(Text); });
        installStandIns();
    }
    /// The program's start: the main window created and shown.
    void start() {
        ASSERT_TRUE(StartProgram(*Form, {}));
        settle();
    }
    /// Where a test puts its own in place of more of the program's hooks
    /// (after the composition, before the start).
    virtual void installStandIns() {}
    /// Windows closed by the user are deleted later, by the event loop.
    static void settle() {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    /// Runs the window events, deferred deletes and posted work until Done
    /// holds (real time guard).
    static bool pumpUntilDone(const std::function<bool()>& Done,
                              int TimeoutMs = platform::testsupport::WaitCapMs) {
        const auto Guard = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
        while (!Done()) {
            if (std::chrono::steady_clock::now() > Guard)
                return false;
            QApplication::processEvents();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            platform::waitForPostedTasks(2);
        }
        return true;
    }

    arranger::TArrangerModel& arranger() { return Form->ArrangerForm()->Model(); }
    /// A slide of the program's store in (Tray, Slot) whose picture, written
    /// into the picture folder in force, is all Colour.
    show::TDiaRef plainSlide(int32_t Tray, int32_t Slot, QRgb Colour, show::TDiaRef Dia = nullptr) {
        QImage Picture(192, 128, QImage::Format_RGB32);
        Picture.fill(Colour);
        const std::filesystem::path Bitmap = Home / ("plain-" + std::to_string(Colour) + ".bmp");
        EXPECT_TRUE(Picture.save(QString::fromStdString(Bitmap.string()), "BMP"));
        if (!Dia)
            Dia = std::make_shared<show::TDia>();
        EXPECT_TRUE(Dia->ImportPicture(Bitmap));
        show::Dias.SetDia(Tray, Slot, Dia);
        return Dia;
    }
    /// A cue of the slide on slide lane Lane, at full brightness from Start to End.
    void addCue(int32_t Lane, const show::TDiaRef& Dia, int32_t Start, int32_t End) {
        show::TCue Cue;
        Cue.SetTimes(Start, Start, End, End);
        Cue.Dia = Dia;
        ASSERT_TRUE(arranger().SlideLane(Lane).AddCue(Cue));
    }
    /// The Window menu as the user opens it.
    void openWindowMenu() { emit Form->WindowMenu().aboutToShow(); }

    /// The name the file dialog gives: the next of Names, none (cancel)
    /// when they have run out.
    virtual std::optional<std::filesystem::path> fileName(const TFileDialog&) {
        return takeNext(Names, std::optional<std::filesystem::path>());
    }

    std::filesystem::path Home;
    platform::ScopedWaveDevices Devices{"virtual"};
    std::unique_ptr<TMainForm> Form;

    // Set before SetUp (in the test's constructor).
    /// Whether SetUp makes the main window; otherwise the test calls create().
    bool CreateInSetUp = true;
    /// Whether the tool windows a first start opens are closed before the test.
    bool CloseFirstToolWindows = false;
    /// The program's composition ran in this test.
    bool Composed = false;

    /// The questions' answers in turn; Answer when they have run out.
    std::deque<TAnswer> Answers;
    TAnswer Answer = TAnswer::Cancel;
    /// The file dialog's names in turn (see fileName).
    std::deque<std::filesystem::path> Names;
    /// The folder the folder dialog gives; none: the user cancels.
    std::optional<std::string> Folder;

    // What the window asked and said.
    std::vector<std::string> Questions;
    std::vector<std::string> Messages;
    /// What code without windows told the user.
    std::vector<std::string> UserMessages;
    std::vector<TFileDialog> FileDialogs;
    std::vector<std::string> FolderTitles;
    /// The window-modal windows opened, in turn; dialogs among them are open.
    std::vector<QWidget*> Modals;

private:
    TMainDialogs dialogs() {
        TMainDialogs Dialogs;
        Dialogs.Ask = [this](QWidget*, const std::string& Text, bool) {
            Questions.push_back(Text);
            return takeNext(Answers, Answer);
        };
        Dialogs.Message = [this](QWidget*, const std::string& Text, TMessageKind) {
            Messages.push_back(Text);
        };
        Dialogs.FileName = [this](QWidget*, const TFileDialog& Dialog, bool) {
            FileDialogs.push_back(Dialog);
            return fileName(Dialog);
        };
        Dialogs.OpenModal = [this](QWidget* Window) {
            Modals.push_back(Window);
            if (auto* Dialog = qobject_cast<QDialog*>(Window))
                platform::openModal(*Dialog);
        };
        Dialogs.PickFolder = [this](QWidget*, const std::string& Title, const std::string&) {
            FolderTitles.push_back(Title);
            return Folder;
        };
        return Dialogs;
    }
};

} // namespace mainwin::testing
