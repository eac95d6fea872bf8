// WAVE_FORMAT_EXTENSIBLE records whose sub-format is integer PCM of 8 or 16
// bits in one or two channels: the samples are plain PCM and pass unchanged.
#include "engine/acm/acm.h"
#include "engine/acm/block_codec.h"
#include "engine/acm/builtin_drivers.h"

#include <cstring>

namespace engine::acm {
namespace {

// The PCM record the samples are in, or tag 0.
WaveFormatBlock plainPcm(const WaveFormatBlock& Source) {
    const TWaveFormatEx& f = Source.Format;
    WaveFormatBlock plain{};
    // Anything but an extensible record with the PCM sub-format returns the empty block, and
    // callers treat its tag 0 as no match.
    if (extensibleSubFormatTag(Source) != WAVE_FORMAT_PCM)
        return plain;
    InitPCMFormat(plain.Format, f.wBitsPerSample, f.nChannels,
                  static_cast<int32_t>(f.nSamplesPerSec));
    // The plain record must also keep the original block align, so bytes can be copied block for
    // block with the same stride.
    if (!isWellFormedPCM(plain.Format) || plain.Format.nBlockAlign != f.nBlockAlign)
        plain.Format.wFormatTag = 0;
    return plain;
}

class CopyCodec final : public BlockCodec {
public:
    // Source and output blocks are the same size, so both size calculations are one to one.
    explicit CopyCodec(uint32_t BlockAlign)
        : BlockCodec(BlockAlign, BlockAlign), m_block(BlockAlign) {}

protected:
    void decodeBlocks(const uint8_t* In, size_t Count, uint8_t* Out) override {
        // All whole blocks are copied at once. The base's block size is private, hence this
        // class's own m_block.
        std::memcpy(Out, In, Count * m_block);
    }

private:
    uint32_t m_block;
};

class ExtensiblePcmDriver final : public AcmDriver {
public:
    bool suggest(const WaveFormatBlock& Source, WaveFormatBlock& Dest,
                 uint32_t Flags) const override {
        WaveFormatBlock plain = plainPcm(Source);
        // Dest receives the plain record, which has no extra bytes.
        if (plain.Format.wFormatTag == 0 || !keepsFixedFields(Dest.Format, plain.Format, Flags))
            return false;
        Dest = std::move(plain);
        return true;
    }
    bool supports(const WaveFormatBlock& Source, const WaveFormatBlock& Dest) const override {
        const WaveFormatBlock plain = plainPcm(Source);
        // Bits, channels and rate must match the plain record, and a well-formed Dest then has the
        // same block align, so a byte copy is exact.
        return plain.Format.wFormatTag != 0 && isWellFormedPCM(Dest.Format) &&
               Dest.Format.nChannels == plain.Format.nChannels &&
               Dest.Format.nSamplesPerSec == plain.Format.nSamplesPerSec &&
               Dest.Format.wBitsPerSample == plain.Format.wBitsPerSample;
    }
    std::unique_ptr<AcmCodec> open(const WaveFormatBlock& Source, const WaveFormatBlock&,
                                   bool) const override {
        // The source's block align equals the plain record's, as plainPcm checked.
        return std::make_unique<CopyCodec>(Source.Format.nBlockAlign);
    }
};

} // namespace

std::shared_ptr<const AcmDriver> makeExtensiblePcmDriver() {
    return std::make_shared<ExtensiblePcmDriver>();
}

} // namespace engine::acm
