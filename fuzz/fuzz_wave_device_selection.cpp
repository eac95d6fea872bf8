// The wave device selection from the environment or audio.ini: any text
// either selects nothing or one well-formed device.
#include "platform/wave_device_list.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto selection = platform::parseWaveDeviceSelection(text);
    if (!selection)
        return 0;
    if (selection->kind == platform::WaveDeviceSelection::Kind::Alsa && selection->alsaName.empty())
        std::abort();
    return 0;
}
