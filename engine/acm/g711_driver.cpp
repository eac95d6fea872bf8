// CCITT G.711 A-law and mu-law: one byte per sample, expanded through a
// table to 16-bit PCM, and compressed to the code whose expansion lies
// nearest to the sample.
#include "engine/acm/acm.h"
#include "engine/acm/block_codec.h"
#include "engine/acm/builtin_drivers.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>

namespace engine::acm {
namespace {

// Format tags compared with wFormatTag; they choose between the A-law and mu-law tables both when
// decoding and when encoding.
constexpr uint16_t WAVE_FORMAT_ALAW = 6;
constexpr uint16_t WAVE_FORMAT_MULAW = 7;

// Undoes the XOR with 0x55, takes bits 0-3 as the step within the segment and bits 4-6 as the
// segment, and sets the sign from bit 7. Example: 0xD5 gives a = 0x80, segment 0, t = 1 << 3 = 8,
// positive. 0xAA gives a = 0xFF, segment 7, t = (30 + 1 + 32) << 9 = 32256, the largest magnitude.
constexpr int16_t alawToLinear(uint8_t Value) {
    const int a = Value ^ 0x55;
    int t = a & 0x0F;
    const int segment = (a & 0x70) >> 4;
    t = segment ? (t * 2 + 1 + 32) << (segment + 2) : (t * 2 + 1) << 3;
    return static_cast<int16_t>((a & 0x80) ? t : -t);
}

// Works on the complemented byte. 0xFF gives u = 0 and t = 132 - 132 = 0. 0x80 gives u = 0x7F and
// t = ((15 << 3) + 132) << 7 = 32256, so the result is 32124. 0x7F also expands to 0, so two codes
// share that value.
constexpr int16_t mulawToLinear(uint8_t Value) {
    constexpr int bias = 0x84;
    const int u = ~Value & 0xFF;
    int t = ((u & 0x0F) << 3) + bias;
    t <<= (u & 0x70) >> 4;
    return static_cast<int16_t>((u & 0x80) ? bias - t : t - bias);
}

// Runs at compile time, so each table maps a code byte straight to its 16-bit sample.
template <int16_t (*Expand)(uint8_t)> constexpr std::array<int16_t, 256> expansionTable() {
    std::array<int16_t, 256> table{};
    for (int i = 0; i < 256; ++i)
        table[static_cast<size_t>(i)] = Expand(static_cast<uint8_t>(i));
    return table;
}

constexpr auto kAlaw = expansionTable<alawToLinear>();
constexpr auto kMulaw = expansionTable<mulawToLinear>();

class G711Codec final : public BlockCodec {
public:
    // The sizes passed in are one sample frame: one byte per channel of input against two bytes
    // per channel of 16-bit output.
    G711Codec(const std::array<int16_t, 256>& Table, uint16_t Channels)
        : BlockCodec(Channels, Channels * 2u), m_table(Table), m_channels(Channels) {}

protected:
    // Count blocks hold Count * m_channels samples; byte i becomes the little table lookup written
    // at Out + 2 * i.
    void decodeBlocks(const uint8_t* In, size_t Count, uint8_t* Out) override {
        for (size_t i = 0; i < Count * m_channels; ++i)
            putSample16(Out + 2 * i, m_table[In[i]]);
    }

private:
    // Refers to kAlaw or kMulaw, which have static storage and so outlive every codec.
    const std::array<int16_t, 256>& m_table;
    uint16_t m_channels;
};

/// For every 16-bit sample (offset by 32768) the code nearest to it; a
/// sample halfway between two codes takes the one nearer to zero.
std::unique_ptr<std::array<uint8_t, 65536>> compressionTable(const std::array<int16_t, 256>& Expansion) {
    // Pairs of (value, code). After sorting, equal values such as mu-law's two zeros sit side by
    // side, with the lower code first.
    std::array<std::pair<int, uint8_t>, 256> sorted;
    for (int c = 0; c < 256; ++c)
        sorted[size_t(c)] = {Expansion[size_t(c)], uint8_t(c)};
    std::sort(sorted.begin(), sorted.end());
    auto table = std::make_unique<std::array<uint8_t, 65536>>();
    // Index of the last sorted entry whose value is not above v. For v below the smallest value it
    // stays 0; below is then negative, so v still maps to the smallest entry.
    size_t at = 0;
    // v only rises, so at only moves forward, and one pass covers all 65536 inputs.
    for (int v = -32768; v <= 32767; ++v) {
        // The loop runs past equal values, so mu-law 0 ends on code 0xFF rather than 0x7F.
        while (at + 1 < sorted.size() && sorted[at + 1].first <= v)
            ++at;
        size_t best = at;
        if (at + 1 < sorted.size()) {
            const int below = v - sorted[at].first;
            const int above = sorted[at + 1].first - v;
            // Tie example with A-law 8 and 24: v = 16 gives below = above = 8 and keeps 8. With
            // -24 and -8, v = -16 picks -8.
            if (above < below || (above == below && std::abs(sorted[at + 1].first) < std::abs(sorted[at].first)))
                best = at + 1;
        }
        (*table)[size_t(v + 32768)] = sorted[best].second;
    }
    return table;
}

// The function-local static is built on the first call only, then lives on the heap until exit.
// Encoders hold references to it.
const std::array<uint8_t, 65536>& alawCompression() {
    static const auto table = compressionTable(kAlaw);
    return *table;
}
const std::array<uint8_t, 65536>& mulawCompression() {
    static const auto table = compressionTable(kMulaw);
    return *table;
}

class G711Encoder final : public BlockCodec {
public:
    G711Encoder(const std::array<uint8_t, 65536>& Table, uint16_t Channels)
        : BlockCodec(Channels * 2u, Channels, true), m_table(Table), m_channels(Channels) {}

protected:
    // Each 16-bit sample is shifted by 32768 into 0..65535, the table's index, and becomes one
    // output byte.
    void decodeBlocks(const uint8_t* In, size_t Count, uint8_t* Out) override {
        for (size_t i = 0; i < Count * m_channels; ++i)
            Out[i] = m_table[size_t(getSample16(In + 2 * i) + 32768)];
    }

private:
    const std::array<uint8_t, 65536>& m_table;
    uint16_t m_channels;
};

// nBlockAlign must equal the channel count, that is one byte per sample. This matches the
// one-frame blocks of both codecs.
bool validG711(const WaveFormatBlock& Source) {
    const TWaveFormatEx& f = Source.Format;
    return (f.wFormatTag == WAVE_FORMAT_ALAW || f.wFormatTag == WAVE_FORMAT_MULAW) &&
           f.wBitsPerSample == 8 && (f.nChannels == 1 || f.nChannels == 2) &&
           f.nBlockAlign == f.nChannels;
}

} // namespace

std::shared_ptr<const AcmDriver> makeG711Driver() {
    return std::make_shared<PcmDecoderDriver>(
        validG711, [](const WaveFormatBlock& Source) -> std::unique_ptr<AcmCodec> {
            // Any tag other than A-law gets the mu-law table. The validG711 passed alongside
            // admits only these two tags.
            const auto& table = Source.Format.wFormatTag == WAVE_FORMAT_ALAW ? kAlaw : kMulaw;
            return std::make_unique<G711Codec>(table, Source.Format.nChannels);
        });
}

namespace {
// Average bytes per second equals Rate * Channels; for example, 8000 Hz stereo gives 16000. Rates
// are not checked here.
template <uint16_t Tag> WaveFormatBlock g711Format(uint16_t Channels, uint32_t Rate) {
    return codedFormat(Tag, Channels, Rate, Rate * Channels, Channels, 8, {});
}
} // namespace

// Returns two drivers, one per tag, which share the same open callback. The compression table is
// built the first time an encoder opens.
std::vector<std::shared_ptr<const AcmDriver>> makeG711Encoders() {
    const auto open = [](const WaveFormatBlock& Coded) -> std::unique_ptr<AcmCodec> {
        const auto& table = Coded.Format.wFormatTag == WAVE_FORMAT_ALAW ? alawCompression() : mulawCompression();
        return std::make_unique<G711Encoder>(table, Coded.Format.nChannels);
    };
    return {std::make_shared<PcmEncoderDriver>(WAVE_FORMAT_ALAW, validG711, g711Format<WAVE_FORMAT_ALAW>, open),
            std::make_shared<PcmEncoderDriver>(WAVE_FORMAT_MULAW, validG711, g711Format<WAVE_FORMAT_MULAW>, open)};
}

} // namespace engine::acm
