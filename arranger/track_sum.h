#pragma once
// The mixer's sums: 16-bit stereo tracks added in 32-bit accumulators and
// saturated to 16 bits, optionally keeping each track's positive peak per
// slot of frames in a ring that the main window's display timer reads.
//
// Threads: the sums run in the mixer's pulling thread and allocate nothing.
// A peak ring is written there and read by the main thread without a lock:
// each entry is a relaxed atomic, so a reader sees an old or a new peak,
// never a torn one.

#include <array>
#include <atomic>
#include <cstdint>
#include <span>

namespace arranger {

/// Entries of a peak ring; ring indexes wrap at this one modulus.
inline constexpr int32_t PeakRingSize = 1024;

/// Frames of one peak slot at Rate: Rate * 1024 / 44100 rounded (256 at
/// 11025 Hz, 512 at 22050, 1024 at 44100, 1115 at 48000), at least 1. The
/// writer and the reader of the rings use the same value.
int32_t PeakSlotLength(int32_t Rate);

/// Value mod PeakRingSize in 0..1023, also for negative values.
int32_t PeakRingIndex(int64_t Value);

/// One track's peak history: the largest positive value of each slot.
struct TPeakRing {
    std::array<std::atomic<int16_t>, PeakRingSize> Slots{};

    int16_t At(int32_t Index) const {
        return Slots[std::size_t(Index)].load(std::memory_order_relaxed);
    }
    void Store(int32_t Index, int16_t Value) {
        Slots[std::size_t(Index)].store(Value, std::memory_order_relaxed);
    }
    /// Zeros Count entries from First on, wrapping at the ring's end.
    void ClearSlots(int32_t First, int32_t Count);
    void Clear() { ClearSlots(0, PeakRingSize); }
};

/// Sums the Frames stereo frames of every source into Out (2 * Frames
/// values), each value held to -32768..32767; Acc is scratch of 2 * Frames
/// values. No source gives silence. True when a value had to be held.
bool SumTracks(std::span<const int16_t* const> Sources, int32_t Frames, int32_t* Acc, int16_t* Out);

/// As SumTracks, and while a source is added its positive peak is kept:
/// after every full run of SlotLength frames from the buffer's start, the
/// run's largest value (0 when all were negative) goes to the source's ring
/// (Rings[i] for Sources[i]) at the next index from FirstSlot on, wrapping
/// at the ring's end; at most PeakRingSize runs are stored, and a shorter
/// run at the buffer's end is not.
bool SumTracksWithPeaks(std::span<const int16_t* const> Sources, std::span<TPeakRing* const> Rings,
                        int32_t Frames, int32_t FirstSlot, int32_t SlotLength, int32_t* Acc,
                        int16_t* Out);

} // namespace arranger
