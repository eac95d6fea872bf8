#pragma once
// One MPEG audio frame header (Layers I to III, MPEG-1 and the MPEG-2 low
// sampling frequencies): its fields, the rates and lengths they stand for,
// and the test that a later frame belongs to the same stream.

#include <cstdint>
#include <span>

namespace encoder {

enum TMpegVersion : uint8_t { v2LSF, v1 };
enum TSampleMode : uint8_t { smStereo, smJointStereo, smDualChannel, smSingleChannel };
enum TChannelMode : uint8_t { cmLeft, cmRight, cmBoth, cmDownMix };

/// Frames longer than this (bytes, header included) are never read.
inline constexpr int32_t MaxFrameLength = 1732;

class THeader {
public:
    /// Takes the header word (the frame's first four bytes, the first byte
    /// most significant). False, leaving the header as it was, for anything
    /// but a usable header: all 12 sync bits set, layer 1 to 3, sampling-rate
    /// index below 3, bit-rate index 1 to 14 (free format is not read).
    bool Decode(uint32_t Word);
    /// True when Word is a usable header that repeats this one's fixed
    /// fields: version, layer, protection, sampling rate, and one channel or
    /// two. Bit rate, padding, stereo mode and the flags may change.
    bool Matches(uint32_t Word) const;

    uint32_t Word() const { return m_word; }
    TMpegVersion Version() const { return TMpegVersion((m_word >> 19) & 1u); }
    int32_t Layer() const { return 4 - int32_t((m_word >> 17) & 3u); }
    /// True when a CRC word follows the header.
    bool Protected() const { return ((m_word >> 16) & 1u) == 0; }
    int32_t BitRateIndex() const { return int32_t((m_word >> 12) & 15u); }
    int32_t SampleRateIndex() const { return int32_t((m_word >> 10) & 3u); }
    bool Padding() const { return ((m_word >> 9) & 1u) != 0; }
    TSampleMode Mode() const { return TSampleMode((m_word >> 6) & 3u); }
    int32_t ModeExtension() const { return int32_t((m_word >> 4) & 3u); }
    bool Copyright() const { return ((m_word >> 3) & 1u) != 0; }
    bool Original() const { return ((m_word >> 2) & 1u) != 0; }

    /// Bit rate in kbit/s from the table of version, layer and index.
    int32_t BitRate() const;
    /// 44100, 48000 or 32000 by the sampling-rate index, whatever the version.
    int32_t SampleRate() const;
    /// The true sampling rate of version and index (22050 for MPEG-2 index 0).
    int32_t PlayBackRate() const;
    /// Samples per channel in one frame.
    int32_t SamplesPerFrame() const;
    /// Bytes of the whole frame, header included.
    int32_t FrameLength() const;
    /// The frame length with the padding bit cleared or set.
    int32_t FrameLength(bool WithPadding) const;
    /// Milliseconds one frame plays.
    double FrameTime() const;
    /// Bytes of Layer III side information behind the header.
    int32_t SideInfoSize() const;

    /// Checks the CRC word of a protected Layer III frame (Frame starts at
    /// the header and holds at least header, CRC and side information).
    /// Unprotected frames pass; so do Layer I and II frames, whose protected
    /// bits depend on the decoder's allocation tables.
    bool CheckCrc(std::span<const uint8_t> Frame) const;

private:
    uint32_t m_word = 0;
};

/// The header word at p (four bytes, the first most significant).
inline uint32_t HeaderWord(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

} // namespace encoder
