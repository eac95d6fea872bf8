#pragma once
// The copy window's view of the main window, made of the main window's own
// parts: its wave input and the models of its two level bars and its
// spectrum (the widgets derive from them). The main window builds one of
// these with its SoundCardPresent flag and hands it to the copy window;
// any part may be missing.

#include "cdcopy/cd_copy_host.h"

namespace engine {
class TMMCustomWaveIn;
class TMMPeakDisplay;
class TMMSpectrumDisplay;
} // namespace engine

namespace cdcopy {

class TCDCopyDisplaysHost : public TCDCopyHost {
public:
    TCDCopyDisplaysHost(bool SoundCard, engine::TMMCustomWaveIn* WaveIn, engine::TMMPeakDisplay* Level1,
                        engine::TMMPeakDisplay* Level2, engine::TMMSpectrumDisplay* Spectrum)
        : m_soundCard(SoundCard), m_waveIn(WaveIn), m_level1(Level1), m_level2(Level2), m_spectrum(Spectrum) {}

    bool SoundCardPresent() const override { return m_soundCard; }
    /// The wave input takes its own DeviceID again; an open input keeps
    /// what it has.
    void RenewWaveInputDevice() override;
    TLevelDisplaySettings LevelDisplays() const override;
    void SetLevelDisplays(const TLevelDisplaySettings& Settings) override;

private:
    bool m_soundCard;
    engine::TMMCustomWaveIn* m_waveIn;
    engine::TMMPeakDisplay* m_level1;
    engine::TMMPeakDisplay* m_level2;
    engine::TMMSpectrumDisplay* m_spectrum;
};

} // namespace cdcopy
