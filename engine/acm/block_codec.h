#pragma once
// The common frame of codecs that turn fixed-size source blocks into a
// fixed number of output bytes each (G.711, ADPCM, GSM, PCM without a rate
// change, and the encoders of the coded formats, whose source blocks are
// PCM): how much fits, block alignment and the end of the data.

#include "engine/acm/acm_driver.h"

#include <cstddef>
#include <cstdint>

namespace engine::acm {

/// Writes a 16-bit sample little-endian.
inline void putSample16(uint8_t* Out, int16_t Value) {
    const auto v = static_cast<uint16_t>(Value);
    Out[0] = static_cast<uint8_t>(v);
    Out[1] = static_cast<uint8_t>(v >> 8);
}

/// Reads a 16-bit little-endian sample.
inline int16_t getSample16(const uint8_t* In) {
    return static_cast<int16_t>(In[0] | In[1] << 8);
}

class BlockCodec : public AcmCodec {
public:
    /// BlockBytes source bytes give OutputBlockBytes destination bytes; both
    /// > 0. PadLastBlock: at the end of the data a partial source block is
    /// filled up with zero bytes (silence for an encoder's PCM) and
    /// converted, not dropped.
    BlockCodec(uint32_t BlockBytes, uint32_t OutputBlockBytes, bool PadLastBlock = false);

    /// Room for every block the source bytes start, a partial one included.
    uint64_t destinationSize(uint32_t SourceBytes) const override;
    uint64_t sourceSize(uint32_t DestBytes) const override;
    Result convert(std::span<const uint8_t> Source, std::span<uint8_t> Dest, bool BlockAlign,
                   bool End) override;
    void reset() override {}

protected:
    /// Decodes (for an encoder: encodes) Count whole blocks from In to Out.
    /// By default block by block through decodeBlock, a damaged block
    /// written as silence.
    virtual void decodeBlocks(const uint8_t* In, size_t Count, uint8_t* Out);
    /// Decodes one block; false for a damaged one.
    virtual bool decodeBlock(const uint8_t* In, uint8_t* Out);

private:
    uint32_t m_block;
    uint32_t m_outputBlock;
    bool m_padLastBlock;
};

} // namespace engine::acm
