/*
 * Adds 16-bit stereo tracks in 32-bit accumulators and saturates the sums back to 16 bits,
 * optionally recording each track's per-slot peaks into its ring. SumTracksWithPeaks stores the
 * peaks first and then calls SumTracks, which fills Acc through addSource and writes Out through
 * saturate.
 */
#include "arranger/track_sum.h"

#include <algorithm>
#include <cstring>

namespace arranger {

namespace {

/// The accumulators written back as 16 bits: true when one was held.
bool saturate(const int32_t* Acc, int32_t Values, int16_t* Out) {
    int32_t held = 0;
    for (int32_t i = 0; i < Values; ++i) {
        const int32_t v = Acc[i];
        const int32_t clipped = std::clamp(v, -32768, 32767);
        // v ^ clipped is nonzero only when v was held (40000 becomes 32767), so the OR records any
        // hold without a branch.
        held |= v ^ clipped;
        Out[i] = int16_t(clipped);
    }
    return held != 0;
}

void addSource(const int16_t* Source, int32_t Values, bool First, int32_t* Acc) {
    // The first source overwrites Acc, so the scratch buffer needs no zeroing beforehand.
    if (First) {
        for (int32_t i = 0; i < Values; ++i)
            Acc[i] = Source[i];
    } else {
        for (int32_t i = 0; i < Values; ++i)
            Acc[i] += Source[i];
    }
}

/// The largest of Values values, at least 0.
int16_t positivePeak(const int16_t* Values, int32_t Count) {
    int16_t peak = 0;
    for (int32_t i = 0; i < Count; ++i)
        peak = std::max(peak, Values[i]);
    return peak;
}

} // namespace

int32_t PeakSlotLength(int32_t Rate) {
    // Adding 44100 before dividing by 88200 rounds halves up: 48000 Hz gives (98304000 + 44100) /
    // 88200 = 1115.
    const int64_t length = (int64_t{Rate} * PeakRingSize * 2 + 44100) / (2 * 44100);
    return int32_t(std::max<int64_t>(length, 1));
}

int32_t PeakRingIndex(int64_t Value) {
    const int64_t index = Value % PeakRingSize;
    // % truncates toward zero, so -1 gives -1, which is moved to 1023.
    return int32_t(index < 0 ? index + PeakRingSize : index);
}

void TPeakRing::ClearSlots(int32_t First, int32_t Count) {
    const int32_t count = std::clamp(Count, 0, PeakRingSize);
    for (int32_t i = 0; i < count; ++i)
        Store(PeakRingIndex(int64_t{First} + i), 0);
}

bool SumTracks(std::span<const int16_t* const> Sources, int32_t Frames, int32_t* Acc,
               int16_t* Out) {
    const int32_t values = 2 * Frames;
    if (Sources.empty()) {
        std::memset(Out, 0, std::size_t(values) * sizeof(int16_t));
        return false;
    }
    for (std::size_t s = 0; s < Sources.size(); ++s)
        addSource(Sources[s], values, s == 0, Acc);
    return saturate(Acc, values, Out);
}

bool SumTracksWithPeaks(std::span<const int16_t* const> Sources, std::span<TPeakRing* const> Rings,
                        int32_t Frames, int32_t FirstSlot, int32_t SlotLength, int32_t* Acc,
                        int16_t* Out) {
    const int32_t slot = std::max(SlotLength, 1);
    // Frames 1500 with a slot of 1024 give one run, and the last 476 frames are not stored;
    // sources without a ring are still summed.
    const int32_t runs = std::min(Frames / slot, PeakRingSize);
    for (std::size_t s = 0; s < Sources.size() && s < Rings.size(); ++s)
        for (int32_t run = 0; run < runs; ++run)
            Rings[s]->Store(PeakRingIndex(int64_t{FirstSlot} + run),
                            positivePeak(Sources[s] + std::size_t(run) * slot * 2, 2 * slot));
    return SumTracks(Sources, Frames, Acc, Out);
}

} // namespace arranger
