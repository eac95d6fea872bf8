// The encoder instance's own rate converter (soxr) in front of the granule
// engine: input collects in a staging buffer, and each full staging buffer is
// converted and appended to the caller's queue of output samples.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

struct soxr;

namespace kodra {

// Interleaved samples waiting to be taken, with a read position so that
// taking from the front costs nothing.
class SampleQueue {
public:
    std::size_t size() const { return m_samples.size() - m_read; }
    bool empty() const { return size() == 0; }
    const float* front() const { return m_samples.data() + m_read; }
    void drop(std::size_t count);
    // Room for count more samples at the back; the caller keeps what it uses
    // by calling commit().
    float* reserveBack(std::size_t count);
    void commit(std::size_t count) {
        m_samples.resize(m_used + count);
        m_used = m_samples.size();
    }
    void clear();

private:
    std::vector<float> m_samples;
    std::size_t m_read = 0;
    std::size_t m_used = 0;
};

class Resampler {
public:
    // passbandHz: the highest frequency kept unattenuated. Null when the
    // converter cannot be made for these rates.
    static std::unique_ptr<Resampler> create(double inputRate, double outputRate, int channels,
                                             double passbandHz);
    ~Resampler();
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;

    float* staging() { return m_staging.data(); }
    std::size_t stagingCapacity() const { return m_staging.size(); } // samples
    std::size_t stagingFill() const { return m_fill; }
    void addToStaging(std::size_t samples) { m_fill += samples; }
    bool stagingFull() const { return m_fill == m_staging.size(); }

    // Output samples by which the converted stream lags its input. The
    // converter aligns its output with its input, so this is 0; the encoder
    // still adds it to the delay it reports.
    int delay() const { return 0; }

    // Converts the staging buffer (whole frames) into output. False on failure.
    bool run(SampleQueue& output);
    // Converts what is left in staging (a partial frame padded with silence)
    // and everything the converter still holds.
    bool finish(SampleQueue& output);

private:
    Resampler(soxr* converter, int channels, double ratio, std::size_t frames);
    bool process(const float* input, std::size_t frames, SampleQueue& output);

    soxr* m_converter;
    int m_channels;
    double m_ratio;
    std::vector<float> m_staging;
    std::size_t m_fill = 0;
};

} // namespace kodra
