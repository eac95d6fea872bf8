/*
 * Fixed-block conversion shared by the block codecs: each m_block source bytes become
 * m_outputBlock destination bytes. Sizing rounds partial blocks up for the destination and down
 * for the source. Subclasses supply the per-block work by overriding decodeBlock or decodeBlocks.
 * No state is kept between calls, so reset has nothing to forget.
 */
#include "engine/acm/block_codec.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace engine::acm {

BlockCodec::BlockCodec(uint32_t BlockBytes, uint32_t OutputBlockBytes, bool PadLastBlock)
    : m_block(BlockBytes), m_outputBlock(OutputBlockBytes), m_padLastBlock(PadLastBlock) {}

uint64_t BlockCodec::destinationSize(uint32_t SourceBytes) const {
    // With block 4 and output 8, 10 source bytes start (10+3)/4 = 3 blocks, so 24 bytes are
    // needed.
    return (uint64_t{SourceBytes} + m_block - 1) / m_block * m_outputBlock;
}

uint64_t BlockCodec::sourceSize(uint32_t DestBytes) const {
    // Rounds down: 20 destination bytes hold 2 blocks of 8, so 8 source bytes.
    return uint64_t{DestBytes} / m_outputBlock * m_block;
}

void BlockCodec::decodeBlocks(const uint8_t* In, size_t Count, uint8_t* Out) {
    // A block that fails to decode is zeroed and the loop goes on, so it costs only its own
    // output.
    for (size_t b = 0; b < Count; ++b)
        if (!decodeBlock(In + b * m_block, Out + b * m_outputBlock))
            std::memset(Out + b * m_outputBlock, 0, m_outputBlock);
}

bool BlockCodec::decodeBlock(const uint8_t*, uint8_t*) {
    // Reached when a subclass overrides neither hook; every block then comes out as silence.
    return false;
}

AcmCodec::Result BlockCodec::convert(std::span<const uint8_t> Source, std::span<uint8_t> Dest, bool,
                                     bool End) {
    // Without the end flag a partial block waits for the rest of its bytes,
    // whether or not the caller asked for block alignment: it cannot be
    // decoded before then.
    const size_t whole = Source.size() / m_block;
    const size_t blocks = std::min(whole, Dest.size() / m_outputBlock);
    if (blocks > 0)
        decodeBlocks(Source.data(), blocks, Dest.data());
    Result result;
    result.used = static_cast<uint32_t>(blocks * m_block);
    result.produced = static_cast<uint32_t>(blocks * m_outputBlock);
    // The tail is handled only once every whole block has fit. For example, block 4, output 8, 10
    // source and 24 destination bytes give used 8 and produced 16. With padding, the 2-byte rest
    // brings produced to 24; used becomes 10 either way.
    if (End && blocks == whole) {
        const size_t rest = Source.size() - whole * m_block;
        if (m_padLastBlock && rest > 0 && Dest.size() - result.produced >= m_outputBlock) {
            std::vector<uint8_t> last(m_block, 0);
            std::memcpy(last.data(), Source.data() + whole * m_block, rest);
            decodeBlocks(last.data(), 1, Dest.data() + result.produced);
            result.produced += m_outputBlock;
        }
        result.used = static_cast<uint32_t>(Source.size());
    }
    return result;
}

} // namespace engine::acm
