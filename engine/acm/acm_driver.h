#pragma once
// What a driver of our compression manager provides: suggestions, a test
// whether it converts a pair of formats, and codec instances that convert.

#include "engine/wave_format.h"

#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace engine::acm {

/// One open conversion. convert() is called by one thread at a time.
class AcmCodec {
public:
    virtual ~AcmCodec() = default;

    /// Destination bytes that hold the output of SourceBytes source bytes.
    virtual uint64_t destinationSize(uint32_t SourceBytes) const = 0;
    /// Source bytes whose output fits into DestBytes destination bytes.
    virtual uint64_t sourceSize(uint32_t DestBytes) const = 0;

    struct Result {
        uint32_t used = 0;     // source bytes taken
        uint32_t produced = 0; // destination bytes written
        bool ok = true;        // false: the data cannot be converted at all
    };
    /// Converts as much of Source as fits into Dest. BlockAlign: whole source
    /// blocks only. End: the data end here; a partial block is dropped and
    /// held-back output flushed. A damaged block gives silence.
    virtual Result convert(std::span<const uint8_t> Source, std::span<uint8_t> Dest,
                           bool BlockAlign, bool End) = 0;
    /// Forgets held-back input and output.
    virtual void reset() = 0;
};

class AcmDriver {
public:
    virtual ~AcmDriver() = default;

    /// Fills the fields of Dest not named in Flags (ACM_FORMATSUGGESTF_...)
    /// with a format Source converts to; false when this driver has none.
    virtual bool suggest(const WaveFormatBlock& Source, WaveFormatBlock& Dest,
                         uint32_t Flags) const = 0;
    /// True when this driver converts Source to Dest.
    virtual bool supports(const WaveFormatBlock& Source, const WaveFormatBlock& Dest) const = 0;
    /// A codec for a pair that supports() accepts; nullptr when its library
    /// refuses. RealTime asks for speed over quality.
    virtual std::unique_ptr<AcmCodec> open(const WaveFormatBlock& Source,
                                           const WaveFormatBlock& Dest, bool RealTime) const = 0;
};

/// True for a PCM record whose block align and byte rate match its channels,
/// bits and rate, with 8 or 16 bits, 1 or 2 channels and 4000..100000 Hz.
bool isWellFormedPCM(const TWaveFormatEx& Format);

/// A 16-bit PCM block with the given channels and rate.
WaveFormatBlock pcm16Format(uint16_t Channels, uint32_t SampleRate);

/// True when Offer keeps every field of Wanted that Flags
/// (ACM_FORMATSUGGESTF_...) fixes.
bool keepsFixedFields(const TWaveFormatEx& Wanted, const TWaveFormatEx& Offer, uint32_t Flags);

/// A driver that decodes the formats it accepts to 16-bit PCM of their own
/// channels and rate, and suggests nothing else.
class PcmDecoderDriver final : public AcmDriver {
public:
    /// True for a source whose every field the codec can handle.
    using Accepts = bool (*)(const WaveFormatBlock& Source);
    /// A ready codec for an accepted source; nullptr when its library refuses.
    using Opener = std::unique_ptr<AcmCodec> (*)(const WaveFormatBlock& Source);

    PcmDecoderDriver(Accepts Accept, Opener Open) : m_accepts(Accept), m_open(Open) {}

    bool suggest(const WaveFormatBlock& Source, WaveFormatBlock& Dest,
                 uint32_t Flags) const override;
    bool supports(const WaveFormatBlock& Source, const WaveFormatBlock& Dest) const override;
    std::unique_ptr<AcmCodec> open(const WaveFormatBlock& Source, const WaveFormatBlock& Dest,
                                   bool RealTime) const override;

private:
    Accepts m_accepts;
    Opener m_open;
};

/// A driver that encodes 16-bit PCM into one coded format of the PCM's own
/// channels and rate, and suggests that format when asked for its tag.
class PcmEncoderDriver final : public AcmDriver {
public:
    /// True for a coded format whose every field the encoder can write.
    using Accepts = bool (*)(const WaveFormatBlock& Coded);
    /// The coded format this encoder writes for PCM of these channels and
    /// rate; tag 0 when it writes none.
    using Maker = WaveFormatBlock (*)(uint16_t Channels, uint32_t SampleRate);
    /// A ready encoder for an accepted format; nullptr when its library refuses.
    using Opener = std::unique_ptr<AcmCodec> (*)(const WaveFormatBlock& Coded);

    PcmEncoderDriver(uint16_t Tag, Accepts Accept, Maker Make, Opener Open)
        : m_tag(Tag), m_accepts(Accept), m_make(Make), m_open(Open) {}

    /// Only when the tag is fixed to this encoder's: the other drivers'
    /// suggestions (PCM for a route) stay as they were.
    bool suggest(const WaveFormatBlock& Source, WaveFormatBlock& Dest,
                 uint32_t Flags) const override;
    bool supports(const WaveFormatBlock& Source, const WaveFormatBlock& Dest) const override;
    std::unique_ptr<AcmCodec> open(const WaveFormatBlock& Source, const WaveFormatBlock& Dest,
                                   bool RealTime) const override;

private:
    uint16_t m_tag;
    Accepts m_accepts;
    Maker m_make;
    Opener m_open;
};

/// A coded format record with the given layout and extra bytes.
WaveFormatBlock codedFormat(uint16_t Tag, uint16_t Channels, uint32_t SampleRate, uint32_t BytesPerSecond,
                            uint16_t BlockAlign, uint16_t BitsPerSample, std::vector<uint8_t> Extra);

/// A new codec whose start() succeeded, else nullptr.
template <class Codec, class... Args> std::unique_ptr<AcmCodec> startedCodec(Args&&... A) {
    auto codec = std::make_unique<Codec>(std::forward<Args>(A)...);
    if (!codec->start())
        return nullptr;
    return codec;
}

/// A little-endian 16-bit value of the extra bytes; 0 past their end.
uint16_t extraWord(const WaveFormatBlock& Format, size_t Offset);

/// The format tag that the sub-format GUID of a WAVE_FORMAT_EXTENSIBLE record
/// stands for (1 for PCM, 3 for IEEE float: the tag in front of the
/// standard GUID tail); 0 for any other record or GUID.
uint16_t extensibleSubFormatTag(const WaveFormatBlock& Format);

} // namespace engine::acm
