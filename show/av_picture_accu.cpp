#include "show/av_picture_accu.h"

#include "show/accu_rows.h"

#include "platform/parallel_for.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <stdexcept>
#include <string>
#include <thread>

namespace show {

namespace {

int32_t roundedWidth(int32_t width) {
    if (width < 0 || width > MaxPictureSide)
        throw std::length_error("accumulator width " + std::to_string(width) + " is out of range");
    return (width + 3) / 4 * 4;
}

size_t checkedSums(int32_t width, int32_t height) {
    if (height < 0 || height > MaxPictureSide || int64_t(width) * height > MaxPicturePixels)
        throw std::length_error("accumulator size " + std::to_string(width) + " x " +
                                std::to_string(height) + " is out of range");
    return size_t(width) * size_t(height) * 3;
}

// The largest total weight whose sums of byte values stay inside 32 bits:
// bias + 255 x total <= 0xFFFFFFFF, a little over 257 full-strength pictures.
constexpr uint64_t MaxNarrowWeight =
    (std::numeric_limits<uint32_t>::max() - TAVPictureAccu::RoundingBias) / 255;

} // namespace

TAVPictureAccu::TAVPictureAccu(int32_t Width, int32_t Height) {
    m_width = roundedWidth(Width);
    checkedSums(m_width, Height);
    m_height = Height;
}

bool TAVPictureAccu::SetSize(int32_t Width, int32_t Height) {
    const int32_t width = roundedWidth(Width);
    if (width == m_width && Height == m_height)
        return false;
    const size_t sums = checkedSums(width, Height);
    // The buffers are made again at the new size when next needed.
    if (sums != m_sums.size()) {
        std::vector<uint32_t>().swap(m_sums);
        std::vector<uint8_t>().swap(m_bytes);
        std::vector<uint64_t>().swap(m_wideSums);
    }
    m_width = width;
    m_height = Height;
    m_peaks.clear();
    if (!m_bitmap.isNull())
        m_bitmap = QImage();
    Clear();
    return true;
}

void TAVPictureAccu::Clear() {
    m_cleared = true;
    m_wide = false;
    m_weightSinceClear = 0;
}

void TAVPictureAccu::applyClear() {
    if (!m_cleared)
        return;
    m_sums.assign(size_t(m_width) * size_t(m_height) * 3, RoundingBias);
    m_cleared = false;
}

void TAVPictureAccu::widen() {
    m_wideSums.assign(m_sums.begin(), m_sums.end());
    m_wide = true;
}

QImage& TAVPictureAccu::ownBitmap() {
    if (m_bitmap.width() != m_width || m_bitmap.height() != m_height)
        m_bitmap = QImage(m_width, m_height, QImage::Format_BGR888);
    return m_bitmap;
}

namespace {

/// The part of a picture at (x, y) inside an accumulator, in its top-down
/// rows; empty when nothing of it lies inside. 64 bits because a position
/// near the top of the range plus a width passes 32.
struct TClipped {
    int64_t left, right, top, bottom;
    bool empty() const { return left >= right || top >= bottom; }
};

TClipped clip(int32_t x, int32_t y, const TAVPicture& picture, int32_t width, int32_t height) {
    return {std::max<int64_t>(x, 0), std::min<int64_t>(int64_t(x) + picture.Width(), width),
            std::max<int64_t>(y, 0), std::min<int64_t>(int64_t(y) + picture.Height(), height)};
}

uint32_t weightOf(int32_t brightness) {
    return uint32_t(std::clamp(brightness, 0, 1000)) * 65536u / 1000u;
}

} // namespace

void TAVPictureAccu::AddPicture(int32_t X, int32_t Y, int32_t Brightness,
                                const TAVPicture& Picture) {
    const uint32_t weight = weightOf(Brightness);
    const TClipped part = clip(X, Y, Picture, m_width, m_height);
    if (weight == 0 || part.empty())
        return;
    applyClear();
    if (!m_wide && m_weightSinceClear + weight > MaxNarrowWeight)
        widen();
    m_weightSinceClear += weight;
    if (m_wide)
        addRows(m_wideSums, Picture, X, Y, part.left, part.right, part.top, part.bottom, weight);
    else
        addRows(m_sums, Picture, X, Y, part.left, part.right, part.top, part.bottom, weight);
}

template <typename SumT>
void TAVPictureAccu::addRows(std::vector<SumT>& sums, const TAVPicture& picture, int32_t x,
                             int32_t y, int64_t left, int64_t right, int64_t top, int64_t bottom,
                             uint32_t weight) {
    const int64_t pictureWidth = picture.Width();
    const int64_t pictureHeight = picture.Height();
    const size_t count = size_t(right - left) * 3;
    for (int64_t row = top; row < bottom; ++row) {
        // Both buffers store rows bottom-up.
        const int64_t pictureRow = pictureHeight - 1 - (row - y);
        const uint8_t* src =
            picture.Pixels().data() + size_t((pictureRow * pictureWidth + (left - x)) * 3);
        SumT* dst = sums.data() + size_t(((m_height - 1 - row) * m_width + left) * 3);
        accurows::addRow(dst, src, count, weight);
    }
}

template <typename SumT> void TAVPictureAccu::normaliseSums(const std::vector<SumT>& sums) {
    const uint64_t max = accurows::largest(sums.data(), sums.size());
    if (max <= 0xFFFFFF)
        accurows::integerParts(m_bytes.data(), sums.data(), sums.size());
    else
        accurows::dimmed(m_bytes.data(), sums.data(), sums.size(), max);
}

std::span<const uint8_t> TAVPictureAccu::Normalise() {
    const size_t size = size_t(m_width) * size_t(m_height) * 3;
    if (m_bytes.size() != size)
        m_bytes.resize(size);
    if (m_cleared)
        std::fill(m_bytes.begin(), m_bytes.end(), uint8_t(RoundingBias >> 16));
    else if (m_wide)
        normaliseSums(m_wideSums);
    else
        normaliseSums(m_sums);
    return m_bytes;
}

uint64_t TAVPictureAccu::Sum(int32_t Column, int32_t Row, int Channel) const {
    const size_t index = (size_t(Row) * size_t(m_width) + size_t(Column)) * 3 + size_t(Channel);
    if (index >= size_t(m_width) * size_t(m_height) * 3)
        throw std::out_of_range("no sum at column " + std::to_string(Column) + ", row " +
                                std::to_string(Row));
    if (m_cleared)
        return RoundingBias;
    return m_wide ? m_wideSums.at(index) : m_sums.at(index);
}

void TAVPictureAccu::DrawTo(QImage& Target) {
    Normalise();
    QImage& bitmap = ownBitmap();
    if (bitmap.isNull())
        return;
    copyBottomUpBgrInto(m_bytes, bitmap);
    stretchImageOver(bitmap, Target);
}

// ---- The mix in bands ----------------------------------------------------------

namespace {

/// A placement that adds something, clipped to the accumulator.
struct TBandPicture {
    const uint8_t* pixels;
    int64_t pictureWidth, pictureHeight, x, y;
    TClipped part;
    uint32_t weight;
};

/// What every tile reads: the accumulator's size, the pictures and where
/// the bytes go (top-down rows).
struct TBandMix {
    int32_t width, height;
    std::span<const TBandPicture> pictures;
    uint8_t* target;
    size_t targetStride;
};

// A tile is a piece of one row whose sums stay in the processor's first-level
// cache while every picture covering it is added: 1024 pixels, 12 KB of
// 32-bit sums. Workers take bands of rows, and go through a band from its
// bottom row up: the pictures store their rows bottom-up, so each picture is
// then read straight through memory, which the processor can fetch ahead.
constexpr int64_t TileColumns = 1024;
constexpr int64_t BandRows = 16;

/// The sums of the columns [c0, c1) of a row into `sums`.
template <typename SumT>
void sumTile(const TBandMix& mix, int64_t row, int64_t c0, int64_t c1, SumT* sums) {
    accurows::fill(sums, size_t(c1 - c0) * 3, TAVPictureAccu::RoundingBias);
    for (const TBandPicture& p : mix.pictures) {
        const int64_t left = std::max(p.part.left, c0), right = std::min(p.part.right, c1);
        if (row < p.part.top || row >= p.part.bottom || left >= right)
            continue;
        const int64_t pictureRow = p.pictureHeight - 1 - (row - p.y); // stored bottom-up
        const uint8_t* src = p.pixels + size_t((pictureRow * p.pictureWidth + (left - p.x)) * 3);
        const size_t count = size_t(right - left) * 3;
        accurows::addRow(sums + size_t(left - c0) * 3, src, count, p.weight);
        // The same piece of the next row up comes next: ask for it now.
        if (row > p.part.top) {
            const uint8_t* next = src + size_t(p.pictureWidth) * 3;
            for (size_t line = 0; line < count; line += 64)
                __builtin_prefetch(next + line);
        }
    }
}

/// The sum at element Element (column x 3 + channel) of a row, exactly.
uint64_t sumAt(const TBandMix& mix, int64_t row, int64_t element) {
    const int64_t column = element / 3;
    uint64_t sum = TAVPictureAccu::RoundingBias;
    for (const TBandPicture& p : mix.pictures) {
        if (row < p.part.top || row >= p.part.bottom || column < p.part.left ||
            column >= p.part.right)
            continue;
        const int64_t pictureRow = p.pictureHeight - 1 - (row - p.y);
        sum += uint64_t(p.weight) *
               p.pixels[size_t((pictureRow * p.pictureWidth + (column - p.x)) * 3 + element % 3)];
    }
    return sum;
}

/// Bands of rows handed out to the workers in turn, tile by tile.
///
/// The bytes depend on the frame's largest sum, known only when every sum
/// has been seen. So the first round writes the bytes for a guess: the
/// largest of the sums, with this frame's pictures and weights, at the
/// places where the last mix found each band's largest. When the round finds
/// nothing larger, the guess was the largest and the bytes stand; that holds
/// while a scene's brightest point stays where it was, as it mostly does
/// from one tick to the next. Else a second round writes them again for the
/// true largest sum.
template <typename SumT> class TBandRun {
public:
    TBandRun(const TBandMix& mix, int workers) : m_mix(mix) {
        m_bands = (mix.height + BandRows - 1) / BandRows;
        // Small frames are not worth a thread.
        const int64_t work = int64_t(mix.width) * mix.height * int64_t(mix.pictures.size() + 1);
        const int64_t useful = std::max<int64_t>(1, std::min<int64_t>(m_bands, work >> 18));
        m_workers = int(std::clamp<int64_t>(workers, 1, useful));
        m_tiles.resize(size_t(m_workers));
        m_bytes.resize(size_t(m_workers));
        const size_t tile = size_t(std::min<int64_t>(TileColumns, mix.width)) * 3;
        for (int worker = 0; worker < m_workers; ++worker) {
            m_tiles[size_t(worker)].resize(tile);
            m_bytes[size_t(worker)].resize(tile);
        }
        m_peaks.resize(size_t(m_bands));
    }

    /// Writes every byte. Peaks are the places of the largest sums of the
    /// last mix's bands (row -1: none); they become this mix's.
    void run(std::vector<TAVPictureAccu::TPeak>& Peaks) {
        // Up to 0xFFFFFF the bytes are the integer parts whatever the largest sum is.
        uint64_t guess = 0xFFFFFF;
        for (const TAVPictureAccu::TPeak& peak : Peaks)
            if (peak.Row >= 0 && peak.Row < m_mix.height && peak.Element >= 0 &&
                peak.Element < int64_t(m_mix.width) * 3)
                guess = std::max(guess, sumAt(m_mix, peak.Row, peak.Element));
        everyTile([this, guess](int64_t row, int64_t c0, SumT* sums, size_t count, uint8_t* bytes,
                                TBandPeak& peak) {
            const uint64_t max = accurows::largest(sums, count);
            if (max > peak.value) {
                const auto at = std::find(sums, sums + count, SumT(max)) - sums;
                peak = {max, row, c0 * 3 + at};
            }
            if (max > guess)
                m_wrongGuess.store(true, std::memory_order_relaxed);
            if (m_wrongGuess.load(std::memory_order_relaxed))
                return false; // the second round writes every byte
            if (guess > 0xFFFFFF)
                accurows::dimmed(bytes, sums, count, guess);
            else
                accurows::integerParts(bytes, sums, count);
            return true;
        });
        uint64_t largest = 0;
        Peaks.clear();
        for (const TBandPeak& peak : m_peaks) {
            largest = std::max(largest, peak.value);
            Peaks.push_back({peak.row, peak.element});
        }
        if (largest <= guess)
            return;
        // Backwards: the pictures' last rows read are likely still cached.
        everyTile(
            [largest](int64_t, int64_t, SumT* sums, size_t count, uint8_t* bytes, TBandPeak&) {
                accurows::dimmed(bytes, sums, count, largest);
                return true;
            },
            true);
    }

private:
    /// A band's largest sum and where, alone on its cache line: workers on
    /// neighbouring bands write theirs all the time.
    struct alignas(64) TBandPeak {
        uint64_t value = 0;
        int64_t row = -1;
        int64_t element = -1;
    };

    /// Body(row, first column, sums, count, bytes, the band's peak) for
    /// every tile, the bands from the first or from the last. The body puts
    /// the tile's bytes into a buffer of the worker and says whether they go
    /// to the target; they are streamed there past the caches, since the
    /// frame is far larger than they are and nothing here reads it again.
    template <typename Body> void everyTile(Body body, bool backwards = false) {
        platform::parallelFor(m_bands, m_workers, [&](int worker, int64_t item) {
            const int64_t band = backwards ? m_bands - 1 - item : item;
            SumT* sums = m_tiles[size_t(worker)].data();
            uint8_t* bytes = m_bytes[size_t(worker)].data();
            const int64_t r0 = band * BandRows;
            for (int64_t row = std::min<int64_t>(r0 + BandRows, m_mix.height) - 1; row >= r0;
                 --row) {
                uint8_t* line = m_mix.target + size_t(row) * m_mix.targetStride;
                for (int64_t c0 = 0; c0 < m_mix.width; c0 += TileColumns) {
                    const int64_t c1 = std::min<int64_t>(c0 + TileColumns, m_mix.width);
                    const size_t count = size_t(c1 - c0) * 3;
                    sumTile(m_mix, row, c0, c1, sums);
                    if (body(row, c0, sums, count, bytes, m_peaks[size_t(band)]))
                        accurows::streamOut(line + size_t(c0) * 3, bytes, count);
                }
            }
            accurows::streamDone();
        });
    }

    const TBandMix& m_mix;
    int64_t m_bands = 0;
    int m_workers = 1;
    std::vector<std::vector<SumT>> m_tiles;    // one tile's sums per worker
    std::vector<std::vector<uint8_t>> m_bytes; // and its bytes
    std::vector<TBandPeak> m_peaks;            // per band, written by its worker alone
    std::atomic<bool> m_wrongGuess{false};
};

} // namespace

int TAVPictureAccu::DefaultMixWorkers() {
    return int(std::clamp<unsigned>(std::thread::hardware_concurrency(), 1, 4));
}

void TAVPictureAccu::MixTo(std::span<const TPicturePlacement> Placements, QImage& Target,
                           int Workers) {
    std::vector<TBandPicture> pictures;
    pictures.reserve(Placements.size());
    uint64_t totalWeight = 0;
    for (const TPicturePlacement& p : Placements) {
        if (!p.Picture)
            continue;
        const uint32_t weight = weightOf(p.Brightness);
        const TClipped part = clip(p.X, p.Y, *p.Picture, m_width, m_height);
        if (weight == 0 || part.empty())
            continue;
        pictures.push_back({p.Picture->Pixels().data(), p.Picture->Width(), p.Picture->Height(),
                            p.X, p.Y, part, weight});
        totalWeight += weight;
    }
    Clear();
    const bool direct = Target.format() == QImage::Format_BGR888 && Target.width() == m_width &&
                        Target.height() == m_height;
    QImage& bitmap = direct ? Target : ownBitmap();
    if (!bitmap.isNull()) {
        // bits() may copy a shared image, so it is taken here and not in the workers.
        const TBandMix mix{m_width, m_height, pictures, bitmap.bits(),
                           size_t(bitmap.bytesPerLine())};
        if (totalWeight > MaxNarrowWeight)
            TBandRun<uint64_t>(mix, Workers).run(m_peaks);
        else
            TBandRun<uint32_t>(mix, Workers).run(m_peaks);
    }
    if (!direct)
        stretchImageOver(bitmap, Target);
}

} // namespace show
