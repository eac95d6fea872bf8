/*
 * Keeps a Hann window and a kissfft real-FFT plan for one power-of-two length, and turns one block
 * of PCM frames into per-bin dB levels. SetLength rebuilds the plan, window, window sum and work
 * buffers together, and Analyse only reads those and fills the caller's vector.
 */
#include "engine/display_fft.h"

#include <kiss_fftr.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

namespace engine {

TDisplayFFT::TDisplayFFT(int32_t Length) {
    SetLength(Length);
}

TDisplayFFT::~TDisplayFFT() {
    kiss_fftr_free(m_config);
}

void TDisplayFFT::SetLength(int32_t Length) {
    const auto wanted = static_cast<uint32_t>(std::clamp(Length, 64, 8192));
    // Clamped, then taken down to a power of two: 1000 becomes 512, 20 becomes 64.
    const auto length = static_cast<int32_t>(std::bit_floor(wanted));
    if (length == m_length && m_config)
        return;
    // The new plan is made before the old one is freed, so a failed allocation throws with the
    // previous length and buffers intact.
    kiss_fftr_cfg config = kiss_fftr_alloc(length, 0, nullptr, nullptr);
    if (!config)
        throw std::bad_alloc();
    kiss_fftr_free(m_config);
    m_config = config;
    m_length = length;
    m_window.resize(size_t(length));
    m_windowSum = 0.0;
    for (int32_t i = 0; i < length; ++i) {
        m_window[size_t(i)] = float(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / length));
        m_windowSum += m_window[size_t(i)];
    }
    m_input.assign(size_t(length), 0.0f);
    // Length + 2 floats hold the Length/2 + 1 complex bins a real FFT yields, Nyquist included.
    m_output.assign(size_t(length + 2), 0.0f);
}

void TDisplayFFT::Analyse(const TWaveFormatEx& Format, const void* Data, std::vector<float>& Db) {
    const bool stereo = Format.nChannels == 2;
    for (int32_t i = 0; i < m_length; ++i) {
        double v = DisplaySample(Format, Data, i, 0);
        if (stereo)
            v = (v + DisplaySample(Format, Data, i, 1)) / 2.0;
        m_input[size_t(i)] = float(v / 32768.0) * m_window[size_t(i)];
    }
    auto* bins = reinterpret_cast<kiss_fft_cpx*>(m_output.data());
    kiss_fftr(m_config, m_input.data(), bins);
    Db.resize(size_t(m_length / 2));
    // A sine of amplitude A in the middle of a bin gives |X| = A * sum(w) / 2.
    const double scale = 2.0 / m_windowSum;
    for (int32_t k = 0; k < m_length / 2; ++k) {
        const double magnitude = std::hypot(double(bins[k].r), double(bins[k].i)) * scale;
        // Magnitudes at or below 1e-10 (-200 dB) and anything quieter read -200.
        Db[size_t(k)] = magnitude > 1e-10 ? float(std::max(-200.0, 20.0 * std::log10(magnitude))) : -200.0f;
    }
}

} // namespace engine
