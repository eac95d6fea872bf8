/*
 * Scans interleaved 8- or 16-bit PCM buffers of one or two channels for a level crossing, for each
 * channel's peak, and for each channel's minimum and maximum in the order they appear. Each public
 * function maps the format to a Layout and calls a template for that sample type and channel
 * count, so every loop steps by whole frames and ignores the bytes of a trailing partial frame. A
 * plain running scan defines the min/max pairs, and the SSE2 path computes the same pairs 16 bytes
 * at a time. A mono buffer's peak and pairs fill both channel outputs.
 */
#include "engine/pcm_scan.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine {

namespace {

// 8-bit samples are unsigned, 16-bit ones signed little-endian; the buffer
// may sit at any address.
struct Pcm8 {
    static constexpr int bytes = 1;
    // Gives the raw byte, 0..255; callers subtract the centre 128 where they need a signed value.
    static int32_t at(const uint8_t* p) { return *p; }
};
struct Pcm16 {
    static constexpr int bytes = 2;
    static int32_t at(const uint8_t* p) {
        // Reads low byte then high byte, so any alignment works, and reinterprets the 16 bits as
        // signed: bytes 0x00, 0x80 give -32768.
        return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
    }
};

enum class Layout { None, Mono8, Stereo8, Mono16, Stereo16 };

// The format tag is not checked; only the pointers, the channel count and the bit depth are.
Layout layoutOf(const TWaveFormatEx* format, const void* data) {
    if (!format || !data)
        return Layout::None;
    const bool mono = format->nChannels == 1;
    if (!mono && format->nChannels != 2)
        return Layout::None;
    if (format->wBitsPerSample == 8)
        return mono ? Layout::Mono8 : Layout::Stereo8;
    if (format->wBitsPerSample == 16)
        return mono ? Layout::Mono16 : Layout::Stereo16;
    return Layout::None;
}

// Compares frame i with frame i + 1 only while i + 2 < units, so fewer than three whole frames
// never match. Within a frame channel 0 is tried first. Rising means a is below the threshold and
// b at or above it; falling means a is above it and b at or below it.
template <typename S, int Channels>
int32_t findTrigger(const uint8_t* data, int32_t count, int32_t threshold, int32_t slope, bool first,
                    bool second) {
    constexpr int frameBytes = S::bytes * Channels;
    const int32_t units = count / frameBytes;
    const auto crosses = [&](int32_t a, int32_t b) {
        return slope == TriggerRising ? (a < threshold && b >= threshold) : (threshold < a && threshold >= b);
    };
    for (int32_t i = 0; i + 2 < units; ++i) {
        const uint8_t* frame = data + static_cast<ptrdiff_t>(i) * frameBytes;
        for (int ch = 0; ch < Channels; ++ch) {
            if ((ch == 0 && !first) || (ch == 1 && !second))
                continue;
            const uint8_t* sample = frame + ch * S::bytes;
            // The result is the byte offset of the sample after the crossing: stereo 16-bit,
            // channel 1, frames 5 to 6 gives 6 * 4 + 2 = 26.
            if (crosses(S::at(sample), S::at(sample + frameBytes)))
                return (i + 1) * frameBytes + ch * S::bytes;
        }
    }
    return -1;
}

// Keeps each channel's first sample farthest from the centre (ties keep the earlier one) and
// returns its raw value. A channel that never leaves the centre reports 0.
template <typename S, int Channels>
void findPeaks(const uint8_t* data, int32_t count, int16_t& left, int16_t& right) {
    constexpr int frameBytes = S::bytes * Channels;
    constexpr int32_t centre = S::bytes == 1 ? 128 : 0;
    const int32_t units = count / frameBytes;
    int32_t peak[2] = {0, 0};
    int32_t magnitude[2] = {0, 0};
    for (int32_t i = 0; i < units; ++i) {
        const uint8_t* frame = data + static_cast<ptrdiff_t>(i) * frameBytes;
        for (int ch = 0; ch < Channels; ++ch) {
            const int32_t v = S::at(frame + ch * S::bytes);
            const int32_t m = std::abs(v - centre);
            if (m > magnitude[ch]) {
                magnitude[ch] = m;
                peak[ch] = v;
            }
        }
    }
    left = static_cast<int16_t>(peak[0]);
    right = static_cast<int16_t>(peak[Channels - 1]);
}

// The running scan that defines the minimum/maximum pairs: the bounds
// start at the far ends of the centred range and move on strictly smaller
// or larger values; the earlier of the two positions comes first.
template <typename S, int Channels>
void runningMinMax(const uint8_t* data, int32_t units, int16_t* out) {
    constexpr int frameBytes = S::bytes * Channels;
    constexpr int32_t centre = S::bytes == 1 ? 128 : 0;
    // In centred units the bounds start at 127/-127 or 32767/-32767. So a 16-bit channel all at
    // -32768 keeps maximum -32767 at frame 0 and yields -32768 then -32767.
    constexpr int32_t start = S::bytes == 1 ? 127 : 32767;
    int32_t lo[2] = {start, start}, hi[2] = {-start, -start};
    int32_t loAt[2] = {0, 0}, hiAt[2] = {0, 0};
    for (int32_t i = 0; i < units; ++i) {
        const uint8_t* frame = data + static_cast<ptrdiff_t>(i) * frameBytes;
        for (int ch = 0; ch < Channels; ++ch) {
            const int32_t v = S::at(frame + ch * S::bytes) - centre;
            if (v < lo[ch]) {
                lo[ch] = v;
                loAt[ch] = i;
            }
            if (v > hi[ch]) {
                hi[ch] = v;
                hiAt[ch] = i;
            }
        }
    }
    for (int ch = 0; ch < 2; ++ch) {
        const int c = ch < Channels ? ch : 0;
        // Equal positions, as in an empty or flat channel, put the minimum first. Mono fills both
        // pairs from channel 0.
        const bool maxFirst = hiAt[c] < loAt[c];
        out[2 * ch] = static_cast<int16_t>((maxFirst ? hi[c] : lo[c]) + centre);
        out[2 * ch + 1] = static_cast<int16_t>((maxFirst ? lo[c] : hi[c]) + centre);
    }
}

#if defined(__SSE2__)
// Overviews scan whole files a millisecond at a time, so the scan takes 16
// bytes at a time where the processor has SSE2: first the extremes of each
// channel, then the first frame holding either of them, whose value tells
// which comes first. That gives the running scan's pairs.
template <typename S> struct Lanes;
// Unsigned byte compares order raw 8-bit samples as their values do; the 16-bit compares are
// signed.
template <> struct Lanes<Pcm8> {
    static __m128i min(__m128i A, __m128i B) { return _mm_min_epu8(A, B); }
    static __m128i max(__m128i A, __m128i B) { return _mm_max_epu8(A, B); }
    static __m128i equal(__m128i A, __m128i B) { return _mm_cmpeq_epi8(A, B); }
};
template <> struct Lanes<Pcm16> {
    static __m128i min(__m128i A, __m128i B) { return _mm_min_epi16(A, B); }
    static __m128i max(__m128i A, __m128i B) { return _mm_max_epi16(A, B); }
    static __m128i equal(__m128i A, __m128i B) { return _mm_cmpeq_epi16(A, B); }
};

/// Every frame of the register set to the smallest (or largest) value of
/// its channel in the register: each step swaps halves of the parts left.
template <typename S, int Channels, bool Largest> __m128i spread(__m128i X) {
    using L = Lanes<S>;
    const auto pick = [](__m128i A, __m128i B) { return Largest ? L::max(A, B) : L::min(A, B); };
    constexpr int frameBytes = S::bytes * Channels;
    // After the 64-bit and 32-bit swaps, each 32-bit lane holds the pick over all four, which is
    // already per channel for 4-byte frames. Shorter frames also swap 16-bit lanes and then bytes;
    // the byte-wise compares keep stereo 8-bit channels apart.
    X = pick(X, _mm_shuffle_epi32(X, _MM_SHUFFLE(1, 0, 3, 2)));
    X = pick(X, _mm_shuffle_epi32(X, _MM_SHUFFLE(2, 3, 0, 1)));
    if constexpr (frameBytes <= 2)
        X = pick(X, _mm_shufflehi_epi16(_mm_shufflelo_epi16(X, _MM_SHUFFLE(2, 3, 0, 1)),
                                        _MM_SHUFFLE(2, 3, 0, 1)));
    if constexpr (frameBytes == 1)
        X = pick(X, _mm_or_si128(_mm_slli_epi16(X, 8), _mm_srli_epi16(X, 8)));
    return X;
}

/// The bits of a byte mask of 16 bytes that belong to channel Channel.
template <typename S, int Channels> constexpr int channelBits(int Channel) {
    // Example: stereo 16-bit gives 0x3333 for channel 0 and 0xCCCC for channel 1; with mono,
    // channel 0 takes all 16 bits and channel 1 none.
    int bits = 0;
    for (int b = 0; b < 16; ++b)
        if (b / S::bytes % Channels == Channel)
            bits |= 1 << b;
    return bits;
}

template <typename S, int Channels>
void findMinMax(const uint8_t* data, int32_t count, int16_t* out) {
    using L = Lanes<S>;
    constexpr int frameBytes = S::bytes * Channels;
    constexpr int32_t centre = S::bytes == 1 ? 128 : 0;
    constexpr int32_t start = S::bytes == 1 ? 127 : 32767;
    const int32_t units = count / frameBytes;
    const int32_t bytes = units * frameBytes;
    // With no whole frame, all four outputs are the centre, 128 or 0.
    if (units == 0) {
        for (int i = 0; i < 4; ++i)
            out[i] = centre;
        return;
    }
    // Under 16 bytes a register cannot be filled, so the running scan takes the buffer.
    if (bytes < 16) {
        runningMinMax<S, Channels>(data, units, out);
        return;
    }
    const auto load = [data](int32_t At) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + At));
    };
    // The bytes past the whole registers come in one that ends with the
    // last frame: the frames it takes again change no extreme and hold no
    // first one.
    const int32_t last = bytes - 16;

    __m128i lo = load(0), hi = lo;
    int32_t at = 16;
    for (; at + 32 <= bytes; at += 32) {
        const __m128i a = load(at), b = load(at + 16);
        lo = L::min(lo, L::min(a, b));
        hi = L::max(hi, L::max(a, b));
    }
    for (; at <= last; at += 16) {
        lo = L::min(lo, load(at));
        hi = L::max(hi, load(at));
    }
    // Both bytes and 16 are multiples of the frame size (1, 2 or 4), so last is frame-aligned and
    // the overlapping load keeps each channel in its lanes.
    if (at < bytes) {
        lo = L::min(lo, load(last));
        hi = L::max(hi, load(last));
    }
    // Once spread, every frame's lanes in lo and hi hold its channel's extremes, so one equality
    // test checks a whole register against both.
    lo = spread<S, Channels, false>(lo);
    hi = spread<S, Channels, true>(hi);
    alignas(16) uint8_t extremes[2][16];
    _mm_store_si128(reinterpret_cast<__m128i*>(extremes[0]), lo);
    _mm_store_si128(reinterpret_cast<__m128i*>(extremes[1]), hi);

    static constexpr int bits[2] = {channelBits<S, Channels>(0), channelBits<S, Channels>(1)};
    bool maxFirst[2] = {false, false};
    int open = (1 << Channels) - 1;
    const auto settle = [&](int32_t At) {
        const int hits =
            _mm_movemask_epi8(_mm_or_si128(L::equal(load(At), lo), L::equal(load(At), hi)));
        for (int ch = 0; ch < Channels; ++ch) {
            const int mine = hits & bits[ch];
            if ((open & (1 << ch)) && mine != 0) {
                open &= ~(1 << ch);
                // A 16-bit match sets both bytes of its lane, so the lowest hit bit is the start
                // of the channel's earliest extreme in this register. A value there that isn't the
                // minimum is the maximum, so the maximum comes first; a flat channel puts the
                // minimum first, as the running scan does.
                maxFirst[ch] = S::at(data + At + std::countr_zero(unsigned(mine))) !=
                               S::at(extremes[0] + ch * S::bytes);
            }
        }
    };
    // Scans forward and stops once every channel has found its first extreme; settle(last) covers
    // the frames past the last whole register.
    for (at = 0; at <= last && open != 0; at += 16)
        settle(at);
    if (open != 0)
        settle(last);

    // A running scan from (start, -start) would keep a maximum that never
    // passed -start at that bound.
    for (int ch = 0; ch < 2; ++ch) {
        const int c = ch < Channels ? ch : 0;
        const int32_t low = S::at(extremes[0] + c * S::bytes) - centre;
        // Example: a 16-bit channel all at -32768 gives low -32768 and high raised to -32767.
        const int32_t high = std::max(S::at(extremes[1] + c * S::bytes) - centre, -start);
        out[2 * ch] = static_cast<int16_t>((maxFirst[c] ? high : low) + centre);
        out[2 * ch + 1] = static_cast<int16_t>((maxFirst[c] ? low : high) + centre);
    }
}
#else
template <typename S, int Channels>
void findMinMax(const uint8_t* data, int32_t count, int16_t* out) {
    // Without SSE2 every buffer goes through the running scan, and a partial last frame is
    // dropped.
    runningMinMax<S, Channels>(data, count / (S::bytes * Channels), out);
}
#endif

} // namespace

int32_t FindLevelTrigger(const TWaveFormatEx* Format, const void* Data, int32_t Count, int32_t Level,
                         int32_t Slope, int32_t Channel) {
    const Layout layout = layoutOf(Format, Data);
    // No crossing also returns -1.
    if (Slope == 0 || Count <= 0 || layout == Layout::None)
        return -1;
    if (Slope != TriggerRising && Slope != TriggerFalling)
        return -1;
    const int64_t level = Slope == TriggerFalling ? -int64_t{Level} : int64_t{Level};
    // Channel 0 tests both stereo channels, 1 only the first and 2 only the second; any other
    // value tests neither. Mono ignores Channel.
    const bool first = Channel == 0 || Channel == 1;
    const bool second = Channel == 0 || Channel == 2;
    const auto* p = static_cast<const uint8_t*>(Data);
    switch (layout) {
    case Layout::Mono8:
    case Layout::Stereo8: {
        // Scales by 127/100 around 128 and truncates: Level 50 gives 191 rising and 65 falling.
        const auto threshold = static_cast<int32_t>(std::trunc(static_cast<double>(level) * 127 * 0.01)) + 128;
        return layout == Layout::Mono8 ? findTrigger<Pcm8, 1>(p, Count, threshold, Slope, true, false)
                                       : findTrigger<Pcm8, 2>(p, Count, threshold, Slope, first, second);
    }
    case Layout::Mono16:
    case Layout::Stereo16: {
        // Levels beyond full scale simply never match.
        const int64_t wide = level * 327;
        // Example: Level 50 gives 16350. The 64-bit product and the clamp keep huge Levels in
        // int32 range with their sign.
        const auto threshold = static_cast<int32_t>(wide < -65536 ? -65536 : (wide > 65536 ? 65536 : wide));
        return layout == Layout::Mono16 ? findTrigger<Pcm16, 1>(p, Count, threshold, Slope, true, false)
                                        : findTrigger<Pcm16, 2>(p, Count, threshold, Slope, first, second);
    }
    case Layout::None:
        break;
    }
    return -1;
}

void FindPCMPeaks(const TWaveFormatEx* Format, const void* Data, int32_t Count, int16_t& Left, int16_t& Right) {
    // An empty count or an unusable layout leaves both peaks at 0.
    Left = Right = 0;
    if (Count <= 0)
        return;
    const auto* p = static_cast<const uint8_t*>(Data);
    switch (layoutOf(Format, Data)) {
    case Layout::Mono8: findPeaks<Pcm8, 1>(p, Count, Left, Right); break;
    case Layout::Stereo8: findPeaks<Pcm8, 2>(p, Count, Left, Right); break;
    case Layout::Mono16: findPeaks<Pcm16, 1>(p, Count, Left, Right); break;
    case Layout::Stereo16: findPeaks<Pcm16, 2>(p, Count, Left, Right); break;
    case Layout::None: break;
    }
}

void FindPCMMinMax(const TWaveFormatEx* Format, const void* Data, int32_t Count, int16_t& LeftFirst,
                   int16_t& LeftSecond, int16_t& RightFirst, int16_t& RightSecond) {
    int16_t out[4] = {0, 0, 0, 0};
    const auto* p = static_cast<const uint8_t*>(Data);
    const int32_t count = Count < 0 ? 0 : Count;
    switch (layoutOf(Format, Data)) {
    case Layout::Mono8: findMinMax<Pcm8, 1>(p, count, out); break;
    case Layout::Stereo8: findMinMax<Pcm8, 2>(p, count, out); break;
    case Layout::Mono16: findMinMax<Pcm16, 1>(p, count, out); break;
    case Layout::Stereo16: findMinMax<Pcm16, 2>(p, count, out); break;
    case Layout::None:
        // Without a usable layout, an 8-bit format reports its centre 128 for all four values; any
        // other format reports 0.
        if (Format && Format->wBitsPerSample == 8)
            out[0] = out[1] = out[2] = out[3] = 128;
        break;
    }
    LeftFirst = out[0];
    LeftSecond = out[1];
    RightFirst = out[2];
    RightSecond = out[3];
}

} // namespace engine
