#pragma once
// The analysis behind the spectrum displays: the channels mixed to mono, a
// Hann window, a real FFT (kissfft) and the magnitude of every bin in dB,
// scaled so that a full-scale sine in the middle of a bin reads 0 dB.
//
// Threads: one object is used by one thread; the length is set before the
// audio runs (it allocates).

#include "engine/mm_display.h"

#include <cstdint>
#include <vector>

struct kiss_fftr_state;

namespace engine {

class TDisplayFFT {
public:
    explicit TDisplayFFT(int32_t Length = 64);
    ~TDisplayFFT();
    TDisplayFFT(const TDisplayFFT&) = delete;
    TDisplayFFT& operator=(const TDisplayFFT&) = delete;

    /// A power of two from 64 to 8192; other values are taken down to one
    /// (and up to 64).
    void SetLength(int32_t Length);
    int32_t Length() const { return m_length; }
    /// The Hann window in use, Length() values.
    const std::vector<float>& Window() const { return m_window; }

    /// Length() frames at Data in Format: Length()/2 bins (0 .. Nyquist
    /// exclusive) in dB, at least -200. Allocates nothing.
    void Analyse(const TWaveFormatEx& Format, const void* Data, std::vector<float>& Db);

private:
    int32_t m_length = 0;
    kiss_fftr_state* m_config = nullptr;
    std::vector<float> m_window;
    std::vector<float> m_input;
    std::vector<float> m_output; // interleaved complex
    double m_windowSum = 0.0;
};

} // namespace engine
