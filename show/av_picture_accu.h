#pragma once
// The picture accumulator: mixes several pictures into one, each weighted by
// a brightness in per mille, and turns the sums back into 8-bit channels.
//
// A channel's displayed value is the brightness-weighted sum of the
// pictures' values (brightness 1000 adds a picture at full strength);
// overlapping pictures add up, and when any channel anywhere would pass 255
// the whole frame is dimmed by one common factor instead of clipping, which
// keeps the colour balance of a cross-fade.
//
// Sums are 16.16 fixed point (65,536 is one unit of channel value) and start
// at 0x7FFF, just under one half, so that taking the integer part rounds.
// They are kept in 32 bits while the weights added since Clear cannot carry
// them past 32 bits, and in 64 bits from then on until the next Clear; the
// results are the same either way. The buffers are made when first needed,
// so an accumulator that only mixes (MixTo) never holds a frame of sums.
// Not shared between threads.

#include "show/av_picture.h"

#include <QImage>

#include <cstdint>
#include <span>
#include <vector>

namespace show {

/// One picture of a mix: its top-left corner at column X, row Y counted
/// from the top, weighted by Brightness per mille (clamped to 0..1000).
struct TPicturePlacement {
    int32_t X = 0;
    int32_t Y = 0;
    int32_t Brightness = 0;
    const TAVPicture* Picture = nullptr;
};

class TAVPictureAccu {
public:
    /// The bias Clear gives every sum.
    static constexpr uint32_t RoundingBias = 0x7FFF;

    /// Width is rounded up to a multiple of 4. Throws std::length_error for
    /// sizes a picture refuses (negative, or past MaxPictureSide / MaxPicturePixels).
    TAVPictureAccu(int32_t Width, int32_t Height);

    int32_t Width() const { return m_width; }
    int32_t Height() const { return m_height; }

    /// Rounds the width; returns false when rounded width and height are
    /// unchanged, else takes them (new zero-filled buffers when the pixel
    /// count changes), resizes the bitmap, clears and returns true.
    bool SetSize(int32_t Width, int32_t Height);
    /// Sets every sum to RoundingBias.
    void Clear();
    /// Adds the picture with its top-left corner at column X, row Y counted
    /// from the top, weighted by (Brightness x 65,536) div 1000; Brightness
    /// is clamped to 0..1000. Only the part inside the accumulator is added,
    /// whichever edges the picture crosses.
    void AddPicture(int32_t X, int32_t Y, int32_t Brightness, const TAVPicture& Picture);
    /// Normalises the sums into bytes, puts them into the accumulator's own
    /// bitmap and stretches that over the whole target.
    void DrawTo(QImage& Target);

    /// Clear, AddPicture of every placement in order and DrawTo(Target) in
    /// one step, byte for byte the same, but computed band by band of rows
    /// small enough for the processor's cache, by up to Workers threads
    /// that are joined before it returns. A target of format BGR888 and of
    /// the accumulator's size receives the bytes directly; any other is
    /// drawn as DrawTo draws. The sums are not kept: the accumulator is
    /// cleared afterwards. The pictures are only read, and a null one is
    /// skipped. Not while another thread uses the target or the pictures.
    void MixTo(std::span<const TPicturePlacement> Placements, QImage& Target,
               int Workers = DefaultMixWorkers());
    /// The workers MixTo uses by default: the processor's threads, at most 4.
    static int DefaultMixWorkers();

    /// Normalises the sums and returns the bytes: Width x Height x 3 in the
    /// pictures' layout (bottom-up rows, blue, green, red).
    std::span<const uint8_t> Normalise();
    /// One sum: Channel 0 blue, 1 green, 2 red of the pixel at Column and
    /// bottom-up Row.
    uint64_t Sum(int32_t Column, int32_t Row, int Channel) const;
    /// The accumulator's own bitmap as last drawn (Width x Height, top-down;
    /// null before the first drawing that needed it).
    const QImage& Bitmap() const { return m_bitmap; }

    /// Where the last MixTo met the largest sum of each band of rows it was
    /// cut into: top-down row and element (column x 3 + channel); none
    /// before the first mix. The next mix starts from them.
    struct TPeak {
        int64_t Row = -1;
        int64_t Element = -1;
        bool operator==(const TPeak&) const = default;
    };
    const std::vector<TPeak>& Peaks() const { return m_peaks; }

private:
    template <typename SumT>
    void addRows(std::vector<SumT>& sums, const TAVPicture& picture, int32_t x, int32_t y,
                 int64_t left, int64_t right, int64_t top, int64_t bottom, uint32_t weight);
    template <typename SumT> void normaliseSums(const std::vector<SumT>& sums);
    void widen();
    /// Fills the sums with the bias when a Clear is pending.
    void applyClear();
    /// The own bitmap at the accumulator's size.
    QImage& ownBitmap();

    int32_t m_width = 0;
    int32_t m_height = 0;
    std::vector<uint32_t> m_sums;     // empty until the first AddPicture
    std::vector<uint64_t> m_wideSums; // holds the sums while m_wide is set
    bool m_wide = false;
    bool m_cleared = true; // every sum is the bias, whatever the buffers hold
    uint64_t m_weightSinceClear = 0;
    std::vector<uint8_t> m_bytes;
    QImage m_bitmap;
    std::vector<TPeak> m_peaks;
};

} // namespace show
