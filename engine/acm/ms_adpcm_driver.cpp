// Microsoft ADPCM: per channel a block header (predictor number, delta and
// the first two samples, which come out second sample first), then 4-bit
// codes, high nibble first, alternating between the channels. The
// predictor pairs come from the format's extra bytes.
#include "engine/acm/acm.h"
#include "engine/acm/block_codec.h"
#include "engine/acm/builtin_drivers.h"

#include <algorithm>
#include <array>
#include <climits>
#include <vector>

namespace engine::acm {
namespace {

constexpr uint16_t WAVE_FORMAT_ADPCM = 2;

constexpr std::array<int, 16> kAdaptation = {230, 230, 230, 230, 307, 409, 512, 614,
                                             768, 614, 512, 409, 307, 230, 230, 230};
// A delta beyond this would overflow the next adaptation step.
constexpr int kMaxDelta = INT_MAX / 768;

struct MsLayout {
    uint16_t channels = 0;
    uint32_t blockAlign = 0;
    uint32_t samplesPerBlock = 0; // per channel, the two header samples included
    std::vector<std::array<int, 2>> coefficients;
};

// The layout of a valid source, or samplesPerBlock 0.
MsLayout msLayout(const WaveFormatBlock& Source) {
    const TWaveFormatEx& f = Source.Format;
    MsLayout layout;
    if (f.wFormatTag != WAVE_FORMAT_ADPCM || f.wBitsPerSample != 4 ||
        (f.nChannels != 1 && f.nChannels != 2))
        return layout;
    const uint32_t header = 7u * f.nChannels;
    if (f.nBlockAlign < header || f.cbSize < 4)
        return layout;
    const uint32_t capacity = (f.nBlockAlign - header) * 2 / f.nChannels + 2;
    const uint32_t declared = extraWord(Source, 0);
    const uint32_t count = extraWord(Source, 2);
    if (declared < 2 || declared > capacity || count == 0 || count > 256 ||
        f.cbSize < 4 + 4 * count || Source.Extra.size() < 4 + 4 * count)
        return layout;
    for (uint32_t i = 0; i < count; ++i)
        layout.coefficients.push_back({static_cast<int16_t>(extraWord(Source, 4 + 4 * i)),
                                       static_cast<int16_t>(extraWord(Source, 6 + 4 * i))});
    layout.channels = f.nChannels;
    layout.blockAlign = f.nBlockAlign;
    layout.samplesPerBlock = declared;
    return layout;
}

class MsAdpcmCodec final : public BlockCodec {
public:
    explicit MsAdpcmCodec(MsLayout Layout)
        : BlockCodec(Layout.blockAlign, Layout.samplesPerBlock * Layout.channels * 2u),
          m_layout(std::move(Layout)) {}

private:
    struct Channel {
        int64_t coefficient1 = 0;
        int64_t coefficient2 = 0;
        int delta = 0;
        int sample1 = 0;
        int sample2 = 0;
    };

    static int16_t expand(Channel& c, unsigned Nibble) {
        int64_t predictor = (c.sample1 * c.coefficient1 + c.sample2 * c.coefficient2) / 256;
        predictor +=
            int64_t{(Nibble & 8) ? static_cast<int>(Nibble) - 16 : static_cast<int>(Nibble)} *
            c.delta;
        c.sample2 = c.sample1;
        c.sample1 = static_cast<int>(std::clamp<int64_t>(predictor, -32768, 32767));
        c.delta = std::clamp((kAdaptation[Nibble] * c.delta) >> 8, 16, kMaxDelta);
        return static_cast<int16_t>(c.sample1);
    }

    bool decodeBlock(const uint8_t* In, uint8_t* Out) override {
        const size_t channels = m_layout.channels;
        std::array<Channel, 2> state;
        for (size_t ch = 0; ch < channels; ++ch) {
            const size_t predictor = In[ch];
            if (predictor >= m_layout.coefficients.size())
                return false;
            Channel& c = state[ch];
            c.coefficient1 = m_layout.coefficients[predictor][0];
            c.coefficient2 = m_layout.coefficients[predictor][1];
            c.delta = getSample16(In + channels + 2 * ch);
            c.sample1 = getSample16(In + 3 * channels + 2 * ch);
            c.sample2 = getSample16(In + 5 * channels + 2 * ch);
            putSample16(Out + 2 * ch, static_cast<int16_t>(c.sample2));
            putSample16(Out + 2 * (channels + ch), static_cast<int16_t>(c.sample1));
        }
        const uint8_t* codes = In + 7 * channels;
        const size_t nibbles = (size_t{m_layout.samplesPerBlock} - 2) * channels;
        uint8_t* out = Out + 4 * channels;
        for (size_t i = 0; i < nibbles; ++i) {
            const unsigned nibble = (i & 1) ? codes[i / 2] & 0x0F : codes[i / 2] >> 4;
            putSample16(out + 2 * i, expand(state[i % channels], nibble));
        }
        return true;
    }

    MsLayout m_layout;
};

} // namespace

std::shared_ptr<const AcmDriver> makeMsAdpcmDriver() {
    return std::make_shared<PcmDecoderDriver>(
        [](const WaveFormatBlock& Source) { return msLayout(Source).samplesPerBlock > 0; },
        [](const WaveFormatBlock& Source) -> std::unique_ptr<AcmCodec> {
            return std::make_unique<MsAdpcmCodec>(msLayout(Source));
        });
}

} // namespace engine::acm
