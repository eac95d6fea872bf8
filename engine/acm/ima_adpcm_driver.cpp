// IMA ADPCM as WAV files store it: per channel a header word (the first
// sample), a step index and a reserved byte, then groups of four bytes per
// channel holding eight 4-bit codes each, low nibble first. The encoder
// picks for each sample the code whose step lands nearest to it and follows
// the decoder's own arithmetic, so the two never drift apart; the step
// index runs on from block to block.
#include "engine/acm/acm.h"
#include "engine/acm/block_codec.h"
#include "engine/acm/builtin_drivers.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace engine::acm {
namespace {

// The format tag accepted by imaLayout and written by imaFormat.
constexpr uint16_t WAVE_FORMAT_IMA_ADPCM = 0x11;

// Indexed by the whole nibble, so the sign bit makes no difference. Magnitudes 0-3 lower the step
// index by one; 4-7 raise it by 2, 4, 6 or 8.
constexpr std::array<int, 16> kIndexTable = {-1, -1, -1, -1, 2, 4, 6, 8,
                                             -1, -1, -1, -1, 2, 4, 6, 8};
// Step sizes for index 0..88; imaExpand keeps the index inside that range.
constexpr std::array<int, 89> kStepTable = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,   21,    23,
    25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,   73,    80,
    88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,  253,   279,
    307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,  876,   963,
    1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749, 3024,  3327,
    3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493, 10442, 11487,
    12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

struct ImaLayout {
    uint16_t channels = 0;
    uint32_t blockAlign = 0;
    uint32_t samplesPerBlock = 0; // per channel, the header sample included
};

// The layout of a valid source, or samplesPerBlock 0.
ImaLayout imaLayout(const WaveFormatBlock& Source) {
    const TWaveFormatEx& f = Source.Format;
    ImaLayout layout;
    if (f.wFormatTag != WAVE_FORMAT_IMA_ADPCM || f.wBitsPerSample != 4 ||
        (f.nChannels != 1 && f.nChannels != 2))
        return layout;
    // Four header bytes per channel: the first sample, the step index and a reserved byte.
    const uint32_t header = 4u * f.nChannels;
    // The code area must be non-empty and made of whole groups of four bytes per channel. For
    // example, a 256-byte mono block leaves 252 bytes, which passes.
    if (f.nBlockAlign <= header || (f.nBlockAlign - header) % header != 0)
        return layout;
    // Two nibbles per code byte, shared across channels, plus the header sample. A 256-byte mono
    // block gives 252 * 2 + 1 = 505, and so does a 512-byte stereo block.
    const uint32_t capacity = (f.nBlockAlign - header) * 2 / f.nChannels + 1;
    // Without an extra word, the block is taken to be full.
    const uint32_t declared = f.cbSize >= 2 ? extraWord(Source, 0) : capacity;
    // A declared count below the capacity is allowed; the trailing nibbles are then never read.
    if (declared == 0 || declared > capacity)
        return layout;
    layout.channels = f.nChannels;
    layout.blockAlign = f.nBlockAlign;
    layout.samplesPerBlock = declared;
    return layout;
}

struct ImaChannel {
    int predictor = 0;
    int index = 0;
};

// diff is (delta + 0.5) * step / 4, truncated. Example at index 0 (step 7): nibble 3 gives (7 * 7)
// >> 3 = 6, added, and the index stays clamped at 0. Nibble 12 gives (9 * 7) >> 3 = 7, subtracted,
// and the index rises to 2.
int16_t imaExpand(ImaChannel& c, unsigned Nibble) {
    const int step = kStepTable[static_cast<size_t>(c.index)];
    const int delta = static_cast<int>(Nibble & 7);
    const int diff = ((2 * delta + 1) * step) >> 3;
    c.predictor = std::clamp((Nibble & 8) ? c.predictor - diff : c.predictor + diff, -32768, 32767);
    c.index = std::clamp(c.index + kIndexTable[Nibble], 0, 88);
    return static_cast<int16_t>(c.predictor);
}

class ImaAdpcmCodec final : public BlockCodec {
public:
    explicit ImaAdpcmCodec(const ImaLayout& Layout)
        : BlockCodec(Layout.blockAlign, Layout.samplesPerBlock * Layout.channels * 2u),
          m_layout(Layout) {}

private:
    using Channel = ImaChannel;
    static int16_t expand(Channel& c, unsigned Nibble) { return imaExpand(c, Nibble); }

    // PCM output is interleaved: sample Ch of frame Frame sits at (Frame * Channels + Ch) * 2.
    static void put(uint8_t* Out, size_t Frame, size_t Channels, size_t Ch, int16_t Value) {
        putSample16(Out + (Frame * Channels + Ch) * 2, Value);
    }

    // State starts fresh from each block's header. A step index above 88 makes the block fail.
    bool decodeBlock(const uint8_t* In, uint8_t* Out) override {
        const size_t channels = m_layout.channels;
        std::array<Channel, 2> state;
        for (size_t ch = 0; ch < channels; ++ch) {
            const uint8_t* h = In + 4 * ch;
            state[ch].predictor = getSample16(h);
            // Byte 3 of the header is not read.
            state[ch].index = h[2];
            if (state[ch].index > 88)
                return false;
            // The header sample is output frame 0, so coded samples start at frame 1.
            put(Out, 0, channels, ch, static_cast<int16_t>(state[ch].predictor));
        }
        const uint8_t* codes = In + 4 * channels;
        const size_t coded = m_layout.samplesPerBlock - 1;
        // Each group holds eight samples of every channel, channel by channel.
        for (size_t group = 0; group * 8 < coded; ++group) {
            for (size_t ch = 0; ch < channels; ++ch) {
                const uint8_t* bytes = codes + (group * channels + ch) * 4;
                // The k limit stops at samplesPerBlock - 1, so the last group may be only partly
                // used.
                for (size_t k = 0; k < 8 && group * 8 + k < coded; ++k) {
                    // Low nibble first: k = 0 reads bytes[0] & 0x0F and k = 1 reads bytes[0] >> 4.
                    const unsigned nibble = (k & 1) ? bytes[k / 2] >> 4 : bytes[k / 2] & 0x0F;
                    put(Out, 1 + group * 8 + k, channels, ch, expand(state[ch], nibble));
                }
            }
        }
        return true;
    }

    ImaLayout m_layout;
};

class ImaAdpcmEncoder final : public BlockCodec {
public:
    explicit ImaAdpcmEncoder(const ImaLayout& Layout)
        : BlockCodec(Layout.samplesPerBlock * Layout.channels * 2u, Layout.blockAlign, true), m_layout(Layout) {}

    // The next block starts again from step index 0 on both channels.
    void reset() override { m_index = {}; }

private:
    // magnitude is |difference| * 4 / step, capped at 7. Example at step 7 with predictor 0:
    // sample 20 gives 80 / 7 = 11, capped to 7. Sample -5 gives 20 / 7 = 2 plus the sign bit, so
    // 10. Passing the nibble through imaExpand moves c exactly as the decoder will.
    static unsigned compress(ImaChannel& c, int Sample) {
        const int step = kStepTable[static_cast<size_t>(c.index)];
        const int difference = Sample - c.predictor;
        const int magnitude = std::min(7, std::abs(difference) * 4 / step);
        const unsigned nibble = static_cast<unsigned>(magnitude) | (difference < 0 ? 8u : 0u);
        imaExpand(c, nibble);
        return nibble;
    }

    // Turns samplesPerBlock PCM frames into one coded block of blockAlign bytes.
    bool decodeBlock(const uint8_t* In, uint8_t* Out) override {
        const size_t channels = m_layout.channels;
        const auto sample = [&](size_t Frame, size_t Ch) { return getSample16(In + (Frame * channels + Ch) * 2); };
        // The zeroing is needed because nibbles are ORed in below. The reserved byte and any
        // unused trailing nibbles stay zero.
        std::fill(Out, Out + m_layout.blockAlign, uint8_t{0});
        std::array<ImaChannel, 2> state;
        for (size_t ch = 0; ch < channels; ++ch) {
            // The first sample is stored exactly in the header, so both sides start from the same
            // predictor.
            state[ch].predictor = sample(0, ch);
            // The step index carried from the previous block is also written to the header, so the
            // decoder starts from it.
            state[ch].index = m_index[ch];
            putSample16(Out + 4 * ch, sample(0, ch));
            Out[4 * ch + 2] = static_cast<uint8_t>(state[ch].index);
        }
        uint8_t* codes = Out + 4 * channels;
        const size_t coded = m_layout.samplesPerBlock - 1;
        for (size_t group = 0; group * 8 < coded; ++group)
            for (size_t ch = 0; ch < channels; ++ch) {
                uint8_t* bytes = codes + (group * channels + ch) * 4;
                for (size_t k = 0; k < 8 && group * 8 + k < coded; ++k) {
                    const unsigned nibble = compress(state[ch], sample(1 + group * 8 + k, ch));
                    bytes[k / 2] |= static_cast<uint8_t>((k & 1) ? nibble << 4 : nibble);
                }
            }
        // Keeps the ending index for the next block; reset clears it.
        for (size_t ch = 0; ch < channels; ++ch)
            m_index[ch] = state[ch].index;
        return true;
    }

    ImaLayout m_layout;
    std::array<int, 2> m_index{};
};

/// The usual layout: 256 bytes a channel per 11025 Hz (at least 256).
WaveFormatBlock imaFormat(uint16_t Channels, uint32_t Rate) {
    if (Channels < 1 || Channels > 2 || Rate < 4000 || Rate > 100000)
        return {};
    // Examples: 44100 Hz stereo gives 256 * 2 * 4 = 2048 bytes, and 22050 Hz mono gives 512.
    const uint32_t blockAlign = 256u * Channels * std::max(1u, Rate / 11025);
    // This matches imaLayout's capacity. 2048 bytes of stereo give (2048 - 8) * 8 / 8 + 1 = 2041,
    // and 512 bytes of mono give 1017. The largest case, 4608 bytes at 100000 Hz stereo, gives
    // 4601, so the value fits the 16-bit extra word.
    const uint32_t samplesPerBlock = (blockAlign - 4u * Channels) * 8 / (4u * Channels) + 1;
    const auto spb = static_cast<uint16_t>(samplesPerBlock);
    // Average bytes per second equals Rate * blockAlign / samplesPerBlock, computed in 64 bits.
    // For example, 22050 * 512 / 1017 = 11100.
    return codedFormat(WAVE_FORMAT_IMA_ADPCM, Channels, Rate,
                       static_cast<uint32_t>(uint64_t{Rate} * blockAlign / samplesPerBlock),
                       static_cast<uint16_t>(blockAlign), 4, {uint8_t(spb), uint8_t(spb >> 8)});
}

} // namespace

// A coded format is accepted when imaLayout finds it valid, and the encoder is opened with that
// same layout.
std::shared_ptr<const AcmDriver> makeImaAdpcmEncoder() {
    return std::make_shared<PcmEncoderDriver>(
        WAVE_FORMAT_IMA_ADPCM, [](const WaveFormatBlock& Coded) { return imaLayout(Coded).samplesPerBlock > 0; },
        imaFormat, [](const WaveFormatBlock& Coded) -> std::unique_ptr<AcmCodec> {
            return std::make_unique<ImaAdpcmEncoder>(imaLayout(Coded));
        });
}

// Same validity test as the encoder; each codec gets its own copy of the layout.
std::shared_ptr<const AcmDriver> makeImaAdpcmDriver() {
    return std::make_shared<PcmDecoderDriver>(
        [](const WaveFormatBlock& Source) { return imaLayout(Source).samplesPerBlock > 0; },
        [](const WaveFormatBlock& Source) -> std::unique_ptr<AcmCodec> {
            return std::make_unique<ImaAdpcmCodec>(imaLayout(Source));
        });
}

} // namespace engine::acm
