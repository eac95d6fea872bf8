// A project's settings file: every option, the window layout and the list
// of slides with pictures read from it, then written back. The layout must
// come out whole, fitted to the screen, with every window at least its
// smallest size and off the main window's menu bar (or not at all: the
// standard layout then), on a screen without a window manager and on one
// whose frames have title bars; the list holds only slides of the project
// and reads back the same.
#include "fuzz/fuzz_support.h"
#include "mainwin/layout_store.h"
#include "show/settings.h"
#include "show/slide_pictures.h"

#include "platform/ini_file.h"

#include <cstdlib>
#include <optional>

namespace {

bool onScreen(const engine::TRect& r, int32_t w, int32_t h) {
    return r.Left >= 0 && r.Top >= 0 && r.Right <= w && r.Bottom <= h && r.Left <= r.Right &&
           r.Top <= r.Bottom;
}

bool covers(const engine::TRect& r, const engine::TRect& band) {
    return r.Left < band.Right && r.Right > band.Left && r.Top < band.Bottom && r.Bottom > band.Top;
}

void checkLayout(const mainwin::TStoredLayout& layout, const mainwin::TLayoutScreen& screen) {
    const std::optional<mainwin::TLayoutPlan> held = mainwin::PlanOfStoredLayout(layout, screen);
    if (!held)
        std::abort(); // a layout read fitted fits again
    const mainwin::TLayoutPlan& plan = *held;
    if (!plan.LaneRows || !mainwin::IsLaneOrder(*plan.LaneRows))
        std::abort();
    if (plan.MainWidth < screen.MainMinWidth || plan.MainLeft + plan.MainWidth > screen.Width)
        std::abort();
    const engine::TRect band =
        mainwin::MenuBand(plan.MainLeft, plan.MainTop, plan.MainWidth, screen);
    const mainwin::TWindowMinimums& min = screen.Minimums;
    const mainwin::TWindowPlacement& c = plan.Controller;
    // A window the layout does not place (no cutter place, no controller
    // place) has nothing to check: any stand-in rectangle could meet the
    // bars of a main window placed anywhere on the screen.
    const std::optional<engine::TRect> controller =
        c.Valid ? std::optional(engine::TRect{c.Left, c.Top, c.Left + c.Width, c.Top + c.Height})
                : std::nullopt;
    const std::pair<std::optional<engine::TRect>, mainwin::TMinSize> windows[] = {
        {plan.MarkerList.Rect, min.MarkerList},
        {plan.TitleEditor.Rect, min.TitleEditor},
        {plan.LightTable.Rect, min.LightTable},
        {plan.CutterWindowRect, min.Cutter},
        {controller, min.Controller}};
    for (const auto& [placed, smallest] : windows) {
        if (!placed)
            continue;
        const engine::TRect& r = *placed;
        if (!onScreen(r, screen.Width, screen.Height) || covers(r, band) ||
            r.Width() < smallest.Width || r.Height() < smallest.Height)
            std::abort();
    }
    if (plan.Tray.Rows < 1 || plan.Tray.Rows > mainwin::TrayMaxRows || plan.Arranger.Lanes < 0 ||
        plan.Arranger.Lanes > mainwin::LaneRowCount ||
        plan.Tray.Left + plan.Tray.Width > screen.Width ||
        plan.Arranger.Left + plan.Arranger.Width > screen.Width)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto project = fuzzsupport::workDir() / "show.kls";
    fuzzsupport::writeFile(show::CfgFileName(project), {data, size});
    show::ReadOptionsFromCfg(project);
    show::WriteOptionsToCfg(project);

    mainwin::TLayoutScreen bare{1024, 768, 110, 420, 40};
    bare.Minimums.Arranger = {400, 180};
    bare.Minimums.Controller = {120, 60};
    bare.Minimums.TitleEditor = {166, 220};
    // Under a window manager: frames with title bars (windows moved by the
    // fitting keep clear of them), the virtual screen's size at its scale.
    mainwin::TLayoutScreen framed = bare;
    framed.Frame = {1, 20, 1, 1};
    framed.VirtualScreen = {326, 241};
    framed.TrayExtraHeight = 40;
    framed.Minimums.LightTable = {54, 38};
    for (const mainwin::TLayoutScreen& screen : {bare, framed})
        if (const auto layout = mainwin::LoadLayoutFromCfg(project, screen)) {
            checkLayout(*layout, screen);
            mainwin::SaveLayoutToCfg(project, *layout);
            // What a project writes reads back the same.
            if (mainwin::LoadLayoutFromCfg(project, screen) != layout)
                std::abort();
        }

    // The project's slides: a few in a tray and on the light table.
    show::Dias.Clear();
    for (uint32_t id = 1; id <= 24; ++id)
        show::Dias.SetDia(id % 2 == 0 ? show::LightTableTray : 0, int32_t(id),
                          std::make_shared<show::TDia>(id));
    show::ReadPicturedSlides(platform::IniFile(show::CfgFileName(project)), show::Dias);
    const std::set<uint32_t> pictured = show::PicturedSlideIDs;
    for (const uint32_t id : pictured)
        if (id < 1 || id > 24)
            std::abort();
    {
        platform::IniFile settings(show::CfgFileName(project));
        show::WritePicturedSlides(settings, show::Dias);
        settings.updateFile();
    }
    show::ReadPicturedSlides(platform::IniFile(show::CfgFileName(project)), show::Dias);
    if (show::PicturedSlideIDs != pictured)
        std::abort();
    show::Dias.Clear();
    return 0;
}
