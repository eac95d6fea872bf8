#pragma once
// What the CD copy window asks of the main window while it is open: whether
// there is a sound card, renewing the wave input's device, and the settings
// of the level bars and the spectrum, which the window changes for the
// drive's line-in levels and gives back however it closes. The main window
// implements it; tests use a fake.

#include <cstdint>

namespace cdcopy {

/// The main window's level bars (left, right) and spectrum.
struct TLevelDisplaySettings {
    int32_t Level1Samples = 1;
    int32_t Level1Decay = 0;
    int32_t Level2Samples = 1;
    int32_t Level2Decay = 0;
    int32_t SpectrumDecay = 0;
    int32_t SpectrumScale = 0;
    bool operator==(const TLevelDisplaySettings&) const = default;
};

class TCDCopyHost {
public:
    virtual ~TCDCopyHost() = default;
    /// The main window's SoundCardPresent.
    virtual bool SoundCardPresent() const = 0;
    /// Gives the main window's wave input its own DeviceID again, which
    /// reads the device's product name anew.
    virtual void RenewWaveInputDevice() = 0;
    virtual TLevelDisplaySettings LevelDisplays() const = 0;
    virtual void SetLevelDisplays(const TLevelDisplaySettings& Settings) = 0;
};

} // namespace cdcopy
