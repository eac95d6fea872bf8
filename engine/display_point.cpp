#include "engine/display_point.h"

#include "engine/pcm_scan.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine {

namespace {

int16_t widen8(int16_t Value) {
    return int16_t(Value * 256 - 32768);
}

/// The first/second pair of four values in the order they occur: the
/// earlier of the first minimum and the first maximum comes first.
void mergePair(const int16_t (&v)[4], int16_t& First, int16_t& Second) {
    const int16_t lo = std::min(std::min(v[0], v[1]), std::min(v[2], v[3]));
    const int16_t hi = std::max(std::max(v[0], v[1]), std::max(v[2], v[3]));
    const int loAt = v[0] == lo ? 0 : v[1] == lo ? 1 : v[2] == lo ? 2 : 3;
    const int hiAt = v[0] == hi ? 0 : v[1] == hi ? 1 : v[2] == hi ? 2 : 3;
    First = hiAt < loAt ? hi : lo;
    Second = hiAt < loAt ? lo : hi;
}

#if defined(__SSE2__)
// A level of an hour's overview merges a million pairs, and where the
// extremes lie is as good as random, so the scalar rule's branches miss
// half the time. Here two merges at once, without branches: a register
// holds two points (left first, right first, left second, right second).

/// The point's first and second halves swapped.
__m128i swapHalves(__m128i X) {
    return _mm_shuffle_epi32(X, _MM_SHUFFLE(2, 3, 0, 1));
}

/// The merges of the points of A with those of B (the later ones).
__m128i mergeTwo(__m128i A, __m128i B) {
    const __m128i lo =
        _mm_min_epi16(_mm_min_epi16(A, swapHalves(A)), _mm_min_epi16(B, swapHalves(B)));
    const __m128i hi =
        _mm_max_epi16(_mm_max_epi16(A, swapHalves(A)), _mm_max_epi16(B, swapHalves(B)));
    // In the first halves: which of A's first, A's second and B's first
    // value is a minimum (L) or a maximum (H).
    const __m128i l0 = _mm_cmpeq_epi16(A, lo), h0 = _mm_cmpeq_epi16(A, hi);
    const __m128i l1 = swapHalves(l0), h1 = swapHalves(h0);
    const __m128i l2 = _mm_cmpeq_epi16(B, lo), h2 = _mm_cmpeq_epi16(B, hi);
    // The maximum comes first when the first position holding either
    // extreme holds the maximum only.
    const __m128i any0 = _mm_or_si128(l0, h0);
    const __m128i any01 = _mm_or_si128(any0, _mm_or_si128(l1, h1));
    __m128i maxFirst = _mm_andnot_si128(l0, h0);
    maxFirst = _mm_or_si128(maxFirst, _mm_andnot_si128(any0, _mm_andnot_si128(l1, h1)));
    maxFirst = _mm_or_si128(maxFirst, _mm_andnot_si128(any01, _mm_andnot_si128(l2, h2)));
    // Decided in the first halves; the second halves take the other extreme.
    const __m128i secondHalves = _mm_set_epi32(-1, 0, -1, 0);
    const __m128i takeHigh =
        _mm_xor_si128(_mm_shuffle_epi32(maxFirst, _MM_SHUFFLE(2, 2, 0, 0)), secondHalves);
    return _mm_or_si128(_mm_and_si128(takeHigh, hi), _mm_andnot_si128(takeHigh, lo));
}
#endif

void put16(uint8_t* Out, int16_t Value) {
    const auto v = uint16_t(Value);
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(Out, &v, sizeof v);
    } else {
        Out[0] = uint8_t(v);
        Out[1] = uint8_t(v >> 8);
    }
}

int16_t get16(const uint8_t* p) {
    return int16_t(uint16_t(p[0] | p[1] << 8));
}

} // namespace

TDisplayPoint ScanDisplayPoint(const TWaveFormatEx& Format, const uint8_t* Data, int32_t Bytes) {
    TDisplayPoint p;
    FindPCMMinMax(&Format, Data, Bytes, p.LeftFirst, p.LeftSecond, p.RightFirst, p.RightSecond);
    if (Format.wBitsPerSample == 8)
        for (int16_t* v : {&p.LeftFirst, &p.RightFirst, &p.LeftSecond, &p.RightSecond})
            *v = widen8(*v);
    return p;
}

TDisplayPoint MergeDisplayPoints(const TDisplayPoint& A, const TDisplayPoint& B) {
    TDisplayPoint m;
    mergePair({A.LeftFirst, A.LeftSecond, B.LeftFirst, B.LeftSecond}, m.LeftFirst, m.LeftSecond);
    mergePair({A.RightFirst, A.RightSecond, B.RightFirst, B.RightSecond}, m.RightFirst,
              m.RightSecond);
    return m;
}

void MergeDisplayPointPairs(const TDisplayPoint* In, int64_t Pairs, TDisplayPoint* Out) {
    static_assert(sizeof(TDisplayPoint) == 8);
    int64_t j = 0;
#if defined(__SSE2__)
    for (; j + 2 <= Pairs; j += 2) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(In + 2 * j));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(In + 2 * j + 2));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(Out + j),
                         mergeTwo(_mm_unpacklo_epi64(x, y), _mm_unpackhi_epi64(x, y)));
    }
#endif
    for (; j < Pairs; ++j)
        Out[j] = MergeDisplayPoints(In[2 * j], In[2 * j + 1]);
}

void PutDisplayPoint(uint8_t* Out, const TDisplayPoint& P, int32_t PointSize) {
    put16(Out, P.LeftFirst);
    if (PointSize == 8) {
        put16(Out + 2, P.RightFirst);
        put16(Out + 4, P.LeftSecond);
        put16(Out + 6, P.RightSecond);
    } else {
        put16(Out + 2, P.LeftSecond);
    }
}

void PutDisplayPoints(uint8_t* Out, const TDisplayPoint* In, int64_t Count, int32_t PointSize) {
    // A stereo point is stored as it lies in memory on a little-endian machine.
    if (std::endian::native == std::endian::little && PointSize == int32_t(sizeof(TDisplayPoint))) {
        std::memcpy(Out, In, size_t(Count) * sizeof(TDisplayPoint));
        return;
    }
    for (int64_t i = 0; i < Count; ++i)
        PutDisplayPoint(Out + i * PointSize, In[i], PointSize);
}

TDisplayPoint GetDisplayPoint(const uint8_t* In, int32_t PointSize) {
    if (PointSize == 8)
        return {get16(In), get16(In + 2), get16(In + 4), get16(In + 6)};
    const int16_t first = get16(In);
    const int16_t second = get16(In + 2);
    return {first, first, second, second};
}

} // namespace engine
