/*
 * Turns a source file or a tone into the bytes the virtual wave device records. A file is WAV only
 * when its first twelve bytes carry the RIFF and WAVE tags; then its data chunk is read through
 * the wave IO, while any other file is taken byte for byte. A WAV file in a format other than the
 * input's goes through the engine's conversion first.
 */
#include "engine/virtual_input.h"

#include "engine/acm_converter.h"
#include "engine/mm_enhanced_wave.h"
#include "engine/wave_io.h"

#include <cmath>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
#include <numbers>

namespace engine {

namespace {

bool isWaveFile(const std::filesystem::path& File) {
    std::ifstream in(File, std::ios::binary);
    char head[12] = {};
    in.read(head, sizeof head);
    // A file shorter than twelve bytes, or unreadable, reads fewer bytes and counts as raw.
    return in.gcount() == 12 && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0;
}

} // namespace

std::vector<uint8_t> VirtualInputSamples(const std::filesystem::path& File) {
    if (!isWaveFile(File)) {
        std::ifstream in(File, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    PWaveIOInfo info;
    if (OpenWaveInfo(info, File.string(), WaveModeFile) != WaveIOOk || ReopenWaveForRead(info.get()) != WaveIOOk)
        return {};
    std::vector<uint8_t> samples(size_t(std::max(info->DataSize, 0)));
    const int32_t got = samples.empty() ? 0 : ReadWaveData(info.get(), samples.data(), int32_t(samples.size()));
    // A short read keeps only the bytes read; a negative result leaves nothing.
    samples.resize(size_t(std::max(got, 0)));
    return samples;
}

std::vector<uint8_t> ToneSamples(const TWaveFormatEx& Format, double Hz, double PeakDb, double Seconds) {
    const bool eight = Format.wBitsPerSample == 8;
    const int32_t channels = std::max<int32_t>(1, Format.nChannels);
    // Truncated frame count, none for negative seconds: 0.5 s at 44100 Hz gives 22050 frames.
    const auto frames = static_cast<size_t>(std::max(0.0, Seconds) * Format.nSamplesPerSec);
    // dB to linear amplitude: -6 dB gives about 0.501.
    const double peak = std::pow(10.0, PeakDb / 20.0);
    std::vector<uint8_t> bytes(frames * size_t(channels) * (eight ? 1 : 2));
    size_t at = 0;
    for (size_t i = 0; i < frames; ++i) {
        const double v = peak * std::sin(2 * std::numbers::pi * Hz * double(i) / Format.nSamplesPerSec);
        for (int32_t c = 0; c < channels; ++c) {
            if (eight) {
                // 8-bit PCM is unsigned around 128: v = 0.5 gives lround(191.5) = 192.
                bytes[at++] = static_cast<uint8_t>(std::lround(128 + v * 127));
            } else {
                const auto s = static_cast<int16_t>(std::lround(v * 32767));
                // 16-bit little-endian, low byte first: v = 0.5 gives 16384, bytes 0x00 then 0x40.
                bytes[at++] = static_cast<uint8_t>(s & 0xFF);
                bytes[at++] = static_cast<uint8_t>((s >> 8) & 0xFF);
            }
        }
    }
    return bytes;
}

bool UseWaveSourceFile(platform::VirtualWaveDevice& Device, const TWaveFormatEx& Format) {
    const std::filesystem::path& file = Device.options().sourceFile;
    if (file.empty() || !isWaveFile(file))
        return true;
    PWaveIOInfo info;
    if (OpenWaveInfo(info, file.string(), WaveModeFile) != WaveIOOk ||
        !FormatsDiffer(&info->Format, &Format)) {
        Device.setSource(VirtualInputSamples(file));
        return true;
    }
    // Read through the engine's conversion, as a show's samples are.
    TMMEnhancedWave wave;
    wave.SetAutoPlayFormat(false);
    // Fixing the play format to the input's makes ReadPlayData return converted samples.
    wave.SetPlayFormat(&Format);
    try {
        wave.SetFileName(file.string());
        if (!wave.CanConvert())
            return false;
        wave.OpenFile();
        std::vector<uint8_t> samples;
        std::vector<uint8_t> piece(65536);
        for (;;) {
            const int32_t got = wave.ReadPlayData(piece.data(), int32_t(piece.size()));
            // Reads until the wave gives nothing more.
            if (got <= 0)
                break;
            samples.insert(samples.end(), piece.begin(), piece.begin() + got);
        }
        wave.CloseFile();
        Device.setSource(std::move(samples));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace engine
