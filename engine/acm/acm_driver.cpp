/*
 * Shared helpers and the two generic drivers that the built-in codecs plug their function pointers
 * into. A decoder driver checks every call against its Accepts test and only ever offers 16-bit
 * PCM with the source's channels and rate. An encoder driver answers suggest only when the caller
 * fixes its tag, and it takes only well-formed 16-bit PCM with the coded format's channels and
 * rate. open expects a pair that supports already accepted, and it builds the codec from one side
 * only.
 */
#include "engine/acm/acm_driver.h"

#include "engine/acm/acm.h"

#include <algorithm>
#include <array>

namespace engine::acm {

// The block align and byte rate must agree with the layout. For example, 2 channels of 16 bits at
// 44100 Hz need block align 4 and 176400 bytes a second, and a record read from a file header that
// disagrees is rejected.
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

// A set flag bit requires the one field it names to match, and an unset bit lets the offer choose.
// With only ACM_FORMATSUGGESTF_NCHANNELS set, a stereo Wanted against a mono Offer gives false
// whatever the tags are.
bool keepsFixedFields(const TWaveFormatEx& Wanted, const TWaveFormatEx& Offer, uint32_t Flags) {
    return (!(Flags & ACM_FORMATSUGGESTF_WFORMATTAG) || Wanted.wFormatTag == Offer.wFormatTag) &&
           (!(Flags & ACM_FORMATSUGGESTF_NCHANNELS) || Wanted.nChannels == Offer.nChannels) &&
           (!(Flags & ACM_FORMATSUGGESTF_NSAMPLESPERSEC) ||
            Wanted.nSamplesPerSec == Offer.nSamplesPerSec) &&
           (!(Flags & ACM_FORMATSUGGESTF_WBITSPERSAMPLE) ||
            Wanted.wBitsPerSample == Offer.wBitsPerSample);
}

uint16_t extraWord(const WaveFormatBlock& Format, size_t Offset) {
    // Both the stored byte count and the record's cbSize bound the read, whichever is smaller.
    // Bytes 0x34, 0x12 at Offset give 0x1234.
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
    // The sub-format GUID starts 6 bytes into the extra bytes: two bytes of tag, then 14 that must
    // equal kTail. Both size limits must cover all 16 bytes before the comparison reads them.
    if (Format.Format.wFormatTag != WAVE_FORMAT_EXTENSIBLE ||
        Format.Format.cbSize < kSubFormatOffset + kGuidBytes ||
        Format.Extra.size() < kSubFormatOffset + kGuidBytes ||
        !std::equal(kTail.begin(), kTail.end(), Format.Extra.begin() + kSubFormatOffset + 2))
        return 0;
    return extraWord(Format, kSubFormatOffset);
}

bool PcmDecoderDriver::suggest(const WaveFormatBlock& Source, WaveFormatBlock& Dest,
                               uint32_t Flags) const {
    // An unaccepted source returns before anything is built, so Dest stays as given.
    if (!m_accepts(Source))
        return false;
    WaveFormatBlock decoded = pcm16Format(Source.Format.nChannels, Source.Format.nSamplesPerSec);
    // The well-formedness check refuses a source whose channels or rate PCM cannot carry. Then any
    // field Flags fixes must match, so fixing 8 bits fails against this 16-bit offer.
    if (!isWellFormedPCM(decoded.Format) || !keepsFixedFields(Dest.Format, decoded.Format, Flags))
        return false;
    Dest = std::move(decoded);
    return true;
}

bool PcmDecoderDriver::supports(const WaveFormatBlock& Source, const WaveFormatBlock& Dest) const {
    const TWaveFormatEx& d = Dest.Format;
    // Dest must be well-formed 16-bit PCM with the source's channels and rate, the same rule
    // suggest applies.
    return m_accepts(Source) && isWellFormedPCM(d) && d.wBitsPerSample == 16 &&
           d.nChannels == Source.Format.nChannels &&
           d.nSamplesPerSec == Source.Format.nSamplesPerSec;
}

std::unique_ptr<AcmCodec> PcmDecoderDriver::open(const WaveFormatBlock& Source,
                                                 const WaveFormatBlock&, bool) const {
    // Dest and RealTime are ignored; the codec is built from the source alone.
    return m_open(Source);
}

bool PcmEncoderDriver::suggest(const WaveFormatBlock& Source, WaveFormatBlock& Dest,
                               uint32_t Flags) const {
    const TWaveFormatEx& s = Source.Format;
    // Without its own tag fixed, the encoder offers nothing, so PCM suggestions from other drivers
    // stand.
    if (!(Flags & ACM_FORMATSUGGESTF_WFORMATTAG) || Dest.Format.wFormatTag != m_tag ||
        !isWellFormedPCM(s) || s.wBitsPerSample != 16)
        return false;
    const uint16_t channels = (Flags & ACM_FORMATSUGGESTF_NCHANNELS) ? Dest.Format.nChannels : s.nChannels;
    const uint32_t rate =
        (Flags & ACM_FORMATSUGGESTF_NSAMPLESPERSEC) ? Dest.Format.nSamplesPerSec : s.nSamplesPerSec;
    // The encoder takes PCM of its own channels and rate: a route reaches
    // other ones through the PCM driver first.
    if (channels != s.nChannels || rate != s.nSamplesPerSec)
        return false;
    // m_make returns tag 0 when it writes no format for this layout, and the tag test below
    // rejects that.
    WaveFormatBlock made = m_make(channels, rate);
    if (made.Format.wFormatTag != m_tag || !keepsFixedFields(Dest.Format, made.Format, Flags))
        return false;
    Dest = std::move(made);
    return true;
}

bool PcmEncoderDriver::supports(const WaveFormatBlock& Source, const WaveFormatBlock& Dest) const {
    const TWaveFormatEx& s = Source.Format;
    // Here m_accepts checks the coded side, where the decoder driver checks the source side.
    return Dest.Format.wFormatTag == m_tag && isWellFormedPCM(s) && s.wBitsPerSample == 16 &&
           m_accepts(Dest) && Dest.Format.nChannels == s.nChannels &&
           Dest.Format.nSamplesPerSec == s.nSamplesPerSec;
}

std::unique_ptr<AcmCodec> PcmEncoderDriver::open(const WaveFormatBlock&, const WaveFormatBlock& Dest,
                                                 bool) const {
    // Only the coded format is passed on; supports has already matched its channels and rate to
    // the PCM.
    return m_open(Dest);
}

WaveFormatBlock codedFormat(uint16_t Tag, uint16_t Channels, uint32_t SampleRate, uint32_t BytesPerSecond,
                            uint16_t BlockAlign, uint16_t BitsPerSample, std::vector<uint8_t> Extra) {
    WaveFormatBlock block{};
    TWaveFormatEx& f = block.Format;
    f.wFormatTag = Tag;
    f.nChannels = Channels;
    f.nSamplesPerSec = SampleRate;
    f.nAvgBytesPerSec = BytesPerSecond;
    f.nBlockAlign = BlockAlign;
    f.wBitsPerSample = BitsPerSample;
    // cbSize takes the count of extra bytes, narrowed to 16 bits.
    f.cbSize = static_cast<uint16_t>(Extra.size());
    block.Extra = std::move(Extra);
    return block;
}

} // namespace engine::acm
