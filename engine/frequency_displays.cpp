/*
 * Two displays built on TDisplayFFT. The analyser keeps the latest levels and moves its bars
 * toward them by the decay, and the spectrogram keeps a deque of whole analyses bounded by
 * Columns. A change of FFT length resets their data, because the number of bins changes with it.
 */
#include "engine/frequency_displays.h"

#include <algorithm>
#include <cmath>

namespace engine {

TMMSpectrumDisplay::TMMSpectrumDisplay() : m_fft(64) {}

void TMMSpectrumDisplay::SetFFTLength(int32_t Value) {
    m_fft.SetLength(Value);
    ResetData();
}

void TMMSpectrumDisplay::SetDecay(int32_t Value) {
    m_decay = std::clamp(Value, 0, 32);
}

void TMMSpectrumDisplay::SetVerticalScale(int32_t Value) {
    m_verticalScale = std::clamp(Value, 10, 160);
}

int32_t TMMSpectrumDisplay::BinOf(double Hz) const {
    const TWaveFormatEx* format = PCMWaveFormat();
    if (!format)
        return -1;
    // For example, 1000 Hz with length 1024 at 44100 Hz gives 23.2, which rounds to bin 23.
    return static_cast<int32_t>(std::lround(Hz * m_fft.Length() / format->nSamplesPerSec));
}

void TMMSpectrumDisplay::ResetData() {
    // -200 matches the floor Analyse writes, so a reset reads as silence.
    m_levels.assign(size_t(m_fft.Length() / 2), -200.0f);
    m_bars.assign(size_t(m_fft.Length() / 2), 0.0);
    Changed();
}

void TMMSpectrumDisplay::Analyse(const TWaveFormatEx& Format, const void* Data) {
    m_fft.Analyse(Format, Data, m_levels);
    // Keeps existing bars; zeros are added only if the bin count grew.
    m_bars.resize(m_levels.size(), 0.0);
    for (size_t k = 0; k < m_levels.size(); ++k)
        m_bars[k] = DecayTowards(m_bars[k], DbToPosition(m_levels[k], -double(m_verticalScale)), m_decay);
}

TMMSpectrogramDisplay::TMMSpectrogramDisplay() : m_fft(256) {}

void TMMSpectrogramDisplay::SetFFTLength(int32_t Value) {
    m_fft.SetLength(Value);
    ResetData();
}

void TMMSpectrogramDisplay::SetColumns(int32_t Value) {
    m_columns = std::clamp(Value, 8, 4096);
    // Shrinking drops the oldest analyses from the front.
    while (int32_t(m_history.size()) > m_columns)
        m_history.pop_front();
}

void TMMSpectrogramDisplay::SetVerticalScale(int32_t Value) {
    m_verticalScale = std::clamp(Value, 10, 160);
}

void TMMSpectrogramDisplay::ResetData() {
    m_history.clear();
    Changed();
}

void TMMSpectrogramDisplay::Analyse(const TWaveFormatEx& Format, const void* Data) {
    std::vector<float> column;
    // Once the history is full, the oldest column's vector is taken over as the buffer for the new
    // analysis, so its storage is reused and the deque never holds more than m_columns entries.
    if (int32_t(m_history.size()) >= m_columns) {
        column = std::move(m_history.front());
        m_history.pop_front();
    }
    m_fft.Analyse(Format, Data, column);
    m_history.push_back(std::move(column));
}

} // namespace engine
