// The program's composition as kaleon_main.cpp runs it: after the start,
// every hook that the table "Hooks" of docs/architecture.md says the
// program installs is the program's, whatever an earlier user of the
// process left in its place; the table and the checks here name the same
// hooks, so a hook added to either without the other fails here.

#include "mainwin/tests/main_form_fixture.h"

#include "arranger/ui/editor_dialogs.h"
#include "arranger/ui/input_query.h"
#include "arranger/ui/sample_cutter.h"
#include "cdcopy/ui/cd_form.h"
#include "cutter/ui/cutter_services.h"
#include "engine/mm_avi.h"
#include "engine/mm_cursor_ids.h"
#include "engine/ui/pointer_service.h"
#include "engine/ui/popup_service.h"
#include "mainwin/ui/toolbar_tools.h"
#include "show/dia.h"
#include "show/language_texts.h"
#include "show/ui/dia_cache.h"
#include "show/ui/show_cursors.h"
#include "slides/slide_collector.h"
#include "slides/ui/print_form.h"

#include "platform/busy_cursor.h"
#include "platform/main_thread.h"
#include "platform/user_message.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace {

using namespace mainwin;
namespace fs = std::filesystem;

/// What an earlier test could have left installed.
struct TStandIn {
    // Takes any arguments and does nothing, so one type fits every void handler slot; the checks
    // then use target<TStandIn>() to tell this leftover apart from whatever the program installs.
    template <typename... A> void operator()(A&&...) const {}
};
// The same for hooks that return bool: it answers false to anything, and target<TStandInAnswer>()
// recognises it later.
struct TStandInAnswer {
    template <typename... A> bool operator()(A&&...) const { return false; }
};
// The service checks compare addresses, so these objects only need to exist and override the pure
// members with empty bodies.
struct TStandInPopups : engine::TPopupService {
    void Popup(QMenu&, const QPoint&) override {}
};
struct TStandInPointer : engine::TPointerService {
    void MoveTo(const QPoint&) override {}
};
// A leftover collector of the wrong type: after the start the check requires a
// TArrangerSlideCollector, which this is not.
struct TStandInCollector : slides::TSlideCollector {
    void CollectVisibleSlides(slides::TVisibleSlideTable&, int32_t, bool) override {}
    void CollectSingleSlide(slides::TVisibleSlideTable&, const show::TDia*) override {}
};

/// The hooks of the table, each with whether the program installs one.
std::map<std::string, bool> tableOfHooks() {
    // If the file cannot be opened, getline fails at once and the map comes back empty, which the
    // ASSERT_FALSE after the checks reports.
    std::ifstream In(fs::path(KALEON_SOURCE_DIR) / "docs" / "architecture.md");
    std::map<std::string, bool> Rows;
    bool InSection = false;
    for (std::string Line; std::getline(In, Line);) {
        // Every level-two heading switches the section, so rows are taken only between "## Hooks"
        // and the next "## " heading.
        if (Line.starts_with("## "))
            InSection = Line == "## Hooks";
        // A hook row begins with "| `", so the name starts at index 3.
        if (!InSection || !Line.starts_with("| `"))
            continue;
        // Example: for "| `engine::SetPopupService` | main |", NameEnd is the closing backtick and
        // Column is the "| " after it.
        const size_t NameEnd = Line.find('`', 3);
        const size_t Column = Line.find("| ", NameEnd);
        // find from npos also yields npos, so this one test skips a row that has no closing
        // backtick as well as one that has no second column.
        if (NameEnd == std::string::npos || Column == std::string::npos)
            continue;
        // The row counts as installed unless its second cell starts with "none"; a name that
        // appears twice keeps its last row.
        Rows[Line.substr(3, NameEnd - 3)] = !Line.substr(Column + 2).starts_with("none");
    }
    return Rows;
}

class ProgramStart : public mainwin::testing::MainFormFixture {
protected:
    // The form is not created in SetUp, so the test can install its leftovers before compose(),
    // answer() and start() run in its own order.
    ProgramStart() { CreateInSetUp = false; }
};

// Every hook is first filled with a leftover that the checks can recognise, so a check passes only
// if the program's start replaced it.
TEST_F(ProgramStart, EveryHookTheTableNamesIsTheProgramsAfterTheStart) {
    TStandInPopups Popups;
    TStandInPointer Pointer;
    arranger::TEditorDialogs Editors;
    TStandInCollector Collector;
    engine::SetPopupService(&Popups);
    engine::SetPointerService(&Pointer);
    arranger::SetEditorDialogs(&Editors);
    slides::SetSlideCollector(&Collector);
    platform::setUserMessageHandler(TStandIn{});
    platform::setBusyCursorHandler(TStandIn{});
    engine::SetAVISaveOptionsHandler(TStandInAnswer{});
    arranger::SetInputQueryHook(TStandInAnswer{});
    // For this hook and the ones checked with a leading "!", the check passes only if the slot is
    // empty after composition, so these leftovers are non-empty on purpose.
    arranger::SetSampleCutterFactory([](QWidget*) { return std::unique_ptr<arranger::TSampleCutterWindow>(); });
    cutter::CutterDialogs().Error = TStandIn{};
    cdcopy::ui::TCDForm::SetSaveDialogHook([](QWidget*) { return std::optional<QString>(); });
    slides::TPrintForm::Clock = [] { return std::time_t(0); };
    TToolbarTools::SetHelpOpener(TStandInAnswer{});
    // The leftover Ask answers Cancel; the check requires InstalledDialogs().Ask to be empty after
    // composition.
    TMainDialogs LeftOver;
    LeftOver.Ask = [](QWidget*, const std::string&, bool) { return TAnswer::Cancel; };
    TMainForm::SetDialogs(LeftOver);
    // Both cursors are set to the arrow, and the check requires shapes other than the arrow for
    // both ids.
    show::SetScreenCursor(engine::crMMGrip, QCursor(Qt::ArrowCursor));
    show::SetScreenCursor(show::crZoom, QCursor(Qt::ArrowCursor));
    // With the library freed, LanguageLibraryPresent() can only be true if the composition loaded
    // it again.
    show::FreeLanguageLibrary();
    show::TDia::SetPicFolder((Home / "left over").string());

    // Each check: the program's own is in force. Those of the main
    // window's creation run after the start, the others right after the
    // composition (the test's answers come between).
    const auto exchanged = [](auto Set) {
        // Set({}) installs an empty handler and returns the previous one, and that one is put back
        // at once, so a check leaves the installed handler as it found it.
        auto Installed = Set({});
        Set(Installed);
        return Installed;
    };
    using TCheck = std::function<bool()>;
    // These checks run right after compose(), before answer() and start().
    const std::map<std::string, TCheck> AfterComposition{
        {"platform::setMainThreadPoster",
         [] {
             bool Ran = false;
             // Ran becomes true only if the installed poster queues the call where processEvents()
             // runs it.
             platform::postToMainThread([&Ran] { Ran = true; });
             QCoreApplication::processEvents();
             return Ran; // Qt's loop delivered it
         }},
        {"platform::setUserMessageHandler",
         [&] {
             const auto H = exchanged(platform::setUserMessageHandler);
             // The handler must be present and must not be the TStandIn left in place above.
             return H && !H.target<TStandIn>();
         }},
        {"platform::setBusyCursorHandler",
         [&] {
             const auto H = exchanged(platform::setBusyCursorHandler);
             return H && !H.target<TStandIn>();
         }},
        {"show::LoadLanguageLibrary", [] { return show::LanguageLibraryPresent(); }},
        {"show::SetScreenCursor",
         [] {
             return show::ScreenCursor(engine::crMMGrip).shape() != Qt::ArrowCursor &&
                    show::ScreenCursor(show::crZoom).shape() != Qt::ArrowCursor;
         }},
        {"engine::SetAVISaveOptionsHandler",
         [&] {
             const auto H = exchanged(engine::SetAVISaveOptionsHandler);
             return H && !H.target<TStandInAnswer>();
         }},
        {"engine::SetPopupService", [&] { return &engine::PopupService() != &Popups; }},
        {"engine::SetPointerService", [&] { return &engine::PointerService() != &Pointer; }},
        {"arranger::SetEditorDialogs", [&] { return &arranger::EditorDialogs() != &Editors; }},
        {"arranger::SetInputQueryHook", [&] { return !exchanged(arranger::SetInputQueryHook); }},
        {"arranger::SetSampleCutterFactory", [] { return !arranger::InstalledSampleCutterFactory(); }},
        {"cutter::CutterDialogs",
         [] { return cutter::CutterDialogs().Error && !cutter::CutterDialogs().Error.target<TStandIn>(); }},
        {"cdcopy::ui::TCDForm::SetSaveDialogHook",
         [] { return !cdcopy::ui::TCDForm::InstalledSaveDialogHook(); }},
        {"slides::TPrintForm::Clock", [] { return !slides::TPrintForm::Clock && !slides::TPrintForm::AskPdfFile; }},
        {"mainwin::TToolbarTools::SetHelpOpener", [] { return !TToolbarTools::InstalledHelpOpener(); }},
        {"mainwin::TMainForm::SetDialogs", [] { return !TMainForm::InstalledDialogs().Ask; }},
    };
    // These hooks are set while the main window is created, so they are checked only after
    // start().
    const std::map<std::string, TCheck> AfterStart{
        {"slides::SetSlideCollector",
         [this] {
             const auto* Installed = dynamic_cast<slides::TArrangerSlideCollector*>(slides::SlideCollector());
             return Installed && &Installed->Arranger() == &Form->ArrangerForm()->Model();
         }},
        {"show::DiaCache", [] { return show::DiaCache != nullptr; }},
        {"show::TDia::SetPicFolder", [this] { return show::TDia::PicFolder() != Home / "left over/"; }},
    };

    // compose, then the composition checks, then answer and start, then the start checks, as the
    // comment above the checks describes.
    compose();
    // A std::set reports each failing name once, in sorted order.
    std::set<std::string> Failed;
    for (const auto& [Name, Check] : AfterComposition)
        if (!Check())
            Failed.insert(Name);
    answer();
    start();
    for (const auto& [Name, Check] : AfterStart)
        if (!Check())
            Failed.insert(Name);
    std::string Names;
    for (const std::string& Name : Failed)
        Names += " " + Name;
    EXPECT_TRUE(Failed.empty()) << "not the program's after the start:" << Names;
    // Collector is a local that dies with this test, so if it is still installed it is removed,
    // keeping a dangling pointer away from later tests.
    if (slides::SlideCollector() == &Collector)
        slides::SetSlideCollector(nullptr);

    // The table is read after the checks, so it can be compared with both maps in each direction.
    const std::map<std::string, bool> Table = tableOfHooks();
    ASSERT_FALSE(Table.empty()) << "no table of hooks in docs/architecture.md";
    // First direction: every row that the program installs must have a check in one of the two
    // maps.
    for (const auto& [Name, Installed] : Table) {
        if (Installed) {
            EXPECT_TRUE(AfterComposition.count(Name) || AfterStart.count(Name))
                << Name << " is installed by the program, the table says, but nothing checks it";
        }
    }
    // Second direction: every checked name must be in the table, marked as installed; a row marked
    // "none" fails here too.
    for (const auto* Checks : {&AfterComposition, &AfterStart})
        for (const auto& Entry : *Checks) {
            const auto Row = Table.find(Entry.first);
            EXPECT_TRUE(Row != Table.end() && Row->second)
                << Entry.first << " is checked here but not in the table as one the program installs";
        }
}

} // namespace
