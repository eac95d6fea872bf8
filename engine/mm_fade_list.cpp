#include "engine/mm_fade_list.h"

#include "engine/class_errors.h"
#include "engine/mm_envelope_model.h"
#include "engine/mm_mul_div.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace engine {

std::array<uint8_t, TMMFadePoint::RecordSize> FadePointToBytes(const TMMFadePoint& Point) {
    std::array<uint8_t, TMMFadePoint::RecordSize> b{};
    putLE32(&b[0], uint32_t(Point.Position));
    putLE32(&b[4], uint32_t(Point.Level));
    putLE32(&b[8], uint32_t(Point.LeftGain));
    putLE32(&b[12], uint32_t(Point.RightGain));
    putLE32(&b[16], Point.Selected ? 1u : 0u);
    return b;
}

TMMFadePoint FadePointFromBytes(std::span<const uint8_t> bytes) {
    if (bytes.size() != TMMFadePoint::RecordSize)
        throw EReadError(std::string(SReadError));
    const uint8_t* b = bytes.data();
    return TMMFadePoint{int32_t(getLE32(b)), int32_t(getLE32(b + 4)), int32_t(getLE32(b + 8)),
                        int32_t(getLE32(b + 12)), getLE32(b + 16) != 0};
}

void WriteFadePoint(TStream& Stream, const TMMFadePoint& Point) {
    Stream.writeArray(FadePointToBytes(Point));
}

TMMFadePoint ReadFadePoint(TStream& Stream) {
    return FadePointFromBytes(Stream.readArray<TMMFadePoint::RecordSize>());
}

bool TMMFadeList::InsertPoint(const TMMFadePoint& Point, bool TakeLevel) {
    if (Count() > 0) {
        if (Point.Position <= Items(0).Position || Point.Position >= Items(Count() - 1).Position ||
            IndexOfPosition(Point.Position) != -1)
            return false;
    }
    TMMFadePoint copy = Point;
    if (TakeLevel)
        copy.Level = LevelAt(Point.Position);
    addSorted(copy);
    return true;
}

int32_t TMMFadeList::IndexOfPosition(int32_t Position) const {
    for (int32_t i = Count() - 1; i >= 0; --i)
        if (Items(i).Position == Position)
            return i;
    return -1;
}

int32_t TMMFadeList::LevelAt(int32_t Position) const {
    int32_t i = FindIndex(Position);
    if (i <= 0)
        return 0;
    i = std::min(i, Count() - 1);
    if (i == 0)
        return 0;
    const TMMFadePoint& p0 = Items(i - 1);
    const TMMFadePoint& p1 = Items(i);
    if (p1.Position <= p0.Position)
        return 0;
    // The differences are formed in 64 bits: beyond the last point the
    // extended line may reach positions whose distance does not fit 32 bits.
    const int64_t rise = int64_t{p1.Level} - p0.Level;
    const int64_t run = int64_t{Position} - p0.Position;
    const int64_t span = int64_t{p1.Position} - p0.Position;
    __extension__ typedef __int128 Int128;
    const Int128 value = p0.Level + Int128{rise} * run / span;
    if (value < INT32_MIN || value > INT32_MAX)
        detail::raiseResultOverflow("LevelAt");
    return int32_t(value);
}

void TMMFadeList::AssignEnvelope(const TMMEnvelopeModel* Envelope) {
    Clear();
    if (!Envelope)
        return;
    for (int32_t i = 0; i < Envelope->PointCount(); ++i) {
        const TMMEnvelopePoint& p = Envelope->Point(i);
        Add(TMMFadePoint{p.X, p.Y, 0, 0, false});
    }
}

void TMMFadeList::AssignToEnvelope(TMMEnvelopeModel& Envelope) const {
    TMMEnvelopePointList& points = Envelope.Points();
    TMMUpdateScope update(points);
    points.FreeAll();
    const int32_t count = Count();
    if (count < 2 || Items(count - 1).Position <= Items(0).Position) {
        Envelope.ResetEndPoints();
        return;
    }
    const auto insert = [&](const TMMFadePoint& p) {
        Envelope.InsertPoint(TMMEnvelopePoint(p.Position, p.Level, false), false);
    };
    insert(Items(0));
    insert(Items(count - 1));
    for (int32_t i = 1; i < count - 1; ++i)
        insert(Items(i));
}

void TMMFadeList::afterAssign() {
    for (TMMFadePoint* p = begin(); p != end(); ++p)
        p->Selected = false;
}

namespace {

/// How one sample size reads, scales and writes its samples.
struct Pcm16 {
    using Sample = int16_t;
    static constexpr int32_t Silence = 0;

    static Sample load(const uint8_t* p) {
        Sample v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    static void store(uint8_t* p, Sample v) { std::memcpy(p, &v, sizeof v); }

    /// v * G as a 32-bit product; one that overflows clips by the sample's sign.
    static Sample scale(Sample v, int32_t g, bool& clipped) {
        const int64_t product = int64_t{v} * g;
        if (product < INT32_MIN || product > INT32_MAX) {
            clipped = true;
            return v >= 0 ? 32767 : -32768;
        }
        return Sample(int32_t(product) >> 16);
    }
};

struct Pcm8 {
    using Sample = uint8_t;
    static constexpr int32_t Silence = 128;

    static Sample load(const uint8_t* p) { return *p; }
    static void store(uint8_t* p, Sample v) { *p = v; }

    /// The sample is centred, moved to the top of a 16-bit word and scaled
    /// like a 16-bit one, with the result in the top byte.
    static Sample scale(Sample b, int32_t g, bool& clipped) {
        const int32_t c = int32_t{b} - 128;
        const int64_t product = int64_t{c * 256} * g;
        if (product < INT32_MIN || product > INT32_MAX) {
            clipped = true;
            return c >= 0 ? 255 : 0;
        }
        return Sample((int32_t(product) >> 24) + 128);
    }
};

/// One channel of one run. The gain G is Q16 and steps by an error term
/// spread over the run's whole length L in frames (not just the frames in
/// this buffer), so that a run split across buffers stays on its line.
struct ChannelRun {
    uint8_t* data;     ///< the channel's first sample
    int32_t frames;    ///< whole frames in the buffer part of the run
    int32_t frameSize; ///< bytes
    int64_t length;    ///< frames from the run's start to its target point
    int32_t g0;        ///< Q14 gain at the start
    int32_t g1;        ///< Q14 gain at the target point
};

/// Adds Q16 steps as a 32-bit register would (huge gains wrap, as before).
inline int32_t addGain(int32_t g, int64_t step) {
    return int32_t(uint32_t(g) + uint32_t(step));
}

template <class Format> int32_t rampChannel(const ChannelRun& run, bool& clipped) {
    if (run.g0 == FadeUnity && run.g1 == FadeUnity)
        return FadeUnity;
    uint8_t* p = run.data;
    if (run.g0 == 0 && run.g1 == 0) {
        for (int32_t k = 0; k < run.frames; ++k, p += run.frameSize)
            Format::store(p, typename Format::Sample(Format::Silence));
        return 0;
    }
    // A run shorter than one frame holds no whole sample (and would divide
    // by zero below); the next run starts from the target's gain.
    if (run.length == 0)
        return run.g1;
    const int64_t d = std::llabs(int64_t{run.g1} - run.g0);
    const int64_t q = d / run.length;
    const int64_t r = d % run.length;
    const int64_t s = run.g1 >= run.g0 ? 1 : -1;
    int32_t g = int32_t(uint32_t(run.g0) << 2);
    int64_t e = run.length >> 1;
    if (d == 0) {
        for (int32_t k = 0; k < run.frames; ++k, p += run.frameSize)
            Format::store(p, Format::scale(Format::load(p), g, clipped));
    } else if (q != 0) {
        for (int32_t k = 0; k < run.frames; ++k, p += run.frameSize) {
            Format::store(p, Format::scale(Format::load(p), g, clipped));
            g = addGain(g, s * q * 4);
            e -= r;
            if (e < 0) {
                // The error term is refilled with D, not L: the quirk that
                // keeps ramps just short of their target.
                e += d;
                g = addGain(g, s * 4);
            }
        }
    } else {
        for (int32_t k = 0; k < run.frames; ++k, p += run.frameSize) {
            Format::store(p, Format::scale(Format::load(p), g, clipped));
            e -= r;
            if (e < 0) {
                e += run.length;
                g = addGain(g, s * 4);
            }
        }
    }
    return int32_t(uint32_t(g) >> 2);
}

template <class Format>
bool applyRun(uint8_t* data, int32_t bytes, int32_t channels, int64_t span, TMMFadeCursor& cursor,
              const TMMFadePoint& target) {
    const int32_t frameSize = int32_t(sizeof(typename Format::Sample)) * channels;
    ChannelRun run{data,           bytes / frameSize, frameSize, span / frameSize, cursor.LeftGain,
                   target.LeftGain};
    bool clipped = false;
    cursor.LeftGain = rampChannel<Format>(run, clipped);
    if (channels == 2) {
        run.data += sizeof(typename Format::Sample);
        run.g0 = cursor.RightGain;
        run.g1 = target.RightGain;
        cursor.RightGain = rampChannel<Format>(run, clipped);
    }
    return clipped;
}

} // namespace

bool ApplyFades(const TWaveFormatEx* Format, void* Buffer, int32_t Bytes, TMMFadeList& FadeList) {
    if (!Format || !Buffer || Format->wFormatTag != WAVE_FORMAT_PCM)
        return false;
    // Other PCM layouts (24 bits, more channels) would be garbled by the
    // 16-bit kernel; they play without fades.
    const int32_t bits = Format->wBitsPerSample;
    const int32_t channels = Format->nChannels;
    if ((bits != 8 && bits != 16) || (channels != 1 && channels != 2))
        return false;
    TMMFadeCursor& cursor = FadeList.Cursor();
    cursor.Index = std::max(FadeList.FindIndex(cursor.Position) - 1, 0);
    auto* data = static_cast<uint8_t*>(Buffer);
    int32_t remaining = Bytes;
    bool clipped = false;
    while (remaining > 0 && cursor.Index < FadeList.Count()) {
        const TMMFadePoint& target = FadeList.Points(cursor.Index);
        const int64_t span = int64_t{target.Position} - cursor.Position;
        // Compared in 64 bits: a point more than 2^31 bytes behind the cursor
        // (a damaged list) must not wrap into a long forward run.
        if (span > 0) {
            const int32_t n = int32_t(std::min<int64_t>(remaining, span));
            clipped |= bits == 8 ? applyRun<Pcm8>(data, n, channels, span, cursor, target)
                                 : applyRun<Pcm16>(data, n, channels, span, cursor, target);
            data += n;
            remaining -= n;
            cursor.Position += n;
        }
        // Also past a point (an unsorted list): never stand still.
        if (cursor.Position >= target.Position)
            ++cursor.Index;
    }
    return clipped;
}

} // namespace engine
