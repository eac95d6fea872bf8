#pragma once
// TMMLevelMeterModel: what a peak meter shows for the levels it is fed, on
// a decibel scale from Sensitivity (the empty meter) to full scale: the
// bar, which rises at once and falls by Decay per update, and a peak spot
// that holds a while and then falls by PeakSpeed per update. Levels are
// per mille of the scale; the spots of the bar are coloured by zone
// (colour indexes 0..2 lit, 3..5 unlit: low, middle, high).

#include <cstdint>

namespace engine {

class TMMLevelMeterModel {
public:
    /// Updates the peak spot holds at its height before it falls.
    static constexpr int32_t PeakHoldUpdates = 10;
    /// Where the middle and high zones begin (per mille: -6 dB and -3 dB of
    /// the default -24 dB scale).
    static constexpr int32_t MiddleZone = 750;
    static constexpr int32_t HighZone = 875;

    /// dB at the bottom of the scale (negative).
    int32_t Sensitivity() const { return m_sensitivity; }
    void SetSensitivity(int32_t Db) { m_sensitivity = Db < -1 ? Db : -1; }
    /// Fall of the bar per update, in hundredths of the scale.
    int32_t Decay = 7;
    /// Fall of the peak spot per update, in hundredths of the scale.
    int32_t PeakSpeed = 1;

    /// The per-mille height of a sample amplitude (0..32767; full scale
    /// 32768) on the scale.
    int32_t LevelOf(int32_t Amplitude) const;

    /// One update with the current amplitude.
    void Update(int32_t Amplitude);
    /// Empty bar and peak.
    void Clear();
    int32_t Level() const { return m_level; }
    int32_t PeakLevel() const { return m_peak; }

    /// The colour index of a spot whose top lies at Level per mille.
    static int32_t ColorIndex(int32_t SpotLevel, bool Lit);

private:
    int32_t m_sensitivity = -24;
    int32_t m_level = 0;
    int32_t m_peak = 0;
    int32_t m_hold = 0;
};

} // namespace engine
