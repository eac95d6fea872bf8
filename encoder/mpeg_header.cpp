#include "encoder/mpeg_header.h"

#include "encoder/crc16.h"

namespace encoder {

namespace {

constexpr uint32_t SyncMask = 0xFFF00000u;
// Version, layer, protection and sampling rate; the channel count is
// compared separately because the mode may switch between the stereo kinds.
constexpr uint32_t FixedMask = 0x000F0C00u;

// kbit/s by [table][index]; index 0 (free format) and 15 are never used.
constexpr int32_t BitRates[5][15] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448}, // MPEG-1 Layer I
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},    // MPEG-1 Layer II
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},     // MPEG-1 Layer III
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},    // MPEG-2 Layer I
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},         // MPEG-2 Layers II, III
};

constexpr int32_t SampleRates[3] = {44100, 48000, 32000};

// Milliseconds of an MPEG-1 frame by sampling-rate index. The time in an
// index file is the sum of these rounded figures, so they are kept as they
// are rather than computed from the rates.
constexpr double LayerOneTimes[3] = {8.707483, 8.0, 12.0};
constexpr double LayerTwoThreeTimes[3] = {26.12245, 24.0, 36.0};

bool usable(uint32_t word) {
    return (word & SyncMask) == SyncMask && ((word >> 17) & 3u) != 0 && ((word >> 10) & 3u) != 3 &&
           ((word >> 12) & 15u) != 0 && ((word >> 12) & 15u) != 15;
}

bool singleChannel(uint32_t word) {
    return ((word >> 6) & 3u) == smSingleChannel;
}

} // namespace

bool THeader::Decode(uint32_t Word) {
    if (!usable(Word))
        return false;
    m_word = Word;
    return true;
}

bool THeader::Matches(uint32_t Word) const {
    return usable(Word) && (Word & FixedMask) == (m_word & FixedMask) &&
           singleChannel(Word) == singleChannel(m_word);
}

int32_t THeader::BitRate() const {
    const int32_t table = Version() == v1 ? Layer() - 1 : (Layer() == 1 ? 3 : 4);
    return BitRates[table][BitRateIndex()];
}

int32_t THeader::SampleRate() const {
    return SampleRates[SampleRateIndex()];
}

int32_t THeader::PlayBackRate() const {
    return Version() == v1 ? SampleRate() : SampleRate() / 2;
}

int32_t THeader::SamplesPerFrame() const {
    if (Layer() == 1)
        return 384;
    // MPEG-2 Layer III frames carry one granule; Layer II keeps 1152 samples.
    return Layer() == 3 && Version() == v2LSF ? 576 : 1152;
}

int32_t THeader::FrameLength() const {
    return FrameLength(Padding());
}

int32_t THeader::FrameLength(bool WithPadding) const {
    const int64_t bitsPerSecond = int64_t(BitRate()) * 1000;
    const int32_t pad = WithPadding ? 1 : 0;
    if (Layer() == 1)
        return (int32_t(12 * bitsPerSecond / PlayBackRate()) + pad) * 4;
    const int64_t slotsPerSecond = SamplesPerFrame() / 8 * bitsPerSecond;
    return int32_t(slotsPerSecond / PlayBackRate()) + pad;
}

double THeader::FrameTime() const {
    const double mpeg1 =
        Layer() == 1 ? LayerOneTimes[SampleRateIndex()] : LayerTwoThreeTimes[SampleRateIndex()];
    // Half the rate: a Layer III frame halves its samples too, Layers I and
    // II do not and so play twice as long.
    return Version() == v2LSF && Layer() != 3 ? 2 * mpeg1 : mpeg1;
}

int32_t THeader::SideInfoSize() const {
    const bool mono = Mode() == smSingleChannel;
    if (Version() == v1)
        return mono ? 17 : 32;
    return mono ? 9 : 17;
}

bool THeader::CheckCrc(std::span<const uint8_t> Frame) const {
    if (!Protected() || Layer() != 3)
        return true;
    const std::size_t sideEnd = 6 + std::size_t(SideInfoSize());
    if (Frame.size() < sideEnd)
        return false;
    TCrc16 crc;
    crc.AddBytes(Frame.subspan(2, 2));
    crc.AddBytes(Frame.subspan(6, sideEnd - 6));
    return crc.Value() == (uint16_t(Frame[4]) << 8 | Frame[5]);
}

} // namespace encoder
