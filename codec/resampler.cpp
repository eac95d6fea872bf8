#include "codec/resampler.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>

namespace kodra {
namespace {
// Staging frames per conversion: two granules keeps the converter's call
// overhead small without holding much audio back.
constexpr std::size_t kStagingFrames = 1152;
} // namespace

void SampleQueue::drop(std::size_t count) {
    m_read += std::min(count, size());
    if (m_read == m_samples.size()) {
        clear();
    }
}

float* SampleQueue::reserveBack(std::size_t count) {
    if (m_read > 0 && m_read >= m_samples.size() / 2) {
        m_samples.erase(m_samples.begin(), m_samples.begin() + static_cast<std::ptrdiff_t>(m_read));
        m_read = 0;
    }
    m_used = m_samples.size();
    m_samples.resize(m_used + count);
    return m_samples.data() + m_used;
}

void SampleQueue::clear() {
    m_samples.clear();
    m_read = 0;
    m_used = 0;
}

std::unique_ptr<Resampler> Resampler::create(double inputRate, double outputRate, int channels,
                                             double passbandHz) {
    if (inputRate <= 0 || outputRate <= 0 || channels < 1 || channels > 2) {
        return nullptr;
    }
    const double nyquist = std::min(inputRate, outputRate) / 2.0;
    soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    // The pass band ends at the lower of the caller's frequency and 95 % of the
    // lower Nyquist frequency. The converter cannot end it below half the
    // band; the engine behind it filters at its own low-pass anyway.
    quality.passband_end = std::clamp(passbandHz / nyquist, 0.5, 0.95);
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    soxr_error_t error = nullptr;
    soxr_t converter = soxr_create(inputRate, outputRate, static_cast<unsigned>(channels), &error,
                                   &io, &quality, nullptr);
    if (error || !converter) {
        if (converter) {
            soxr_delete(converter);
        }
        return nullptr;
    }
    return std::unique_ptr<Resampler>(
        new Resampler(converter, channels, outputRate / inputRate, kStagingFrames));
}

Resampler::Resampler(soxr* converter, int channels, double ratio, std::size_t frames)
    : m_converter(converter), m_channels(channels), m_ratio(ratio),
      m_staging(frames * static_cast<std::size_t>(channels)) {}

Resampler::~Resampler() {
    soxr_delete(m_converter);
}

bool Resampler::process(const float* input, std::size_t frames, SampleQueue& output) {
    const auto channels = static_cast<std::size_t>(m_channels);
    // Room for the converted frames plus what the converter may release from
    // earlier input; it is called again while it fills the room completely.
    const std::size_t room = static_cast<std::size_t>(std::ceil(frames * m_ratio)) + 1024;
    std::size_t offered = 0;
    for (;;) {
        float* out = output.reserveBack(room * channels);
        std::size_t taken = 0;
        std::size_t produced = 0;
        const soxr_error_t error =
            soxr_process(m_converter, input ? input + offered * channels : nullptr,
                         input ? frames - offered : 0, &taken, out, room, &produced);
        output.commit(produced * channels);
        if (error) {
            return false;
        }
        offered += taken;
        if (produced < room && (!input || offered == frames)) {
            return true;
        }
    }
}

bool Resampler::run(SampleQueue& output) {
    const std::size_t frames = m_fill / static_cast<std::size_t>(m_channels);
    m_fill = 0;
    return process(m_staging.data(), frames, output);
}

bool Resampler::finish(SampleQueue& output) {
    const auto channels = static_cast<std::size_t>(m_channels);
    const std::size_t partial = m_fill % channels;
    if (partial != 0) {
        std::fill_n(m_staging.data() + m_fill, channels - partial, 0.0f);
        m_fill += channels - partial;
    }
    return run(output) && process(nullptr, 0, output);
}

} // namespace kodra
