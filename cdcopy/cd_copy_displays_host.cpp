/*
 * Forwards the copy window's requests to the main window's parts, skipping any part that is
 * missing. LevelDisplays gathers the level bars' samples and decays and the spectrum's decay and
 * scale into one value, and SetLevelDisplays writes that value back field by field.
 */
#include "cdcopy/cd_copy_displays_host.h"

#include "engine/mm_wave_in.h"
#include "engine/peak_displays.h"
#include "engine/frequency_displays.h"

namespace cdcopy {

void TCDCopyDisplaysHost::RenewWaveInputDevice() {
    if (!m_waveIn)
        return;
    try {
        // Setting the input's own DeviceID again makes it take up its device anew. An exception,
        // such as one from an open input, is swallowed.
        m_waveIn->SetDeviceID(m_waveIn->DeviceID());
    } catch (const std::exception&) {
        // A recording input keeps its device and name.
    }
}

TLevelDisplaySettings TCDCopyDisplaysHost::LevelDisplays() const {
    // Fields of a missing part keep the struct's defaults.
    TLevelDisplaySettings s;
    if (m_level1) {
        s.Level1Samples = m_level1->Samples();
        s.Level1Decay = m_level1->Decay();
    }
    if (m_level2) {
        s.Level2Samples = m_level2->Samples();
        s.Level2Decay = m_level2->Decay();
    }
    if (m_spectrum) {
        s.SpectrumDecay = m_spectrum->Decay();
        s.SpectrumScale = m_spectrum->VerticalScale();
    }
    return s;
}

void TCDCopyDisplaysHost::SetLevelDisplays(const TLevelDisplaySettings& Settings) {
    if (m_level1) {
        m_level1->SetSamples(Settings.Level1Samples);
        m_level1->SetDecay(Settings.Level1Decay);
    }
    if (m_level2) {
        m_level2->SetSamples(Settings.Level2Samples);
        m_level2->SetDecay(Settings.Level2Decay);
    }
    if (m_spectrum) {
        m_spectrum->SetDecay(Settings.SpectrumDecay);
        m_spectrum->SetVerticalScale(Settings.SpectrumScale);
    }
}

} // namespace cdcopy
