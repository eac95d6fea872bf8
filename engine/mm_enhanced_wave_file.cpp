/*
 * Couples an enhanced wave with an envelope model, so that the envelope's points become the wave's
 * volume fades. The constructor installs the wave and an observer that calls UpdateFades on each
 * notification. SetEnvelope moves that observer from the old envelope to the new one and gives the
 * new one the wave's ranges. Each change of the component resets those ranges before the
 * component's own change handling.
 */
#include "engine/mm_enhanced_wave_file.h"

#include <memory>

namespace engine {

TMMEnhancedWaveFile::TMMEnhancedWaveFile(TMMComponent* Owner) : TMMWaveFile(Owner) {
    SetWaveObject(std::make_unique<TMMEnhancedWave>());
    m_envelopeObserver.OnNotify = [this](TMMObserver*, void*) { UpdateFades(); };
}

TMMEnhancedWaveFile::~TMMEnhancedWaveFile() {
    m_envelopeObserver.OnNotify = nullptr;
}

TMMEnvelopeModel* TMMEnhancedWaveFile::Envelope() const {
    // An envelope that went detached its observers on the way.
    return m_envelopeObserver.Observable() ? m_envelope : nullptr;
}

void TMMEnhancedWaveFile::SetEnvelope(TMMEnvelopeModel* Envelope) {
    if (Envelope == this->Envelope())
        return;
    if (TMMEnvelopeModel* old = this->Envelope())
        old->RemoveObserver(&m_envelopeObserver);
    m_envelope = Envelope;
    if (!Envelope)
        return;
    Envelope->AddObserver(&m_envelopeObserver);
    ResetEnvelope();
}

void TMMEnhancedWaveFile::ResetEnvelope() {
    TMMEnvelopeModel* envelope = Envelope();
    if (!envelope || Wave()->IsEmpty())
        return;
    // When the ranges differ, SetRange rescales the points, which already reaches UpdateFades
    // through the observer unless the envelope is loading; the call below also covers ranges that
    // did not change.
    envelope->SetRange(0, Wave()->DataSize(), 0, 32768, FadeUnity);
    UpdateFades();
}

void TMMEnhancedWaveFile::UpdateFades() {
    if (TMMEnvelopeModel* envelope = Envelope())
        EnhancedWave()->VolumeFades().AssignEnvelope(envelope);
}

void TMMEnhancedWaveFile::DoChange() {
    ResetEnvelope();
    TMMWaveFile::DoChange();
}

} // namespace engine
