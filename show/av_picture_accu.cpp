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

/// What every band reads: the accumulator's size, the pictures and where
/// the bytes go (top-down rows).
struct TBandMix {
    int32_t width, height;
    std::span<const TBandPicture> pictures;
    uint8_t* target;
    size_t targetStride;
};

// Sums of one band are meant to stay in the processor's cache while every
// picture is added to them: a quarter of a megabyte.
constexpr size_t BandBytes = 256 * 1024;

/// The sums of rows [r0, r1) in `sums` (top-down, the band's own buffer).
template <typename SumT> void sumBand(const TBandMix& mix, int64_t r0, int64_t r1, SumT* sums) {
    const size_t rowLength = size_t(mix.width) * 3;
    std::fill(sums, sums + size_t(r1 - r0) * rowLength, SumT(TAVPictureAccu::RoundingBias));
    for (const TBandPicture& p : mix.pictures) {
        const int64_t top = std::max(p.part.top, r0), bottom = std::min(p.part.bottom, r1);
        const size_t count = size_t(p.part.right - p.part.left) * 3;
        for (int64_t row = top; row < bottom; ++row) {
            const int64_t pictureRow = p.pictureHeight - 1 - (row - p.y);
            const uint8_t* src =
                p.pixels + size_t((pictureRow * p.pictureWidth + (p.part.left - p.x)) * 3);
            accurows::addRow(sums + size_t(row - r0) * rowLength + size_t(p.part.left) * 3, src,
                             count, p.weight);
        }
    }
}

/// Bands of rows handed out to the workers in turn, then a second round
/// when the frame turns out too bright for its integer parts. Threads that
/// cannot be made leave their bands to the others.
template <typename SumT> class TBandRun {
public:
    TBandRun(const TBandMix& mix, int workers) : m_mix(mix) {
        const size_t rowBytes = size_t(mix.width) * 3 * sizeof(SumT);
        m_bandRows = int64_t(std::clamp<size_t>(BandBytes / rowBytes, 1, size_t(mix.height)));
        m_bands = (mix.height + m_bandRows - 1) / m_bandRows;
        // Small frames are not worth a thread.
        const int64_t work = int64_t(mix.width) * mix.height * int64_t(mix.pictures.size() + 1);
        const int64_t useful = std::max<int64_t>(1, std::min<int64_t>(m_bands, work >> 18));
        m_workers = int(std::clamp<int64_t>(workers, 1, useful));
        m_buffers.resize(size_t(m_workers));
        for (auto& buffer : m_buffers)
            buffer.resize(size_t(m_bandRows) * size_t(mix.width) * 3);
        m_largest.assign(size_t(m_workers), 0);
    }

    void run() {
        everyBand([this](int worker, int64_t r0, int64_t r1) { integerBand(worker, r0, r1); });
        const uint64_t max = *std::max_element(m_largest.begin(), m_largest.end());
        if (max > 0xFFFFFF)
            everyBand([this, max](int worker, int64_t r0, int64_t r1) {
                dimmedBand(worker, r0, r1, max);
            });
    }

private:
    template <typename Body> void everyBand(Body body) {
        platform::parallelFor(m_bands, m_workers, [&](int worker, int64_t band) {
            const int64_t r0 = band * m_bandRows;
            body(worker, r0, std::min<int64_t>(r0 + m_bandRows, m_mix.height));
        });
    }

    void integerBand(int worker, int64_t r0, int64_t r1) {
        SumT* sums = m_buffers[size_t(worker)].data();
        sumBand(m_mix, r0, r1, sums);
        const size_t rowLength = size_t(m_mix.width) * 3;
        const uint64_t max = accurows::largest(sums, size_t(r1 - r0) * rowLength);
        m_largest[size_t(worker)] = std::max(m_largest[size_t(worker)], max);
        if (max > 0xFFFFFF)
            m_tooBright.store(true, std::memory_order_relaxed);
        if (m_tooBright.load(std::memory_order_relaxed))
            return; // the second round writes every byte
        for (int64_t row = r0; row < r1; ++row)
            accurows::integerParts(m_mix.target + size_t(row) * m_mix.targetStride,
                                   sums + size_t(row - r0) * rowLength, rowLength);
    }

    void dimmedBand(int worker, int64_t r0, int64_t r1, uint64_t max) {
        SumT* sums = m_buffers[size_t(worker)].data();
        sumBand(m_mix, r0, r1, sums);
        const size_t rowLength = size_t(m_mix.width) * 3;
        for (int64_t row = r0; row < r1; ++row)
            accurows::dimmed(m_mix.target + size_t(row) * m_mix.targetStride,
                             sums + size_t(row - r0) * rowLength, rowLength, max);
    }

    const TBandMix& m_mix;
    int64_t m_bandRows = 1;
    int64_t m_bands = 0;
    int m_workers = 1;
    std::vector<std::vector<SumT>> m_buffers; // one band's sums per worker
    std::vector<uint64_t> m_largest;          // per worker, written by it alone
    std::atomic<bool> m_tooBright{false};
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
            TBandRun<uint64_t>(mix, Workers).run();
        else
            TBandRun<uint32_t>(mix, Workers).run();
    }
    if (!direct)
        stretchImageOver(bitmap, Target);
}

} // namespace show
