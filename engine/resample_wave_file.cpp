#include "engine/resample_wave_file.h"

#include "engine/mm_wave.h"
#include "engine/pcm_format.h"
#include "engine/wave_format.h"
#include "engine/wave_io.h"

#include "platform/file_replacement.h"
#include "platform/main_thread.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <numbers>
#include <system_error>

namespace engine {

namespace resample {

namespace {

// The prototype's shape: zeros every 1 / PeakValue entries (about 164, a
// cut-off a little below the lower rate's Nyquist frequency on the common
// grid) and a Kaiser window whose side lobes lie about 80 dB down.
constexpr double PeakValue = 0.00608951924369;
constexpr double KaiserBeta = 8.0;

// The zeroth-order modified Bessel function of the first kind, by its series.
double besselI0(double x) {
    double sum = 1.0;
    double term = 1.0;
    const double q = x * x / 4.0;
    for (int k = 1; k < 200; ++k) {
        term *= q / (double(k) * double(k));
        sum += term;
        if (term < sum * 1e-17)
            break;
    }
    return sum;
}

std::vector<double> buildPrototype() {
    const double centre = (PrototypeTaps - 1) / 2.0;
    const double spacing = 1.0 / PeakValue;
    const double norm = besselI0(KaiserBeta);
    std::vector<double> half(PrototypeHalf);
    for (int32_t i = 0; i < PrototypeHalf; ++i) {
        const double t = (i - centre) / spacing;
        const double sinc = std::sin(std::numbers::pi * t) / (std::numbers::pi * t);
        const double r = (2.0 * i) / (PrototypeTaps - 1) - 1.0;
        const double window = besselI0(KaiserBeta * std::sqrt(std::max(0.0, 1.0 - r * r))) / norm;
        half[size_t(i)] = sinc * window / spacing;
    }
    // The peak is pinned to its value; the sum stays within a few parts in
    // 100000 of unity.
    const double peak = half.back();
    for (double& v : half)
        v *= PeakValue / peak;
    return half;
}

} // namespace

const std::vector<double>& PrototypeTable() {
    static const std::vector<double> table = buildPrototype();
    return table;
}

std::vector<int32_t> BuildIntegerTaps(double& Scale) {
    const std::vector<double>& table = PrototypeTable();
    double largest = 0.0;
    for (double v : table)
        largest = std::max(largest, std::fabs(v));
    Scale = 2147483647.0 / largest;
    std::vector<int32_t> taps(PrototypeTaps);
    for (int32_t i = 0; i < PrototypeHalf; ++i) {
        const auto tap = static_cast<int32_t>(std::lround(table[size_t(i)] * Scale));
        taps[size_t(i)] = tap;
        taps[size_t(PrototypeTaps - 1 - i)] = tap;
    }
    return taps;
}

void ReduceRates(int32_t& Source, int32_t& Target) {
    if (Source <= 0 || Target <= 0)
        return;
    const auto limit = static_cast<int32_t>(std::lround(std::sqrt(double(std::min(Source, Target)))));
    for (int32_t c = 2; c <= limit; ++c)
        while (Source % c == 0 && Target % c == 0) {
            Source /= c;
            Target /= c;
        }
}

int32_t TapsPerOutput(int32_t Target) {
    return (Target + PrototypeTaps - 1) / Target;
}

} // namespace resample

namespace {

constexpr int32_t OutputFrames = 4096;

/// The output file: written into a part file beside the target, which takes
/// the target's place only when finished whole.
class TempWaveWriter {
public:
    TempWaveWriter(const std::string& DestName, const TWaveFormatEx& Format) : m_replacement(DestName) {
        if (CreateWaveInfo(m_info, &Format) != WaveIOOk ||
            CreateWaveFile(m_info.get(), m_replacement.Part().string()) != WaveIOOk)
            throw std::runtime_error("cannot create");
    }
    ~TempWaveWriter() {
        if (m_info)
            FreeWaveInfo(m_info);
    }
    TempWaveWriter(const TempWaveWriter&) = delete;
    TempWaveWriter& operator=(const TempWaveWriter&) = delete;

    void write(const void* Data, int32_t Bytes) {
        if (Bytes > 0 && WriteWaveData(m_info.get(), Data, Bytes) != Bytes)
            throw std::runtime_error("write failed");
    }
    void commit() {
        const int32_t finished = FinishWaveFile(m_info.get());
        FreeWaveInfo(m_info);
        if (finished != WaveIOOk)
            throw std::runtime_error("finish failed");
        m_replacement.Commit();
    }

private:
    platform::TFileReplacement m_replacement;
    PWaveIOInfo m_info;
};

/// Reads whole frames until Wanted frames or the end; the frames read.
int32_t readFrames(TMMWave& Source, int16_t* Dest, int32_t Wanted, int32_t FrameBytes, int64_t& BytesRead) {
    auto* bytes = reinterpret_cast<uint8_t*>(Dest);
    const int32_t want = Wanted * FrameBytes;
    int32_t got = 0;
    while (got < want) {
        const int32_t n = Source.ReadPlayData(bytes + got, want - got);
        if (n <= 0)
            break;
        got += n;
    }
    BytesRead += got;
    return got / FrameBytes;
}

} // namespace

bool ResampleWaveFile(const std::string& SourceName, const std::string& DestName, int32_t NewRate,
                      const TResampleProgressEvent& OnProgress) {
    if (SourceName.empty() || DestName.empty() || NewRate <= 0)
        return false;
    try {
        TMMWave source;
        source.SetFileName(SourceName);
        source.SetTimeFormat(tfByte);
        const TWaveFormatEx* format = source.GetPWaveFormat();
        // The samples are read as they are stored: plain PCM, or PCM in an
        // extensible record.
        if (!format || !IsPCMRecord(format, source.GetFileFormatExtra()) ||
            format->wBitsPerSample != 16 || format->nChannels < 1 ||
            format->nBlockAlign != 2 * format->nChannels)
            return false;
        const int32_t channels = format->nChannels;
        int32_t S = static_cast<int32_t>(format->nSamplesPerSec);
        int32_t T = NewRate;
        resample::ReduceRates(S, T);
        // The prototype's band edge is placed for the two project rates; any
        // other ratio would lose most of its band or alias.
        if (!((S == 147 && T == 160) || (S == 160 && T == 147)))
            return false;
        const int32_t frameBytes = 2 * channels;
        const int64_t sourceBytes = source.GetPlayBytes();
        source.OpenFile();

        double scale = 0.0;
        std::vector<int32_t> taps = resample::BuildIntegerTaps(scale);
        const int32_t n = resample::TapsPerOutput(T);
        // Room for every phase shift: entries past the prototype are zero.
        taps.resize(size_t(n) * size_t(T), 0);
        const double gain = double(T) / scale;

        TWaveFormatEx outFormat;
        InitPCMFormat(outFormat, 16, channels, NewRate);
        TempWaveWriter writer(DestName, outFormat);

        // Two blocks of S frames: the previous one (silence at the start)
        // and the one just read.
        std::vector<int16_t> input(size_t(2) * size_t(S) * size_t(channels), 0);
        std::vector<int16_t> output(size_t(OutputFrames) * size_t(channels));
        int32_t outFrames = 0;
        int64_t bytesRead = 0;
        int32_t lastPercent = -1;
        bool lastPass = false;
        bool endSeen = false;
        while (!lastPass) {
            lastPass = endSeen;
            int16_t* second = input.data() + size_t(S) * size_t(channels);
            const int32_t got = readFrames(source, second, S, frameBytes, bytesRead);
            if (got < S) {
                std::fill(second + size_t(got) * size_t(channels), input.data() + input.size(), int16_t{0});
                endSeen = true;
            }

            for (int32_t k = 0; k < T; ++k) {
                // The first input frame at or after the output's place on the
                // grid, and how far past it lies: the taps' phase.
                const int32_t p = (k * S + T - 1) / T;
                const int32_t phase = p * T - k * S;
                for (int32_t c = 0; c < channels; ++c) {
                    const int16_t* x = input.data() + size_t(p) * size_t(channels) + size_t(c);
                    const int32_t* h = taps.data() + phase;
                    int64_t sum = 0;
                    for (int32_t j = 0; j < n; ++j)
                        sum += int64_t{x[size_t(j) * size_t(channels)]} * int64_t{h[size_t(j) * size_t(T)]};
                    const auto value = static_cast<int64_t>(std::trunc(double(sum) * gain));
                    output[size_t(outFrames) * size_t(channels) + size_t(c)] =
                        ClipSample16(static_cast<int32_t>(std::clamp<int64_t>(value, -65536, 65536)));
                }
                if (++outFrames == OutputFrames) {
                    writer.write(output.data(), outFrames * frameBytes);
                    outFrames = 0;
                }
            }

            std::memcpy(input.data(), second, size_t(S) * size_t(channels) * sizeof(int16_t));

            const int32_t percent =
                sourceBytes > 0
                    ? static_cast<int32_t>(std::nearbyint(double(bytesRead) * 100.0 / double(sourceBytes) + 0.5))
                    : 100;
            if (percent != lastPercent) {
                lastPercent = percent;
                if (OnProgress)
                    OnProgress(nullptr, percent);
                if (platform::isMainThread())
                    platform::processPostedTasks();
            }
        }
        writer.write(output.data(), outFrames * frameBytes);
        source.CloseFile();
        writer.commit();
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace engine
