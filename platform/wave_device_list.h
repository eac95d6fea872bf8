#pragma once
// Which wave devices this run has: one list per direction, built once, the
// first time a wave function asks. Device numbers index these lists.
//
// ALSA's PCM devices from its hints come in ALSA's order ("null" never
// counts: it is no sound card). One extra device is listed first, and taken
// as the mapper (-1), only when selected, by the environment variable
// KALEON_AUDIO_DEVICE or else by the value Select of section [Devices] in
// audio.ini in the config folder; both take the same text:
//
//   virtual                       the virtual device, paced by the clock
//   virtual:capture=FILE          ... also writing what it plays to FILE
//   virtual:unpaced,capture=FILE  ... as fast as buffers come
//   virtual:source=FILE           ... recording FILE's bytes (then silence)
//   alsa:PCM                      an ALSA PCM by name, for instance
//                                 alsa:file:FILE=/tmp/show.raw,FORMAT=raw
//
// A text that does not read as one of these selects nothing.

#include "platform/virtual_wave_device.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct WaveDeviceLists;

inline constexpr const char* WaveDeviceVariable = "KALEON_AUDIO_DEVICE";

struct WaveDeviceSelection {
    enum class Kind { Virtual, Alsa };
    Kind kind = Kind::Virtual;
    VirtualWaveOptions virtualOptions; ///< Virtual
    std::string alsaName;              ///< Alsa
};

/// Reads a selection text; nullopt for an empty or unreadable one.
std::optional<WaveDeviceSelection> parseWaveDeviceSelection(std::string_view Text);

/// The selection in force for a new list: the environment variable, else
/// the setting.
std::optional<WaveDeviceSelection> configuredWaveDeviceSelection();

/// The virtual device of this run's lists; nullptr when none is selected.
std::shared_ptr<VirtualWaveDevice> selectedVirtualWaveDevice();

/// Tests: replaces this run's lists, while the object lives, by lists that
/// hold only the device Selection names (no ALSA hints, so no sound card
/// of the machine shows); an empty text gives lists without any device.
/// Not while a device is open; scopes nest (the inner one ends first).
class ScopedWaveDevices {
public:
    explicit ScopedWaveDevices(std::string_view Selection);
    ~ScopedWaveDevices();
    ScopedWaveDevices(const ScopedWaveDevices&) = delete;
    ScopedWaveDevices& operator=(const ScopedWaveDevices&) = delete;

    /// The virtual device of these lists (nullptr when not selected).
    VirtualWaveDevice* virtualDevice() const { return m_virtual.get(); }

private:
    std::shared_ptr<const WaveDeviceLists> m_previous;
    std::shared_ptr<VirtualWaveDevice> m_virtual;
};

} // namespace platform
