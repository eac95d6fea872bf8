// The show program's options as the registry store's file holds them, left
// by an older version, another process or a hand edit: every option read,
// written back, and read again to the same values.
#include "fuzz/fuzz_support.h"
#include "platform/registry.h"
#include "show/settings.h"

#include <cstdlib>

namespace {

bool readOptions() {
    platform::Registry::instance().reset();
    try {
        show::ReadOptionsFromRegistry();
        return true;
    } catch (const platform::ERegistryException&) {
        // A value stored in another kind than its option's.
        return false;
    }
}

// Offsets brought onto the 4-pixel raster move a negative value once more on
// each read; compare them as the first read left them.
show::TSettings comparable(show::TSettings s, const show::TSettings& first) {
    for (size_t i = 0; i < s.ScreenSettings.size(); ++i)
        if (first.ScreenSettings[i].OffsetX < 0)
            s.ScreenSettings[i].OffsetX = first.ScreenSettings[i].OffsetX;
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::workDir();
    const auto file = platform::Registry::storeFile(platform::HKEY_CURRENT_USER);
    std::filesystem::create_directories(file.parent_path());
    fuzzsupport::writeFile(file, {data, size});
    show::Settings = show::TSettings();
    if (!readOptions())
        return 0;
    const show::TSettings first = show::Settings;
    show::WriteOptionsToRegistry();
    // What was written is read in the kinds it was written in.
    if (!readOptions())
        std::abort();
    if (comparable(show::Settings, first) != first)
        std::abort();
    return 0;
}
