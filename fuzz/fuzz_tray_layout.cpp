// The tray window's rows in a project's settings file: whatever the
// section holds, every row shows a tray A to P from an offset that keeps a
// whole row of cells within the tray. The first byte chooses the columns.
#include "slides/tray_window_model.h"

#include "fuzz/fuzz_support.h"
#include "show/option_store.h"

#include "platform/ini_file.h"
#include "platform/main_thread.h"

#include <cstdlib>

namespace {

void require(bool Holds) {
    if (!Holds)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool mainThread = (platform::setMainThread(), true);
    (void)mainThread;
    static slides::TSlideWindowHostStub host;
    fuzzsupport::Input input(data, size);
    slides::TTrayWindowModel model(host);
    model.SetColumns(slides::TTrayWindowModel::MinColumns + input.byte() % 28);
    const auto file = fuzzsupport::workDir() / "show.cfg";
    fuzzsupport::writeFile(file, input.rest());
    platform::IniFile ini(file);
    show::IniOptionStore store(ini);
    model.LoadLayout(store);
    for (int32_t row = 0; row < slides::TTrayWindowModel::RowCount; ++row) {
        require(model.GetRowTray(row) >= 0 && model.GetRowTray(row) < show::TDias::TrayCount);
        require(model.GetColOffset(row) >= 0);
        require(model.GetColOffset(row) + model.Columns() <= show::TDias::TraySlots);
    }
    return 0;
}
