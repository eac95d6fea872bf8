/*
 * Keeps the last update's samples as one or two float traces for drawing. Analyse rebuilds them
 * from each update's buffer, and ResetData empties them and calls Changed.
 */
#include "engine/oscope_display.h"

#include <algorithm>

namespace engine {

void TMMOscopeDisplay::SetSamples(int32_t Value) {
    m_samples = std::clamp(Value, 16, 16384);
}

void TMMOscopeDisplay::ResetData() {
    m_traces.clear();
    Changed();
}

// Mono always gives one trace, from channel 0. Stereo gives channel 0 unless the setting is
// chRight, and channel 1 unless it is chLeft.
void TMMOscopeDisplay::Analyse(const TWaveFormatEx& Format, const void* Data) {
    const bool stereo = Format.nChannels == 2;
    std::vector<int32_t> channels;
    if (!stereo || m_channel != chRight)
        channels.push_back(0);
    if (stereo && m_channel != chLeft)
        channels.push_back(1);
    m_traces.resize(channels.size());
    for (size_t t = 0; t < channels.size(); ++t) {
        m_traces[t].resize(size_t(m_samples));
        for (int32_t f = 0; f < m_samples; ++f)
            m_traces[t][size_t(f)] = float(DisplaySample(Format, Data, f, channels[t]) / 32768.0);
    }
}

} // namespace engine
