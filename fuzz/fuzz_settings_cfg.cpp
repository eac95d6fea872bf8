// A project's settings file: every option and the window layout read from
// it, then written back. The layout must come out whole and on the screen.
#include "fuzz/fuzz_support.h"
#include "mainwin/layout_store.h"
#include "show/settings.h"

#include <cstdlib>

namespace {

bool onScreen(const engine::TRect& r, int32_t w, int32_t h) {
    return r.Left >= 0 && r.Top >= 0 && r.Right <= w && r.Bottom <= h && r.Left <= r.Right && r.Top <= r.Bottom;
}

void checkLayout(const mainwin::TStoredLayout& layout, const mainwin::TLayoutScreen& screen) {
    const mainwin::TLayoutPlan plan = mainwin::PlanOfStoredLayout(layout, screen);
    if (!plan.LaneRows || !mainwin::IsLaneOrder(*plan.LaneRows))
        std::abort();
    for (const engine::TRect& r : {plan.MarkerList.Rect, plan.TitleEditor.Rect, plan.LightTable.Rect,
                                   plan.CutterWindowRect.value_or(engine::TRect{})})
        if (!onScreen(r, screen.Width, screen.Height))
            std::abort();
    if (plan.Tray.Rows < 1 || plan.Tray.Rows > mainwin::TrayMaxRows || plan.Arranger.Lanes < 0 ||
        plan.Arranger.Lanes > mainwin::LaneRowCount || plan.Tray.Left + plan.Tray.Width > screen.Width ||
        plan.Arranger.Left + plan.Arranger.Width > screen.Width)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto project = fuzzsupport::workDir() / "show.kls";
    fuzzsupport::writeFile(show::CfgFileName(project), {data, size});
    show::ReadOptionsFromCfg(project);
    show::WriteOptionsToCfg(project);

    const mainwin::TLayoutScreen screen{1024, 768, 110};
    if (const auto layout = mainwin::LoadLayoutFromCfg(project, screen)) {
        checkLayout(*layout, screen);
        mainwin::SaveLayoutToCfg(project, *layout);
        // What a project writes reads back the same.
        if (mainwin::LoadLayoutFromCfg(project, screen) != layout)
            std::abort();
    }
    return 0;
}
