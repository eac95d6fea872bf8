/*
 * Turns sample amplitudes into the per-mille heights of a level meter. LevelOf maps one amplitude
 * onto the decibel scale, Update moves the bar and the peak spot from call to call, and Clear
 * empties all three state values.
 */
#include "engine/mm_level_meter_model.h"

#include <algorithm>
#include <cmath>

namespace engine {

int32_t TMMLevelMeterModel::LevelOf(int32_t Amplitude) const {
    if (Amplitude <= 0)
        return 0;
    const double db = 20.0 * std::log10(double(Amplitude) / 32768.0);
    // The scale runs from m_sensitivity dB (0) up to 0 dB (1000). At -24 dB an amplitude of 16384
    // is about -6.02 dB: (-6.02 + 24) / 24 * 1000 gives about 749.
    const double level = (db - m_sensitivity) / -double(m_sensitivity) * 1000.0;
    return int32_t(std::clamp(std::lround(level), 0L, 1000L));
}

void TMMLevelMeterModel::Update(int32_t Amplitude) {
    const int32_t level = LevelOf(Amplitude);
    m_level = std::max(level, m_level - std::max(Decay, 0) * 10);
    if (m_level >= m_peak) {
        m_peak = m_level;
        m_hold = PeakHoldUpdates;
    } else if (m_hold > 0) {
        --m_hold;
    } else {
        m_peak = std::max(m_level, m_peak - std::max(PeakSpeed, 0) * 10);
    }
}

void TMMLevelMeterModel::Clear() {
    m_level = 0;
    m_peak = 0;
    m_hold = 0;
}

int32_t TMMLevelMeterModel::ColorIndex(int32_t SpotLevel, bool Lit) {
    const int32_t zone = SpotLevel >= HighZone ? 2 : SpotLevel >= MiddleZone ? 1 : 0;
    return Lit ? zone : zone + 3;
}

} // namespace engine
