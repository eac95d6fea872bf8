#pragma once
// Displays of the spectrum: the analyser (bars per FFT bin that fall with a
// decay) and the spectrogram (a scrolling picture of the spectra). Both
// analyse FFTLength frames per update (channels mixed), see display_fft.h.
//
// Threads: main thread only.

#include "engine/display_fft.h"
#include "engine/mm_display.h"

#include <deque>
#include <vector>

namespace engine {

/// The spectrum analyser.
class TMMSpectrumDisplay : public TMMDisplay {
public:
    TMMSpectrumDisplay();
    TMMDisplayKind Kind() const override { return dkSpectrum; }

    /// A power of two from 64 to 8192 (other values taken down to one).
    int32_t FFTLength() const { return m_fft.Length(); }
    void SetFFTLength(int32_t Value);
    /// How slowly the bars fall: 0 (at once) .. 32.
    int32_t Decay() const { return m_decay; }
    void SetDecay(int32_t Value);
    /// The dB range from the top of the display to its foot: 10..160, default 80.
    int32_t VerticalScale() const { return m_verticalScale; }
    void SetVerticalScale(int32_t Value);

    /// The last analysis: FFTLength()/2 bins in dB (0 dB: a full-scale sine).
    const std::vector<float>& Levels() const { return m_levels; }
    /// The bars shown, 0..1 of the height, after the decay.
    const std::vector<double>& Bars() const { return m_bars; }
    /// The bin of a frequency in Hz at the present format's rate (-1 without one).
    int32_t BinOf(double Hz) const;

    int32_t FramesPerUpdate() const override { return m_fft.Length(); }
    void ResetData() override;

protected:
    void Analyse(const TWaveFormatEx& Format, const void* Data) override;

private:
    TDisplayFFT m_fft;
    int32_t m_decay = 0;
    int32_t m_verticalScale = 80;
    std::vector<float> m_levels;
    std::vector<double> m_bars;
};

/// The spectrogram: the newest analysis at the right, older ones scrolling
/// to the left, Columns() of them kept.
class TMMSpectrogramDisplay : public TMMDisplay {
public:
    TMMSpectrogramDisplay();
    TMMDisplayKind Kind() const override { return dkSpectrogram; }

    int32_t FFTLength() const { return m_fft.Length(); }
    void SetFFTLength(int32_t Value);
    /// Whether successive analyses overlap by three quarters.
    bool Overlapped() const override { return m_overlapped; }
    void SetOverlapped(bool Value) { m_overlapped = Value; }
    /// Analyses kept (the picture's width): 8..4096, default 256.
    int32_t Columns() const { return m_columns; }
    void SetColumns(int32_t Value);
    /// The dB range of the colour scale: 10..160, default 90.
    int32_t VerticalScale() const { return m_verticalScale; }
    void SetVerticalScale(int32_t Value);

    /// The kept analyses, oldest first, each FFTLength()/2 bins in dB.
    const std::deque<std::vector<float>>& History() const { return m_history; }

    int32_t FramesPerUpdate() const override { return m_fft.Length(); }
    void ResetData() override;

protected:
    void Analyse(const TWaveFormatEx& Format, const void* Data) override;

private:
    TDisplayFFT m_fft;
    bool m_overlapped = false;
    int32_t m_columns = 256;
    int32_t m_verticalScale = 90;
    std::deque<std::vector<float>> m_history;
};

} // namespace engine
