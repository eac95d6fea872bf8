#include "show/av_picture_accu.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <string>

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
    m_height = Height;
    const size_t sums = checkedSums(m_width, Height);
    m_sums.resize(sums);
    m_bytes.resize(sums);
    m_bitmap = QImage(m_width, m_height, QImage::Format_BGR888);
    Clear();
}

bool TAVPictureAccu::SetSize(int32_t Width, int32_t Height) {
    const int32_t width = roundedWidth(Width);
    if (width == m_width && Height == m_height)
        return false;
    const size_t sums = checkedSums(width, Height);
    if (sums != m_sums.size()) {
        std::vector<uint32_t>(sums, 0).swap(m_sums);
        std::vector<uint8_t>(sums, 0).swap(m_bytes);
        std::vector<uint64_t>().swap(m_wideSums);
    }
    m_width = width;
    m_height = Height;
    m_bitmap = QImage(m_width, m_height, QImage::Format_BGR888);
    Clear();
    return true;
}

void TAVPictureAccu::Clear() {
    std::fill(m_sums.begin(), m_sums.end(), RoundingBias);
    m_wide = false;
    m_weightSinceClear = 0;
}

void TAVPictureAccu::widen() {
    m_wideSums.assign(m_sums.begin(), m_sums.end());
    m_wide = true;
}

void TAVPictureAccu::AddPicture(int32_t X, int32_t Y, int32_t Brightness,
                                const TAVPicture& Picture) {
    const uint32_t weight = uint32_t(std::clamp(Brightness, 0, 1000)) * 65536u / 1000u;
    // The visible part in top-down accumulator coordinates; 64 bits because
    // a position near the top of the range plus a width passes 32.
    const int64_t left = std::max<int64_t>(X, 0);
    const int64_t right = std::min<int64_t>(int64_t(X) + Picture.Width(), m_width);
    const int64_t top = std::max<int64_t>(Y, 0);
    const int64_t bottom = std::min<int64_t>(int64_t(Y) + Picture.Height(), m_height);
    if (weight == 0 || left >= right || top >= bottom)
        return;
    if (!m_wide && m_weightSinceClear + weight > MaxNarrowWeight)
        widen();
    m_weightSinceClear += weight;
    if (m_wide)
        addRows(m_wideSums, Picture, X, Y, left, right, top, bottom, weight);
    else
        addRows(m_sums, Picture, X, Y, left, right, top, bottom, weight);
}

namespace {

// Sixteen channels at a time so that the compiler turns the block into
// vector instructions; the rest one by one.
template <typename SumT>
void addRow(SumT* __restrict sums, const uint8_t* __restrict bytes, size_t count, SumT weight) {
    size_t i = 0;
    for (; i + 16 <= count; i += 16)
        for (size_t j = 0; j < 16; ++j)
            sums[i + j] += weight * bytes[i + j];
    for (; i < count; ++i)
        sums[i] += weight * bytes[i];
}

/// The largest sum, sixteen lanes at a time for the same reason.
template <typename SumT> uint64_t largestSum(const std::vector<SumT>& sums) {
    SumT lanes[16] = {};
    const SumT* __restrict data = sums.data();
    const size_t count = sums.size();
    size_t i = 0;
    for (; i + 16 <= count; i += 16)
        for (size_t j = 0; j < 16; ++j)
            lanes[j] = std::max(lanes[j], data[i + j]);
    for (; i < count; ++i)
        lanes[0] = std::max(lanes[0], data[i]);
    return *std::max_element(std::begin(lanes), std::end(lanes));
}

} // namespace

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
        addRow<SumT>(dst, src, count, weight);
    }
}

template <typename SumT> void TAVPictureAccu::normaliseSums(const std::vector<SumT>& sums) {
    const uint64_t max = largestSum(sums);
    if (max <= 0xFFFFFF) {
        // The integer part of each sum; with the bias a fraction of exactly
        // one half rounds down.
        std::transform(sums.begin(), sums.end(), m_bytes.begin(),
                       [](SumT sum) { return static_cast<uint8_t>(sum >> 16); });
        return;
    }
    // One common factor for the whole frame: sum x 256 div (max + 256).
    const uint64_t divisor = max + 256;
    if constexpr (sizeof(SumT) == 4) {
        // With 32-bit sums the quotient comes from a multiply by the rounded-up
        // reciprocal 2^40 / divisor (at most 2^16, as divisor > 2^24): the
        // estimate is the true quotient or one more, settled by one check.
        // That is far quicker than a division per channel.
        const uint64_t reciprocal = ((uint64_t(1) << 40) + divisor - 1) / divisor;
        std::transform(sums.begin(), sums.end(), m_bytes.begin(), [divisor, reciprocal](SumT sum) {
            uint64_t quotient = uint64_t(sum) * reciprocal >> 32;
            if (quotient * divisor > uint64_t(sum) * 256)
                --quotient;
            return static_cast<uint8_t>(quotient);
        });
    } else {
        // Sums stay below 2^56 (that would take billions of pictures), so the
        // product fits 64 bits.
        std::transform(sums.begin(), sums.end(), m_bytes.begin(), [divisor](SumT sum) {
            return static_cast<uint8_t>(uint64_t(sum) * 256 / divisor);
        });
    }
}

std::span<const uint8_t> TAVPictureAccu::Normalise() {
    if (m_wide)
        normaliseSums(m_wideSums);
    else
        normaliseSums(m_sums);
    return m_bytes;
}

uint64_t TAVPictureAccu::Sum(int32_t Column, int32_t Row, int Channel) const {
    const size_t index = (size_t(Row) * size_t(m_width) + size_t(Column)) * 3 + size_t(Channel);
    return m_wide ? m_wideSums.at(index) : m_sums.at(index);
}

void TAVPictureAccu::DrawTo(QImage& Target) {
    Normalise();
    if (m_bitmap.isNull())
        return;
    copyBottomUpBgrInto(m_bytes, m_bitmap);
    stretchImageOver(m_bitmap, Target);
}

} // namespace show
