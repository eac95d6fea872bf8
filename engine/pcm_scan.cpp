#include "engine/pcm_scan.h"

#include <cmath>
#include <cstring>

namespace engine {

namespace {

// 8-bit samples are unsigned, 16-bit ones signed little-endian; the buffer
// may sit at any address.
struct Pcm8 {
    static constexpr int bytes = 1;
    static int32_t at(const uint8_t* p) { return *p; }
};
struct Pcm16 {
    static constexpr int bytes = 2;
    static int32_t at(const uint8_t* p) {
        return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
    }
};

enum class Layout { None, Mono8, Stereo8, Mono16, Stereo16 };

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
            if (crosses(S::at(sample), S::at(sample + frameBytes)))
                return (i + 1) * frameBytes + ch * S::bytes;
        }
    }
    return -1;
}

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

template <typename S, int Channels>
void findMinMax(const uint8_t* data, int32_t count, int16_t* out) {
    constexpr int frameBytes = S::bytes * Channels;
    constexpr int32_t centre = S::bytes == 1 ? 128 : 0;
    constexpr int32_t start = S::bytes == 1 ? 127 : 32767;
    const int32_t units = count / frameBytes;
    if (units == 0) {
        for (int i = 0; i < 4; ++i)
            out[i] = centre;
        return;
    }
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
        const bool maxFirst = hiAt[c] < loAt[c];
        out[2 * ch] = static_cast<int16_t>((maxFirst ? hi[c] : lo[c]) + centre);
        out[2 * ch + 1] = static_cast<int16_t>((maxFirst ? lo[c] : hi[c]) + centre);
    }
}

} // namespace

int32_t FindLevelTrigger(const TWaveFormatEx* Format, const void* Data, int32_t Count, int32_t Level,
                         int32_t Slope, int32_t Channel) {
    const Layout layout = layoutOf(Format, Data);
    if (Slope == 0 || Count <= 0 || layout == Layout::None)
        return -1;
    if (Slope != TriggerRising && Slope != TriggerFalling)
        return -1;
    const int64_t level = Slope == TriggerFalling ? -int64_t{Level} : int64_t{Level};
    const bool first = Channel == 0 || Channel == 1;
    const bool second = Channel == 0 || Channel == 2;
    const auto* p = static_cast<const uint8_t*>(Data);
    switch (layout) {
    case Layout::Mono8:
    case Layout::Stereo8: {
        const auto threshold = static_cast<int32_t>(std::trunc(static_cast<double>(level) * 127 * 0.01)) + 128;
        return layout == Layout::Mono8 ? findTrigger<Pcm8, 1>(p, Count, threshold, Slope, true, false)
                                       : findTrigger<Pcm8, 2>(p, Count, threshold, Slope, first, second);
    }
    case Layout::Mono16:
    case Layout::Stereo16: {
        // Levels beyond full scale simply never match.
        const int64_t wide = level * 327;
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
