// Microsoft ADPCM: per channel a block header (predictor number, delta and
// the first two samples, which come out second sample first), then 4-bit
// codes, high nibble first, alternating between the channels. The
// predictor pairs come from the format's extra bytes. The encoder writes
// the seven standard pairs and tries each of them on every block and
// channel (from the delta the last block ended with and from one guessed
// from the block's start), keeping the one with the least error; each code
// is the step nearest to the sample, followed through the decoder's own
// arithmetic.
#include "engine/acm/acm.h"
#include "engine/acm/block_codec.h"
#include "engine/acm/builtin_drivers.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <vector>

namespace engine::acm {
namespace {

// The format tag accepted by msLayout and written by msFormat.
constexpr uint16_t WAVE_FORMAT_ADPCM = 2;

// Multipliers out of 256, indexed by the whole nibble. 230 shrinks the delta to about 90 percent.
// Nibble 8 (-8) gives 768, which triples it.
constexpr std::array<int, 16> kAdaptation = {230, 230, 230, 230, 307, 409, 512, 614,
                                             768, 614, 512, 409, 307, 230, 230, 230};
// A delta beyond this would overflow the next adaptation step.
constexpr int kMaxDelta = INT_MAX / 768;

struct MsLayout {
    uint16_t channels = 0;
    uint32_t blockAlign = 0;
    uint32_t samplesPerBlock = 0; // per channel, the two header samples included
    // Predictor pairs as read from the extra bytes; a block header selects one by index.
    std::vector<std::array<int, 2>> coefficients;
};

// The layout of a valid source, or samplesPerBlock 0.
MsLayout msLayout(const WaveFormatBlock& Source) {
    const TWaveFormatEx& f = Source.Format;
    MsLayout layout;
    if (f.wFormatTag != WAVE_FORMAT_ADPCM || f.wBitsPerSample != 4 ||
        (f.nChannels != 1 && f.nChannels != 2))
        return layout;
    // Per channel: a predictor byte, a delta word and two sample words.
    const uint32_t header = 7u * f.nChannels;
    // cbSize must hold at least the samples-per-block word and the pair-count word.
    if (f.nBlockAlign < header || f.cbSize < 4)
        return layout;
    // A 256-byte mono block gives 249 * 2 + 2 = 500, and so does a 512-byte stereo block.
    const uint32_t capacity = (f.nBlockAlign - header) * 2 / f.nChannels + 2;
    const uint32_t declared = extraWord(Source, 0);
    const uint32_t count = extraWord(Source, 2);
    // At most 256 pairs, since a single header byte selects one. Both cbSize and the actual extra
    // bytes must cover four bytes per pair.
    if (declared < 2 || declared > capacity || count == 0 || count > 256 ||
        f.cbSize < 4 + 4 * count || Source.Extra.size() < 4 + 4 * count)
        return layout;
    // Each coefficient word is read as signed through int16_t, so 0xFF00 becomes -256.
    for (uint32_t i = 0; i < count; ++i)
        layout.coefficients.push_back({static_cast<int16_t>(extraWord(Source, 4 + 4 * i)),
                                       static_cast<int16_t>(extraWord(Source, 6 + 4 * i))});
    layout.channels = f.nChannels;
    layout.blockAlign = f.nBlockAlign;
    layout.samplesPerBlock = declared;
    return layout;
}

struct MsChannel {
    // Being 64-bit, these make msPrediction's products 64-bit.
    int64_t coefficient1 = 0;
    int64_t coefficient2 = 0;
    int delta = 0;
    int sample1 = 0;
    int sample2 = 0;
};

// Example with pair {512, -256}, sample1 = 100 and sample2 = 80: (51200 - 20480) / 256 = 120. The
// division truncates toward zero.
int64_t msPrediction(const MsChannel& c) {
    return (c.sample1 * c.coefficient1 + c.sample2 * c.coefficient2) / 256;
}

int16_t msExpand(MsChannel& c, unsigned Nibble) {
    int64_t predictor = msPrediction(c);
    // The nibble is read as a signed value from -8 to 7, so 0xF adds -delta.
    predictor += int64_t{(Nibble & 8) ? static_cast<int>(Nibble) - 16 : static_cast<int>(Nibble)} * c.delta;
    c.sample2 = c.sample1;
    c.sample1 = static_cast<int>(std::clamp<int64_t>(predictor, -32768, 32767));
    // Example: delta 16 and nibble 7 give 614 * 16 >> 8 = 38. Nibble 0 gives 14, which is raised
    // to the floor of 16.
    c.delta = std::clamp((kAdaptation[Nibble] * c.delta) >> 8, 16, kMaxDelta);
    return static_cast<int16_t>(c.sample1);
}

class MsAdpcmCodec final : public BlockCodec {
public:
    explicit MsAdpcmCodec(MsLayout Layout)
        : BlockCodec(Layout.blockAlign, Layout.samplesPerBlock * Layout.channels * 2u),
          m_layout(std::move(Layout)) {}

private:
    using Channel = MsChannel;
    static int16_t expand(Channel& c, unsigned Nibble) { return msExpand(c, Nibble); }

    // The header is stored field by field: every channel's predictor byte, then every delta, then
    // every sample1, then every sample2.
    bool decodeBlock(const uint8_t* In, uint8_t* Out) override {
        const size_t channels = m_layout.channels;
        std::array<Channel, 2> state;
        for (size_t ch = 0; ch < channels; ++ch) {
            // A predictor number at or beyond the pair count makes the block fail.
            const size_t predictor = In[ch];
            if (predictor >= m_layout.coefficients.size())
                return false;
            Channel& c = state[ch];
            c.coefficient1 = m_layout.coefficients[predictor][0];
            c.coefficient2 = m_layout.coefficients[predictor][1];
            c.delta = getSample16(In + channels + 2 * ch);
            c.sample1 = getSample16(In + 3 * channels + 2 * ch);
            c.sample2 = getSample16(In + 5 * channels + 2 * ch);
            // sample2 is the older sample and goes out as frame 0; sample1 goes out as frame 1.
            putSample16(Out + 2 * ch, static_cast<int16_t>(c.sample2));
            putSample16(Out + 2 * (channels + ch), static_cast<int16_t>(c.sample1));
        }
        const uint8_t* codes = In + 7 * channels;
        // Counts the codes of all channels together: (samplesPerBlock - 2) * channels.
        const size_t nibbles = (size_t{m_layout.samplesPerBlock} - 2) * channels;
        uint8_t* out = Out + 4 * channels;
        for (size_t i = 0; i < nibbles; ++i) {
            // High nibble first: even i reads codes[i / 2] >> 4.
            const unsigned nibble = (i & 1) ? codes[i / 2] & 0x0F : codes[i / 2] >> 4;
            // i % channels alternates between channels, and out + 2 * i continues the interleaved
            // output at frame 2 + i / channels.
            putSample16(out + 2 * i, expand(state[i % channels], nibble));
        }
        return true;
    }

    MsLayout m_layout;
};

// The seven pairs msFormat writes into every format it builds.
constexpr std::array<std::array<int, 2>, 7> kStandardPairs = {
    {{256, 0}, {512, -256}, {0, 0}, {192, 64}, {240, 0}, {460, -208}, {392, -232}}};

class MsAdpcmEncoder final : public BlockCodec {
public:
    explicit MsAdpcmEncoder(MsLayout Layout)
        : BlockCodec(Layout.samplesPerBlock * Layout.channels * 2u, Layout.blockAlign, true),
          m_layout(std::move(Layout)) {}

    // 16 is the smallest delta msExpand ever leaves.
    void reset() override { m_delta = {16, 16}; }

private:
    // Rounds error / delta to the nearest whole step, then clamps it to a 4-bit signed nibble.
    // With delta 16, error 25 gives 33 / 16 = 2, so nibble 2. Error -25 gives -2, stored as 14.
    // msExpand then keeps c in step with the decoder.
    static unsigned compress(MsChannel& c, int Sample) {
        const int64_t error = Sample - msPrediction(c);
        const int64_t half = c.delta / 2;
        const int64_t steps = error >= 0 ? (error + half) / c.delta : -((-error + half) / c.delta);
        const auto nibble = static_cast<unsigned>(std::clamp<int64_t>(steps, -8, 7)) & 0x0F;
        msExpand(c, nibble);
        return nibble;
    }

    /// The channel's state at the block's start with predictor Pair.
    MsChannel start(size_t Pair, int Delta, int First, int Second) const {
        MsChannel c;
        c.coefficient1 = m_layout.coefficients[Pair][0];
        c.coefficient2 = m_layout.coefficients[Pair][1];
        c.delta = Delta;
        c.sample2 = First;
        c.sample1 = Second;
        return c;
    }

    // Encodes samplesPerBlock PCM frames into one block of blockAlign bytes.
    bool decodeBlock(const uint8_t* In, uint8_t* Out) override {
        const size_t channels = m_layout.channels;
        const size_t frames = m_layout.samplesPerBlock;
        const auto sample = [&](size_t Frame, size_t Ch) { return int{getSample16(In + (Frame * channels + Ch) * 2)}; };
        std::fill(Out, Out + m_layout.blockAlign, uint8_t{0});
        std::array<MsChannel, 2> state;
        for (size_t ch = 0; ch < channels; ++ch) {
            const int first = sample(0, ch);
            const int second = sample(1, ch);
            // Half the jump from the second to the third sample, kept within 16..kMaxDelta. A jump
            // from 100 to 140 gives 20. Blocks of only two frames use 16.
            const int guess =
                frames > 2 ? std::clamp(std::abs(sample(2, ch) - second) / 2, 16, kMaxDelta) : 16;
            // -1 marks that no trial has finished yet.
            double bestError = -1;
            size_t bestPair = 0;
            int bestDelta = 16;
            for (size_t pair = 0; pair < m_layout.coefficients.size(); ++pair)
                for (const int delta : {std::max(m_delta[ch], 16), guess}) {
                    MsChannel c = start(pair, delta, first, second);
                    double error = 0;
                    // A trial stops once its error reaches the best so far, since it can no longer
                    // win.
                    for (size_t f = 2; f < frames && (bestError < 0 || error < bestError); ++f) {
                        const int x = sample(f, ch);
                        compress(c, x);
                        // The error is measured against the reconstructed sample, which is exactly
                        // what the decoder will output.
                        const double d = double(x - c.sample1);
                        error += d * d;
                    }
                    // Strict less-than keeps the earliest pair and delta on ties.
                    if (bestError < 0 || error < bestError) {
                        bestError = error;
                        bestPair = pair;
                        bestDelta = delta;
                    }
                }
            // Restarts the chosen trial from the block start, so the real codes are produced from
            // the same state the header describes.
            state[ch] = start(bestPair, bestDelta, first, second);
            Out[ch] = static_cast<uint8_t>(bestPair);
            putSample16(Out + channels + 2 * ch, static_cast<int16_t>(bestDelta));
            // The newer sample goes in the sample1 slot, ahead of the older one, as the decoder
            // expects.
            putSample16(Out + 3 * channels + 2 * ch, static_cast<int16_t>(second));
            putSample16(Out + 5 * channels + 2 * ch, static_cast<int16_t>(first));
        }
        uint8_t* codes = Out + 7 * channels;
        const size_t nibbles = (frames - 2) * channels;
        for (size_t i = 0; i < nibbles; ++i) {
            const size_t ch = i % channels;
            const unsigned nibble = compress(state[ch], sample(2 + i / channels, ch));
            // ORed into the zeroed buffer, with the even index in the high nibble.
            codes[i / 2] |= static_cast<uint8_t>((i & 1) ? nibble : nibble << 4);
        }
        // The ending delta becomes the first candidate for the next block.
        for (size_t ch = 0; ch < channels; ++ch)
            m_delta[ch] = state[ch].delta;
        return true;
    }

    MsLayout m_layout;
    std::array<int, 2> m_delta{16, 16};
};

/// The usual layout: 256 bytes a channel per 11025 Hz (at least 256), the
/// seven standard predictor pairs.
WaveFormatBlock msFormat(uint16_t Channels, uint32_t Rate) {
    if (Channels < 1 || Channels > 2 || Rate < 4000 || Rate > 100000)
        return {};
    // Same sizing rule as IMA ADPCM. 11025 Hz mono gives 256 bytes, and 44100 Hz stereo gives
    // 2048.
    const uint32_t blockAlign = 256u * Channels * std::max(1u, Rate / 11025);
    // Examples: 256-byte mono gives 249 * 8 / 4 + 2 = 500, and 2048-byte stereo gives 2036. Both
    // equal msLayout's capacity.
    const uint32_t samplesPerBlock = (blockAlign - 7u * Channels) * 8 / (4u * Channels) + 2;
    std::vector<uint8_t> extra;
    // Writes little-endian words. Negative coefficients go in as two's complement, so -256 becomes
    // 0x00, 0xFF.
    const auto word = [&extra](int V) {
        extra.push_back(static_cast<uint8_t>(V));
        extra.push_back(static_cast<uint8_t>(static_cast<unsigned>(V) >> 8));
    };
    // The layout is samples per block, the pair count, then each pair: 4 + 28 bytes, in the order
    // msLayout reads.
    word(int(samplesPerBlock));
    word(int(kStandardPairs.size()));
    for (const auto& pair : kStandardPairs) {
        word(pair[0]);
        word(pair[1]);
    }
    // For example, 11025 Hz mono gives 11025 * 256 / 500 = 5644 bytes per second.
    return codedFormat(WAVE_FORMAT_ADPCM, Channels, Rate,
                       static_cast<uint32_t>(uint64_t{Rate} * blockAlign / samplesPerBlock),
                       static_cast<uint16_t>(blockAlign), 4, std::move(extra));
}

} // namespace

// The encoder needs at least one coded frame beyond the two header samples. The decoder accepts
// every layout msLayout returns.
std::shared_ptr<const AcmDriver> makeMsAdpcmEncoder() {
    return std::make_shared<PcmEncoderDriver>(
        WAVE_FORMAT_ADPCM, [](const WaveFormatBlock& Coded) { return msLayout(Coded).samplesPerBlock > 2; }, msFormat,
        [](const WaveFormatBlock& Coded) -> std::unique_ptr<AcmCodec> {
            return std::make_unique<MsAdpcmEncoder>(msLayout(Coded));
        });
}

std::shared_ptr<const AcmDriver> makeMsAdpcmDriver() {
    return std::make_shared<PcmDecoderDriver>(
        [](const WaveFormatBlock& Source) { return msLayout(Source).samplesPerBlock > 0; },
        [](const WaveFormatBlock& Source) -> std::unique_ptr<AcmCodec> {
            return std::make_unique<MsAdpcmCodec>(msLayout(Source));
        });
}

} // namespace engine::acm
