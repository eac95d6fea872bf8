#pragma once
// The cue words of the "Gildane Digital" signal: one 32-bit word every
// 50 slots of 1 ms, written as a two-tone signal into bit 0 of one channel
// of 16-bit stereo buffers. A 1 is two square-wave cycles of 11 frames a
// half (about 2005 Hz), a 0 one cycle of 22 frames a half (about 1002 Hz).
// A word is a 0, nine 1s and four characters (a 0, eight data bits least
// significant first, a 1) carrying bytes 3 to 0; each of its five 0s is
// preceded by a skipped frame, so a word takes 2205 frames and the signal
// keeps 44100 frames a second.
//
// While a show plays the words come from the event list (TKlx3List::
// CueWordAt); during SYNC output a standing cycle of 22 words repeats the
// projectors' and relays' state at one position of the show.
//
// The buffer writers run on the audio thread: no allocation, no lock, no
// logging. The writer keeps its state between buffers; the owning encoder
// (control/cue_signal.h) starts it.

#include "control/controller_events.h"

#include <array>
#include <cstdint>
#include <span>

namespace show {
struct TShowSnapshot;
}

namespace control {

/// Bytes of a stereo frame of 16-bit samples.
inline constexpr int32_t CueSignalFrameBytes = 4;
/// Frames of one 1 ms bit slot, without the extra frame.
inline constexpr int32_t SlotFrames = 44;
/// Slots of one cue word, and frames it takes with its five extra frames.
inline constexpr int32_t CueWordSlots = 50;
inline constexpr int32_t CueWordFrames = 2205;
/// Words of the standing cycle (1.1 s).
inline constexpr int32_t StandingCycleWords = 22;
/// The last word of the standing cycle, before its check nibble.
inline constexpr uint32_t StandingEndWord = 0xDFDFDF0Fu;

/// Writes runs of frames into bit 0 of one channel of a 16-bit stereo
/// buffer. Every run is cut at the buffer's end: the position may run past
/// it, the writes never do. The other 15 bits of every sample are left
/// alone.
class TLsbCursor {
public:
    /// Channel 0 is the left sample of each frame, 1 the right.
    TLsbCursor(std::span<uint8_t> Buffer, int32_t Channel)
        : m_data(Buffer.data()), m_frames(int32_t(Buffer.size() / CueSignalFrameBytes)),
          m_channel(Channel) {}

    /// Sets (Level true) or clears bit 0 in the next Frames frames.
    void Write(int32_t Frames, bool Level);
    /// Advances without touching the frames: they keep the audio's bit 0.
    void Skip(int32_t Frames) { m_pos += Frames; }
    /// Frames written or skipped so far (may exceed the buffer).
    int32_t Position() const { return m_pos; }
    int32_t Frames() const { return m_frames; }

private:
    uint8_t* m_data;
    int32_t m_frames;
    int32_t m_channel;
    int32_t m_pos = 0;
};

/// One 1 ms bit slot: a 1 as 11 frames set, 11 clear, 11 set, 11 clear;
/// a 0 as 22 set and 22 clear; with Skip one frame is skipped first.
void WriteFskBit(TLsbCursor& Cursor, bool Bit, bool Skip);
/// The bit word slot Slot (0..49) of Word carries: slot 0 a 0, slots 1-9
/// 1s, then bytes 3, 2, 1, 0 as characters of ten slots.
bool CueWordBit(uint32_t Word, int32_t Slot);
/// Whether slot Slot (0..49) of a word is preceded by a skipped frame.
inline bool CueWordSlotSkips(int32_t Slot) {
    return Slot % 10 == 0;
}

/// Sets bits 4-7 of Word to the check nibble: with s the sum of the
/// word's bytes (bits 4-7 cleared) mod 256, the nibble is
/// (-(s mod 16) - (s div 16)) taken modulo 16 rounding down, so that it is
/// never negative.
uint32_t AddCheckNibble(uint32_t Word);

/// What the standing cycle sends of a projector.
struct TStandingProjector {
    int32_t Position = 0;   // slot mod (DiaMax + 1)
    int32_t Brightness = 0; // to the nearest 100, halves going down
    bool Snap = false;
};

class TCueWordWriter {
public:
    // --- Running (show playing or rendering) ------------------------------

    /// Resets the running writer to the show position (ms). With an event
    /// list, locates it at Position and takes the word due there (it only
    /// completes a word begun before the position, so no check nibble).
    /// Main thread, while no buffer is written.
    void Start(int32_t Position, TKlx3List* Events);
    /// Slots slots of cue words into bit 0 of the left channel. Real time
    /// runs at SampleRate: at 48000 Hz the words keep their 2205 frames,
    /// so each one is 45.9375 ms apart and the event list is asked for the
    /// word due at that real time. Audio thread.
    void EncodeCueWords(std::span<uint8_t> Buffer, int32_t Slots, int32_t SampleRate);

    // --- Standing (SYNC output) -------------------------------------------

    /// Fills the standing state from the show at t (ms). Any thread;
    /// allocates nothing.
    void RefreshStandingState(const show::TShowSnapshot& Show, int32_t TimeMs);
    /// Refreshes the standing state at t and returns the next word of the
    /// 22-word standing cycle (without check nibble).
    uint32_t StandingWord(const show::TShowSnapshot& Show, int32_t TimeMs);
    /// A buffer's slots ((bytes x 10 div 441) div 4) of the standing cycle
    /// at Position, on the free-running standing slot counter. Audio thread.
    void EncodeCueWordsAt(std::span<uint8_t> Buffer, const show::TShowSnapshot& Show,
                          int32_t Position);

    /// Slot counter of the running writer; its value is the show time in ms
    /// at 44100 Hz.
    int32_t WordCounter = 0;
    /// The word being sent (check nibble included once a word begins).
    uint32_t CurrentWord = 0;

    const std::array<TStandingProjector, 16>& StandingProjectors() const { return m_standing; }
    uint16_t StandingRelays() const { return m_standingRelays; }
    int32_t StandingIndex() const { return m_standingIndex; }

private:
    void writeSlot(TLsbCursor& Cursor, int32_t Slot);
    /// The show time (ms) of the running word that begins at WordCounter.
    int32_t wordTime(int32_t SampleRate) const;

    // Running state.
    TKlx3List* m_events = nullptr;
    int32_t m_startPosition = 0;
    /// A word boundary has passed since the start: the list's words follow
    /// one another without a jump.
    bool m_continuing = false;

    // Standing state: lives as long as the writer (the program).
    std::array<TStandingProjector, 16> m_standing{};
    uint16_t m_standingRelays = 0;
    int32_t m_standingIndex = 0;
    int32_t m_standingCounter = 0;
    uint32_t m_standingWord = 0;
};

} // namespace control
