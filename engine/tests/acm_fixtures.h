#pragma once
// Helpers of the format conversion tests: the compressed fixtures in
// engine/tests/data (made by make_fixtures.sh), their reference decodes, and
// reading data through a conversion chain the way a wave reads it.

#include "engine/acm_converter.h"
#include "engine/tests/wave_fixtures.h"
#include "engine/wave_io.h"
#include "platform/testing/test_home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace acmtest {

using wavetest::Bytes;

inline std::filesystem::path fixturePath(const std::string& Name) {
    return platform::testsupport::sourceDir() / "engine" / "tests" / "data" / Name;
}

struct Fixture {
    engine::WaveFormatBlock format;
    Bytes data;
};

/// The format and sample data of a wave file, read by our wave reader.
inline Fixture loadWave(const std::filesystem::path& File) {
    Fixture f;
    engine::PWaveIOInfo info;
    EXPECT_EQ(engine::OpenWaveInfo(info, File.string(), engine::WaveModeFile), engine::WaveIOOk)
        << File;
    if (!info)
        return f;
    f.format = {info->Format, info->FormatExtra};
    EXPECT_EQ(engine::ReopenWaveForRead(info.get()), engine::WaveIOOk);
    f.data = wavetest::readAll(info.get(), 4096);
    return f;
}

/// A fixture wave of engine/tests/data.
inline Fixture loadFixture(const std::string& Name) {
    return loadWave(fixturePath(Name));
}

/// A fixture's reference decode as 16-bit samples.
inline std::vector<int16_t> referenceSamples(const std::string& Name) {
    const Bytes raw = wavetest::readBytes(fixturePath(Name));
    std::vector<int16_t> samples(raw.size() / 2);
    std::memcpy(samples.data(), raw.data(), samples.size() * 2);
    return samples;
}

inline std::vector<int16_t> asSamples(const Bytes& B) {
    std::vector<int16_t> samples(B.size() / 2);
    std::memcpy(samples.data(), B.data(), samples.size() * 2);
    return samples;
}

inline engine::WaveFormatBlock pcmBlock(int Bits, int Channels, int Rate) {
    engine::WaveFormatBlock b{};
    engine::InitPCMFormat(b.Format, Bits, Channels, Rate);
    return b;
}

/// The chain's new output since the reader last took from it.
inline void takeOutput(engine::TAcmConverter& Chain, Bytes& Out) {
    Out.insert(Out.end(), Chain.Output + Chain.Consumed, Chain.Output + Chain.Produced);
    Chain.Consumed = Chain.Produced;
}

/// Feeds Data into the chain in pieces of the given sizes (repeated in turn,
/// each at most InputSize), then flushes it at the end of the data. Fails the
/// test on a conversion error.
inline Bytes runChain(engine::TAcmConverter& Chain, const Bytes& Data,
                      const std::vector<int32_t>& Pieces) {
    Bytes out;
    size_t at = 0;
    for (size_t turn = 0; at < Data.size(); ++turn) {
        const auto piece =
            static_cast<size_t>(std::min(Pieces[turn % Pieces.size()], Chain.InputSize));
        const size_t n = std::min(piece, Data.size() - at);
        std::memcpy(Chain.Input, Data.data() + at, n);
        at += n;
        const int32_t produced = engine::ConvertChain(&Chain, static_cast<int32_t>(n));
        EXPECT_GE(produced, 0);
        if (produced < 0)
            return out;
        takeOutput(Chain, out);
    }
    for (int guard = 0; guard < 10000; ++guard) {
        const int32_t produced = engine::ConvertChainEnd(&Chain, 0);
        EXPECT_GE(produced, 0);
        if (produced <= 0)
            break;
        takeOutput(Chain, out);
    }
    return out;
}

/// Source data converted to Dest through a new chain of Size input bytes.
inline Bytes convertAll(const engine::WaveFormatBlock& Source, const engine::WaveFormatBlock& Dest,
                        const Bytes& Data, const std::vector<int32_t>& Pieces = {1 << 30},
                        int32_t Size = 4096, size_t* Steps = nullptr) {
    engine::PAcmConverter chain = engine::CreateAcmConverter(&Source, &Dest, nullptr, false, Size);
    EXPECT_TRUE(chain) << "no chain";
    if (!chain)
        return {};
    if (Steps)
        *Steps = chain->Steps.size();
    return runChain(*chain, Data, Pieces);
}

/// The fixture decoded to its own PCM suggestion.
inline std::vector<int16_t> decodeFixture(const std::string& Name,
                                          const std::vector<int32_t>& Pieces = {1 << 30}) {
    const Fixture f = loadFixture(Name);
    engine::WaveFormatBlock pcm{};
    engine::SuggestPCMFormat(&f.format, pcm.Format);
    EXPECT_EQ(pcm.Format.wFormatTag, engine::WAVE_FORMAT_PCM) << Name;
    return asSamples(convertAll(f.format, pcm, f.data, Pieces));
}

/// Signal to noise ratio in dB of Test against Reference, over their common
/// length after shifting Test by Lag samples (Test[i + Lag] ~ Reference[i]).
inline double snrDb(const std::vector<int16_t>& Reference, const std::vector<int16_t>& Test,
                    long Lag) {
    double signal = 0;
    double noise = 0;
    for (long i = 0; i < static_cast<long>(Reference.size()); ++i) {
        const long j = i + Lag;
        if (j < 0 || j >= static_cast<long>(Test.size()))
            continue;
        const double r = Reference[static_cast<size_t>(i)];
        const double d = r - Test[static_cast<size_t>(j)];
        signal += r * r;
        noise += d * d;
    }
    if (noise == 0)
        return 200;
    return 10 * std::log10(signal / noise);
}

} // namespace acmtest
