#pragma once
// TMMEnhancedWaveFile: the wave file component (engine/mm_wave_file.h) with
// an enhanced wave, read as PCM whatever the file's format, whose volume
// fades follow the points of an envelope (engine/mm_envelope_model.h): the
// envelope's X range is the wave's length, its Y range 0..32768 with the
// base at unity, and every change of the envelope becomes the wave's volume
// curve. The wave cutter plays its wave through one.
//
// Threads: as the wave file component; the envelope lives on the main
// thread, and its changes reach the wave there, never while a chain plays.

#include "engine/mm_enhanced_wave.h"
#include "engine/mm_envelope_model.h"
#include "engine/mm_observer.h"
#include "engine/mm_wave_file.h"

namespace engine {

class TMMEnhancedWaveFile : public TMMWaveFile {
public:
    explicit TMMEnhancedWaveFile(TMMComponent* Owner = nullptr);
    ~TMMEnhancedWaveFile() override;

    /// The owned wave as what it is.
    TMMEnhancedWave* EnhancedWave() const { return static_cast<TMMEnhancedWave*>(Wave()); }

    /// The envelope followed; null when none was set or it has gone.
    TMMEnvelopeModel* Envelope() const;
    /// Follows Envelope (null: none) and gives it the wave's ranges
    /// (ResetEnvelope). An envelope that goes ends the link (its observers
    /// are detached then).
    void SetEnvelope(TMMEnvelopeModel* Envelope);
    /// With an envelope and a wave that is not empty: the envelope's ranges
    /// become X 0..the wave's length, Y 0..32768, base 16384; then UpdateFades.
    void ResetEnvelope();
    /// The wave's volume curve becomes one point per envelope point.
    void UpdateFades();

protected:
    /// ResetEnvelope, then the component's change handling.
    void DoChange() override;

private:
    TMMObserver m_envelopeObserver;
    TMMEnvelopeModel* m_envelope = nullptr;
};

} // namespace engine
