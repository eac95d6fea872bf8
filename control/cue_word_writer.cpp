#include "control/cue_word_writer.h"

#include "show/show_snapshot.h"

#include <algorithm>

namespace control {
namespace {

/// Half-cycle lengths (frames) of the two tones.
constexpr int32_t OneHalfFrames = 11;
constexpr int32_t ZeroHalfFrames = 22;

/// Floor modulo: slot counters and slot numbers never come out negative.
int32_t floorMod(int32_t Value, int32_t Divisor) {
    const int32_t r = Value % Divisor;
    return r < 0 ? r + Divisor : r;
}

/// Parts of the standing words (bytes 3..0 in the word's bits 31..0).
constexpr uint32_t PositionPairType = 0xE0000000u;
constexpr uint32_t SnapWordBase = 0xC0E0C000u;
constexpr uint32_t LampMaskWordBase = 0x9000A000u;
constexpr uint32_t LevelWordType = 0x30000000u;
/// The standing relay-speed and level words run at speed code 1 (byte 1's
/// high nibble).
constexpr uint32_t StandingSpeedCode = 0x00001000u;
/// Level words 11..20 of the standing cycle, for levels 1..10.
constexpr int32_t FirstLevelIndex = 11;
constexpr int32_t LastLevelIndex = 20;

uint32_t positionByte(int32_t Position) {
    return uint32_t(floorMod(Position, 81) + 1);
}

} // namespace

void TLsbCursor::Write(int32_t Frames, bool Level) {
    const int32_t end = std::min(m_pos + Frames, m_frames);
    if (m_pos >= end) {
        m_pos += Frames;
        return;
    }
    uint8_t* sample =
        m_data + std::size_t(m_pos) * CueSignalFrameBytes + std::size_t(m_channel) * 2;
    if (Level)
        for (int32_t f = m_pos; f < end; ++f, sample += CueSignalFrameBytes)
            *sample = uint8_t(*sample | 1u);
    else
        for (int32_t f = m_pos; f < end; ++f, sample += CueSignalFrameBytes)
            *sample = uint8_t(*sample & 0xFEu);
    m_pos += Frames;
}

void WriteFskBit(TLsbCursor& Cursor, bool Bit, bool Skip) {
    if (Skip)
        Cursor.Skip(1);
    if (Bit) {
        for (int32_t cycle = 0; cycle < 2; ++cycle) {
            Cursor.Write(OneHalfFrames, true);
            Cursor.Write(OneHalfFrames, false);
        }
    } else {
        Cursor.Write(ZeroHalfFrames, true);
        Cursor.Write(ZeroHalfFrames, false);
    }
}

bool CueWordBit(uint32_t Word, int32_t Slot) {
    if (Slot < 10)
        return Slot != 0;
    const int32_t character = (Slot - 10) / 10; // 0 carries byte 3
    const int32_t place = (Slot - 10) % 10;     // 0 start, 1..8 data, 9 stop
    if (place == 0)
        return false;
    if (place == 9)
        return true;
    const uint32_t byte = (Word >> (8 * (3 - character))) & 0xFFu;
    return ((byte >> (place - 1)) & 1u) != 0;
}

uint32_t AddCheckNibble(uint32_t Word) {
    const uint32_t cleared = Word & ~0xF0u;
    const int32_t sum = int32_t(((cleared >> 24) & 0xFFu) + ((cleared >> 16) & 0xFFu) +
                                ((cleared >> 8) & 0xFFu) + (cleared & 0xFFu)) %
                        256;
    // A receiver expects the floor modulo: with a truncating one the end
    // word would carry -6 instead of A.
    const int32_t check = floorMod(-(sum % 16) - (sum / 16), 16);
    return cleared + uint32_t(check) * 16u;
}

// --- Running writer ---------------------------------------------------------

void TCueWordWriter::Start(int32_t Position, TKlx3List* Events) {
    m_events = Events;
    m_startPosition = Position;
    m_continuing = false;
    WordCounter = Position;
    if (Events) {
        Events->Locate(Position);
        // This word is never received whole (the first slot of a start on a
        // word boundary replaces it, a start inside a word sends only its
        // tail). A speed it announced would be taken as sent and never go
        // out, and the controller would fade at its old speed; so the
        // speed it set is taken back and goes out in the first whole word.
        const uint16_t speed = Events->CurrentSpeed;
        CurrentWord = Events->CueWordAt(Position);
        Events->CurrentSpeed = speed;
    }
}

int32_t TCueWordWriter::wordTime(int32_t SampleRate) const {
    // Slots are 44.1 frames on average; at another rate the same frames
    // last a different real time, and the events fall due by real time.
    const int64_t slots = int64_t(WordCounter) - m_startPosition;
    return int32_t(m_startPosition + slots * 44100 / SampleRate);
}

void TCueWordWriter::writeSlot(TLsbCursor& Cursor, int32_t Slot) {
    WriteFskBit(Cursor, CueWordBit(CurrentWord, Slot), CueWordSlotSkips(Slot));
}

void TCueWordWriter::EncodeCueWords(std::span<uint8_t> Buffer, int32_t Slots, int32_t SampleRate) {
    TLsbCursor cursor(Buffer, 0);
    for (int32_t n = 0; n < Slots; ++n) {
        const int32_t r = floorMod(WordCounter, CueWordSlots);
        writeSlot(cursor, r);
        if (r == 0 && m_events) {
            const int32_t t = wordTime(SampleRate);
            // At 48000 Hz consecutive words are less than 50 ms apart; the
            // list would take that for a jump and locate again, dropping
            // events that wait their turn behind others of the same tick.
            // The stream is continuous, so the list is told so. The first
            // boundary after a start keeps the list's own rule: it locates
            // the list afresh when the start was not on a word boundary.
            if (m_continuing)
                m_events->LastWordTime = t - 50;
            CurrentWord = AddCheckNibble(m_events->CueWordAt(t));
            m_continuing = true;
        }
        ++WordCounter;
    }
}

// --- Standing cycle -----------------------------------------------------------

void TCueWordWriter::RefreshStandingState(const show::TShowSnapshot& Show, int32_t TimeMs) {
    for (int32_t i = 0; i < show::ProjectorCount; ++i) {
        const show::TProjectorState state = Show.ProjectorStateAt(i, TimeMs);
        TStandingProjector& standing = m_standing[std::size_t(i)];
        // The clamped tray size: a tray setting of 0 or less from a foreign
        // settings file must not divide by zero here.
        standing.Position = floorMod(state.Slot, Show.Projectors[std::size_t(i)].SectionSize());
        standing.Brightness = (state.Brightness + 49) / 100 * 100;
        standing.Snap = state.Snap;
    }
    m_standingRelays = uint16_t(Show.Aux.RelayMaskAt(TimeMs));
}

uint32_t TCueWordWriter::StandingWord(const show::TShowSnapshot& Show, int32_t TimeMs) {
    RefreshStandingState(Show, TimeMs);
    const int32_t k = m_standingIndex;
    uint16_t snaps = 0;
    uint16_t lamps = 0;
    for (int32_t i = 0; i < show::ProjectorCount; ++i) {
        if (m_standing[std::size_t(i)].Snap)
            snaps = uint16_t(snaps | (1u << i));
        if (m_standing[std::size_t(i)].Brightness != 0)
            lamps = uint16_t(lamps | (1u << i));
    }

    uint32_t word = StandingEndWord;
    if (k <= 7) {
        word = PositionPairType + (uint32_t((k + 2) % 8) << 24) +
               (positionByte(m_standing[std::size_t(2 * k)].Position) << 16) +
               (positionByte(m_standing[std::size_t(2 * k + 1)].Position) << 8);
    } else if (k == 8) {
        word = SnapWordBase + TKlx3List::MaskWord(snaps);
    } else if (k == 9) {
        word = TKlx3List::RelayWord(m_standingRelays) + StandingSpeedCode;
    } else if (k == 10) {
        word = LampMaskWordBase + TKlx3List::MaskWord(lamps);
    } else if (k >= FirstLevelIndex && k <= LastLevelIndex) {
        const int32_t level = k - 10;
        uint16_t mask = 0;
        for (int32_t i = 0; i < show::ProjectorCount; ++i)
            if (m_standing[std::size_t(i)].Brightness == level * 100)
                mask = uint16_t(mask | (1u << i));
        word =
            LevelWordType + (uint32_t(level) << 20) + StandingSpeedCode + TKlx3List::MaskWord(mask);
    }
    m_standingIndex = k > LastLevelIndex ? 0 : k + 1;
    return word;
}

void TCueWordWriter::EncodeCueWordsAt(std::span<uint8_t> Buffer, const show::TShowSnapshot& Show,
                                      int32_t Position) {
    const int32_t slots = int32_t(Buffer.size()) * 10 / 441 / 4;
    TLsbCursor cursor(Buffer, 0);
    for (int32_t n = 0; n < slots; ++n) {
        const int32_t r = floorMod(m_standingCounter, CueWordSlots);
        WriteFskBit(cursor, CueWordBit(m_standingWord, r), CueWordSlotSkips(r));
        if (r == 0)
            m_standingWord = AddCheckNibble(StandingWord(Show, Position));
        // Free-running for the program's life; wraps on the whole cycle.
        m_standingCounter =
            m_standingCounter >= 1000 * CueWordSlots - 1 ? 0 : m_standingCounter + 1;
    }
}

} // namespace control
