// The arranger's section of a project's settings file: whatever it holds,
// the view loads inside the scroll range, never narrower than 2 ms per
// pixel of the lanes, with the locator in the range and the first lane on
// a lane there is. The first two bytes choose the lanes' width and height.
#include "arranger/arranger_model.h"
#include "fuzz/fuzz_support.h"
#include "platform/ini_file.h"
#include "platform/main_thread.h"

#include <cstdlib>

namespace {

struct Arranger {
    arranger::TWindowlessParts parts;
    arranger::TMainWindowStub main;
    arranger::TNoController controller;
    show::TShowSnapshotStore store;
    arranger::TArrangerModel model{parts.Parts(), main, controller, store};
};

void require(bool Holds) {
    if (!Holds)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool mainThread = (platform::setMainThread(), true);
    (void)mainThread;
    static Arranger arranger;
    fuzzsupport::Input input(data, size);
    const int32_t width = input.byte() * 16;
    const int32_t height = input.byte() * 8;
    arranger.model.ArrangerPanelResize(width, height);
    const auto file = fuzzsupport::workDir() / "show.cfg";
    fuzzsupport::writeFile(file, input.rest());
    arranger.model.LoadSettings(platform::IniFile(file));

    const arranger::TScrollPanelModel& hor = *arranger.parts.Parts().HorScrollPanel;
    const arranger::TLanePanelModel& lane = arranger.model.Lane(12);
    require(lane.DispMin() == hor.SliderMin() && lane.DispMax() == hor.SliderMax());
    require(hor.SliderMin() >= hor.RangeMin() && hor.SliderMax() <= hor.RangeMax());
    require(int64_t{hor.SliderMax()} - hor.SliderMin() >= 2 * int64_t{std::max(width, 1)} ||
            hor.SliderMax() - hor.SliderMin() == hor.RangeMax() - hor.RangeMin());
    require(arranger.model.Locator() >= hor.RangeMin() && arranger.model.Locator() <= hor.RangeMax());
    const arranger::TScrollPanelModel& vert = *arranger.parts.Parts().VertScrollPanel;
    require(vert.SliderMin() >= 0 && vert.SliderMin() <= arranger.model.VisibleLaneCount());
    require(arranger.model.VertShiftPixels() == arranger::LaneHeight * vert.SliderMin());
    return 0;
}
