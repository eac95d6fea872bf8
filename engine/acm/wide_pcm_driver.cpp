// Samples wider than 16 bits (24- and 32-bit integers, 32- and 64-bit IEEE
// floats), in plain or extensible records of one or two channels, to 16-bit
// PCM of the same channels and rate. Integers keep their top 16 bits, as the
// 8/16-bit driver narrows (no dither); floats are scaled by 32768, rounded
// to the nearest value and clipped to the 16-bit range.
#include "engine/acm/acm.h"
#include "engine/acm/block_codec.h"
#include "engine/acm/builtin_drivers.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace engine::acm {
namespace {

struct WideLayout {
    bool floating = false;
    uint16_t bytes = 0; // of one sample; 0: not a wide format
    uint16_t channels = 0;
};

WideLayout wideLayoutOf(const WaveFormatBlock& Source) {
    const TWaveFormatEx& f = Source.Format;
    const uint16_t tag =
        f.wFormatTag == WAVE_FORMAT_EXTENSIBLE ? extensibleSubFormatTag(Source) : f.wFormatTag;
    const bool integer =
        tag == WAVE_FORMAT_PCM && (f.wBitsPerSample == 24 || f.wBitsPerSample == 32);
    const bool floating =
        tag == WAVE_FORMAT_IEEE_FLOAT && (f.wBitsPerSample == 32 || f.wBitsPerSample == 64);
    if ((!integer && !floating) || (f.nChannels != 1 && f.nChannels != 2) ||
        f.nBlockAlign != f.nChannels * f.wBitsPerSample / 8)
        return {};
    return {floating, static_cast<uint16_t>(f.wBitsPerSample / 8), f.nChannels};
}

int16_t fromFloat(double Value) {
    if (!(Value == Value)) // not a number
        return 0;
    const double scaled = std::nearbyint(Value * 32768.0);
    return static_cast<int16_t>(std::fmax(-32768.0, std::fmin(32767.0, scaled)));
}

int16_t narrow(const uint8_t* In, const WideLayout& L) {
    if (!L.floating) // little-endian: the top two bytes are the last two
        return getSample16(In + L.bytes - 2);
    if (L.bytes == 4) {
        uint32_t bits = 0;
        for (int i = 3; i >= 0; --i)
            bits = bits << 8 | In[i];
        return fromFloat(std::bit_cast<float>(bits));
    }
    uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = bits << 8 | In[i];
    return fromFloat(std::bit_cast<double>(bits));
}

class WidePcmCodec final : public BlockCodec {
public:
    explicit WidePcmCodec(const WideLayout& Layout)
        : BlockCodec(static_cast<uint32_t>(Layout.bytes) * Layout.channels, Layout.channels * 2u),
          m_layout(Layout) {}

protected:
    void decodeBlocks(const uint8_t* In, size_t Count, uint8_t* Out) override {
        for (size_t i = 0; i < Count * m_layout.channels; ++i)
            putSample16(Out + 2 * i, narrow(In + i * m_layout.bytes, m_layout));
    }

private:
    WideLayout m_layout;
};

} // namespace

std::shared_ptr<const AcmDriver> makeWidePcmDriver() {
    return std::make_shared<PcmDecoderDriver>(
        [](const WaveFormatBlock& Source) { return wideLayoutOf(Source).bytes != 0; },
        [](const WaveFormatBlock& Source) -> std::unique_ptr<AcmCodec> {
            return std::make_unique<WidePcmCodec>(wideLayoutOf(Source));
        });
}

} // namespace engine::acm
