#pragma once
// Inside the wave devices: what stands behind one device number (an ALSA
// PCM, or the virtual device). The list of this run holds them
// (platform/wave_device_list.h); the wave functions open streams over the
// ports they make (platform/wave_stream.h).

#include "platform/wave_device.h"
#include "platform/wave_port.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {

class WaveDriver {
public:
    virtual ~WaveDriver() = default;
    virtual std::string productName() const = 0;
    virtual MMRESULT caps(bool Output, WaveCaps& Caps) = 0;
    /// Whether the device plays (records) Format at exactly its rate.
    virtual MMRESULT query(bool Output, const WaveFormatEx& Format) = 0;
    virtual MMRESULT openPort(bool Output, const WaveFormatEx& Format,
                              std::unique_ptr<WavePort>& Port) = 0;
};

class VirtualWaveDevice;

/// The lists of a run (platform/wave_device_list.h).
struct WaveDeviceLists {
    std::vector<std::shared_ptr<WaveDriver>> outputs;
    std::vector<std::shared_ptr<WaveDriver>> inputs;
    std::shared_ptr<WaveDriver> outputMapper; ///< nullptr without devices
    std::shared_ptr<WaveDriver> inputMapper;
    std::shared_ptr<VirtualWaveDevice> virtualDevice;
};

/// The lists in force, built on first use. Any thread.
std::shared_ptr<const WaveDeviceLists> currentWaveDeviceLists();

} // namespace platform
