// Compressed and wide sample data from wave files (IMA and Microsoft ADPCM,
// A-law and mu-law, GSM 6.10, MPEG audio, 24/32-bit and float PCM): the
// format record and the data as the wave reader gives them, decoded to the
// format the conversion suggests and to 16-bit stereo at 44.1 kHz, fed in
// pieces of the fuzzer's choosing; then the file read as an enhanced wave
// in 16-bit stereo, with a cut and a seek.
#include "engine/acm_converter.h"
#include "engine/mm_enhanced_wave.h"
#include "engine/wave_io.h"
#include "fuzz/fuzz_support.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

void convert(const engine::WaveFormatBlock& source, const engine::WaveFormatBlock& dest,
             std::span<const uint8_t> samples, int32_t piece, int32_t bufferSize) {
    engine::PAcmConverter chain = engine::CreateAcmConverter(&source, &dest, nullptr, false, bufferSize);
    if (!chain)
        return;
    size_t at = 0;
    while (at < samples.size()) {
        const size_t n = std::min({static_cast<size_t>(piece), static_cast<size_t>(chain->InputSize),
                                   samples.size() - at});
        if (n == 0)
            break;
        std::memcpy(chain->Input, samples.data() + at, n);
        at += n;
        if (engine::ConvertChain(chain.get(), static_cast<int32_t>(n)) < 0)
            return;
        chain->Consumed = chain->Produced;
    }
    for (int guard = 0; guard < 1000 && engine::ConvertChainEnd(chain.get(), 0) > 0; ++guard)
        chain->Consumed = chain->Produced;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool loaded = engine::LoadAcmLibrary();
    if (!loaded)
        return 0;
    fuzzsupport::Input input(data, size);
    const int32_t piece = 1 + input.word() % 8192;
    const int32_t bufferSize = 256 + input.word() % 4096;
    const auto image = input.rest();
    engine::PWaveIOInfo info;
    if (engine::OpenWaveMemory(info, image.data(), static_cast<int64_t>(image.size())) != engine::WaveIOOk)
        return 0;
    std::vector<uint8_t> samples;
    if (engine::ReopenWaveForRead(info.get()) == engine::WaveIOOk) {
        uint8_t buffer[4096];
        for (int32_t got; (got = engine::ReadWaveData(info.get(), buffer, sizeof buffer)) > 0;)
            samples.insert(samples.end(), buffer, buffer + got);
    }
    const engine::WaveFormatBlock source{info->Format, info->FormatExtra};
    engine::WaveFormatBlock suggested{};
    engine::SuggestPCMFormat(&source, suggested.Format);
    if (suggested.Format.wFormatTag != 0)
        convert(source, suggested, samples, piece, bufferSize);
    engine::WaveFormatBlock cd{};
    engine::InitPCMFormat(cd.Format, 16, 2, 44100);
    convert(source, cd, samples, piece, bufferSize);

    // The same file as a wave the mixer reads: cuts skip what the chain held.
    const auto file = fuzzsupport::workDir() / "acm.wav";
    fuzzsupport::writeFile(file, image);
    engine::TMMEnhancedWave wave;
    try {
        wave.SetFileName(file.string());
        wave.SetAutoPlayFormat(false);
        wave.SetPlayFormat(&cd.Format);
        engine::TMMCutList cuts;
        engine::TMMCut cut;
        cut.Start = piece;
        cut.Length = bufferSize;
        cuts.AddCut(cut);
        wave.SetCutList(&cuts);
        wave.OpenFile();
        std::vector<uint8_t> buffer(size_t(std::max(piece, 4)));
        for (int turn = 0; turn < 2; ++turn) {
            while (wave.ReadPlayData(buffer.data(), int32_t(buffer.size())) > 0) {
            }
            wave.SetPosition(bufferSize / 2);
        }
        wave.CloseFile();
    } catch (const engine::EMMWaveError&) {
    }
    return 0;
}
