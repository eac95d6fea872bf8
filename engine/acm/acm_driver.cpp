#include "engine/acm/acm_driver.h"

#include "engine/acm/acm.h"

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
