#include "engine/acm/acm_driver.h"

#include "engine/acm/acm.h"

#include <algorithm>
#include <array>

namespace engine::acm {

bool isWellFormedPCM(const TWaveFormatEx& Format) {
    return IsValidPCMFormat(&Format) &&
           Format.nBlockAlign == Format.nChannels * Format.wBitsPerSample / 8 &&
           Format.nAvgBytesPerSec == Format.nBlockAlign * Format.nSamplesPerSec;
}

WaveFormatBlock pcm16Format(uint16_t Channels, uint32_t SampleRate) {
    WaveFormatBlock block{};
    InitPCMFormat(block.Format, 16, Channels, static_cast<int32_t>(SampleRate));
    return block;
}

bool keepsFixedFields(const TWaveFormatEx& Wanted, const TWaveFormatEx& Offer, uint32_t Flags) {
    return (!(Flags & ACM_FORMATSUGGESTF_WFORMATTAG) || Wanted.wFormatTag == Offer.wFormatTag) &&
           (!(Flags & ACM_FORMATSUGGESTF_NCHANNELS) || Wanted.nChannels == Offer.nChannels) &&
           (!(Flags & ACM_FORMATSUGGESTF_NSAMPLESPERSEC) ||
            Wanted.nSamplesPerSec == Offer.nSamplesPerSec) &&
           (!(Flags & ACM_FORMATSUGGESTF_WBITSPERSAMPLE) ||
            Wanted.wBitsPerSample == Offer.wBitsPerSample);
}

uint16_t extraWord(const WaveFormatBlock& Format, size_t Offset) {
    if (Offset + 2 > Format.Extra.size() || Offset + 2 > Format.Format.cbSize)
        return 0;
    return static_cast<uint16_t>(Format.Extra[Offset] | Format.Extra[Offset + 1] << 8);
}

uint16_t extensibleSubFormatTag(const WaveFormatBlock& Format) {
    // The GUID is the tag's 16 bits followed by a fixed tail:
    // xxxxxxxx-0000-0010-8000-00AA00389B71, stored little-endian.
    static constexpr std::array<uint8_t, 14> kTail = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                      0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    constexpr size_t kSubFormatOffset = 6;
    constexpr size_t kGuidBytes = 16;
    if (Format.Format.wFormatTag != WAVE_FORMAT_EXTENSIBLE ||
        Format.Format.cbSize < kSubFormatOffset + kGuidBytes ||
        Format.Extra.size() < kSubFormatOffset + kGuidBytes ||
        !std::equal(kTail.begin(), kTail.end(), Format.Extra.begin() + kSubFormatOffset + 2))
        return 0;
    return extraWord(Format, kSubFormatOffset);
}

bool PcmDecoderDriver::suggest(const WaveFormatBlock& Source, WaveFormatBlock& Dest,
                               uint32_t Flags) const {
    if (!m_accepts(Source))
        return false;
    WaveFormatBlock decoded = pcm16Format(Source.Format.nChannels, Source.Format.nSamplesPerSec);
    if (!isWellFormedPCM(decoded.Format) || !keepsFixedFields(Dest.Format, decoded.Format, Flags))
        return false;
    Dest = std::move(decoded);
    return true;
}

bool PcmDecoderDriver::supports(const WaveFormatBlock& Source, const WaveFormatBlock& Dest) const {
    const TWaveFormatEx& d = Dest.Format;
    return m_accepts(Source) && isWellFormedPCM(d) && d.wBitsPerSample == 16 &&
           d.nChannels == Source.Format.nChannels &&
           d.nSamplesPerSec == Source.Format.nSamplesPerSec;
}

std::unique_ptr<AcmCodec> PcmDecoderDriver::open(const WaveFormatBlock& Source,
                                                 const WaveFormatBlock&, bool) const {
    return m_open(Source);
}

} // namespace engine::acm
