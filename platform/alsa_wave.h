#pragma once
// Inside the wave devices: ALSA's PCM devices (libasound). The list comes
// from ALSA's device hints; a device is opened by its PCM name, so plug
// devices convert and plugins such as "file" work as any other.

#include "platform/wave_driver.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {

struct AlsaPcmHint {
    std::string name;        ///< the PCM name ALSA opens
    std::string description; ///< its description, lines joined
    bool output = false;
    bool input = false;
};

/// The PCM devices ALSA's hints list, in their order. "null" is left out:
/// it discards what it plays and is no sound card.
std::vector<AlsaPcmHint> alsaPcmHints();

/// The driver for one PCM name.
std::shared_ptr<WaveDriver> makeAlsaDriver(std::string PcmName, std::string ProductName);

} // namespace platform
