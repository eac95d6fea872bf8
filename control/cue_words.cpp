// Cue words: the event list read as a stream of 32-bit words, one per 50 ms,
// for the cue signal written into the audio. Between events an idle cycle of
// 12 words repeats the whole projector and relay state, so a receiver that
// starts listening late (or missed a word) catches up within 600 ms.
//
// Every word here leaves bits 4-7 (the check nibble) at 0; the writer adds
// the check nibble. Each value placed into a nibble is held at 15: a larger
// one (a slow speed, a level or pulse code read from a foreign file) would
// otherwise carry into the neighbouring nibble and could change byte 3, the
// word's type, which the receiver relies on.
//
// Audio thread while cue words are written: nothing here allocates, locks
// or logs.
#include "control/controller_events.h"

#include <algorithm>
#include <array>

namespace control {

namespace {

/// Speed-code table C: the controller's fade speed nibble of a speed code
/// 0..34 (larger codes read entry 34).
constexpr std::array<uint8_t, 35> SpeedNibbles{
    0x9, 0xD, 0xA, 0xD, 0x2, 0xD, 0xB, 0xD, 0x3, 0x3, 0xD, 0xD, 0xC, 0xC, 0xD, 0xD, 0x4, 0x4,
    0xD, 0xD, 0xD, 0xD, 0xD, 0xD, 0xD, 0xD, 0xD, 0xD, 0xD, 0xD, 0xD, 0xD, 0x5, 0x5, 0xD};

/// Pulse table T: the word's nibble of a pulse code 0..11 (larger codes read
/// entry 11).
constexpr std::array<uint8_t, 12> PulseNibbles{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 144};

/// Number of projectors (and of slot positions a word can name per section).
constexpr int32_t Projectors = 16;
constexpr int32_t WordSectionSize = 81;

/// Words per idle cycle: 8 position pairs, snap, relay-speed, lamp mask,
/// pulse mask.
constexpr int32_t IdleCycleLength = 12;
constexpr int32_t IdleSnap = 8;
constexpr int32_t IdleRelaySpeed = 9;
constexpr int32_t IdleLampMask = 10;

/// A value put into a nibble: held at 15 rather than carrying.
constexpr uint32_t nibble(uint32_t Value) {
    return std::min<uint32_t>(Value, 15);
}

/// Places a value into the high nibble of byte 0..3.
constexpr uint32_t highNibble(int32_t Byte, uint32_t Value) {
    return nibble(Value) << (8 * Byte + 4);
}

uint32_t speedNibble(uint16_t Param) {
    return SpeedNibbles[std::min<std::size_t>(Param, 34)];
}

uint32_t pulseNibble(uint32_t Code) {
    return PulseNibbles[std::min<std::size_t>(Code, 11)];
}

/// The speed part of the relay-speed word: the speed's nibbles in the high
/// nibbles of bytes 1 and 2.
uint32_t speedPart(uint16_t Speed) {
    if (Speed < 16)
        return highNibble(1, (uint32_t(Speed) + 1) / 2);
    const uint32_t v = (uint32_t(Speed) + 2) / 2;
    return highNibble(1, v % 16) | highNibble(2, v / 16);
}

/// The slot position a word carries: 1..81 for position 0..80 of a section.
uint32_t positionByte(int32_t Position) {
    const int32_t InSection = ((Position % WordSectionSize) + WordSectionSize) % WordSectionSize;
    return uint32_t(InSection + 1);
}

uint32_t positionPairWord(const std::array<int32_t, 16>& Positions, int32_t Pair) {
    const int32_t p = std::clamp(Pair, 0, Projectors / 2 - 1);
    return (0xE0u + uint32_t((p + 2) % 8)) << 24 |
           positionByte(Positions[std::size_t(2 * p)]) << 16 |
           positionByte(Positions[std::size_t(2 * p + 1)]) << 8;
}

uint32_t snapWord(uint16_t Snap) {
    return 0xC0E0C000u | TKlx3List::MaskWord(Snap);
}

uint32_t lampMaskWord(uint16_t Lamps) {
    return 0x9000A000u | TKlx3List::MaskWord(Lamps);
}

uint32_t pulseMaskWord(uint16_t Pulses) {
    return 0xD0D0D000u | TKlx3List::MaskWord(uint16_t(~Pulses));
}

uint32_t relaySpeedWord(uint16_t Relays, uint16_t Speed) {
    return TKlx3List::RelayWord(Relays) | speedPart(Speed);
}

/// Word j of the idle cycle from the list's state; an index outside 0..10
/// gives the cycle's last word, the pulse mask.
uint32_t idleCycleWord(const TKlx3List& List, int32_t j) {
    if (j >= 0 && j < IdleSnap)
        return positionPairWord(List.LivePositions, j);
    if (j == IdleSnap)
        return snapWord(List.SnapState);
    if (j == IdleRelaySpeed)
        return relaySpeedWord(List.RelayState, List.CurrentSpeed);
    if (j == IdleLampMask)
        return lampMaskWord(List.LampMask);
    return pulseMaskWord(List.PulseMask);
}

/// Lamp fades with a speed that has no letter in the controller's commands
/// need the speed set first (the relay-speed word carries it).
bool needsSpeedWord(const TControllerEvent& Event, uint16_t CurrentSpeed) {
    return (Event.Kind == ekLamp || Event.Kind == ekLevel) && Event.Param != CurrentSpeed &&
           SpeedLetter(Event.Param) == '0';
}

} // namespace

uint32_t TKlx3List::MaskWord(uint16_t Mask) {
    const uint32_t m = Mask;
    return (m & 0x000Fu) << 24 | (m & 0x00F0u) << 12 | (m & 0x0F00u) | (m & 0xF000u) >> 12;
}

uint32_t TKlx3List::RelayWord(uint16_t Mask) {
    uint32_t Word = 0xF0000000u;
    for (int32_t k = 0; k < 4; ++k) {
        const uint32_t Nibble = (uint32_t(Mask) >> (4 * k)) & 0xFu;
        const int32_t Top = 26 - 8 * k;
        Word |= (Nibble & 1u) << Top | ((Nibble >> 1) & 1u) << (Top - 1) |
                ((Nibble >> 2) & 1u) << (Top - 2);
    }
    return Word;
}

uint32_t TKlx3List::IdleWord() {
    const uint32_t Word = idleCycleWord(*this, IdleIndex);
    // After the last word of the cycle (or from an index outside it) the
    // cycle starts again.
    IdleIndex = IdleIndex >= 0 && IdleIndex < IdleCycleLength - 1 ? IdleIndex + 1 : 0;
    return Word;
}

uint32_t TKlx3List::EventWord() const {
    const TControllerEvent Event = GetEvent(NextIndex);
    switch (Event.Kind) {
    case ekLamp:
        return 0x10000000u | MaskWord(LampMask) | highNibble(1, speedNibble(Event.Param));
    case ekLevel:
        return 0x30000000u | MaskWord(Event.Mask) | highNibble(2, Event.Value) |
               highNibble(1, speedNibble(Event.Param));
    case ekPulseOn:
        return 0x40000000u | MaskWord(PulseMask) | highNibble(2, pulseNibble(Event.Value)) |
               highNibble(1, pulseNibble(Event.Param));
    case ekPulseOff:
        return pulseMaskWord(PulseMask);
    case ekSnap:
        return snapWord(SnapState);
    case ekPosition:
        return positionPairWord(LivePositions, BitIndex(Event.Mask) / 2);
    case ekRelays:
        return relaySpeedWord(RelayState, CurrentSpeed);
    case ekCdTrigger:
        return (0xB0u + nibble(Event.Mask)) << 24 | (Event.Param == 205 ? 0xCDu : 0x14u) << 16 |
               uint32_t(Event.Value) << 8;
    default:
        // No word form: the word the idle cycle sends next, so the receiver
        // still gets a valid word of the state.
        return idleCycleWord(*this, IdleIndex);
    }
}

uint32_t TKlx3List::CueWordAt(int32_t TimeMs) {
    // Any step but the next 50 ms (a start, a jump, a rewind) relocates.
    if (int64_t{TimeMs} != int64_t{LastWordTime} + 50)
        Locate(TimeMs);
    LastWordTime = TimeMs;

    if (NextIndex < 0 || NextIndex >= Count())
        return IdleWord();
    const TControllerEvent& Event = m_events[std::size_t(NextIndex)];

    // The speed goes out as soon as the fade is the next event, ahead of it.
    if (needsSpeedWord(Event, CurrentSpeed)) {
        CurrentSpeed = Event.Param;
        return relaySpeedWord(RelayState, CurrentSpeed);
    }
    if (TimeMs / 50 < Event.Time)
        return IdleWord();

    switch (Event.Kind) {
    case ekLamp:
        LampMask ^= Event.Mask;
        break;
    case ekLevel:
        LampMask |= Event.Mask;
        break;
    case ekPulseOn:
        PulseMask |= Event.Mask;
        break;
    case ekPulseOff:
        PulseMask &= uint16_t(~Event.Mask);
        break;
    case ekSnap:
        SnapState ^= Event.Mask;
        break;
    case ekPosition:
        LivePositions[std::size_t(BitIndex(Event.Mask))] = Event.Param;
        break;
    case ekRelays:
        RelayState ^= Event.Mask;
        break;
    default:
        break;
    }
    // An event without a word form still takes its 50 ms; it goes out as
    // the idle cycle's next word.
    const uint32_t Word = IsControllerAction(Event.Kind) ? EventWord() : IdleWord();
    ++NextIndex;
    return Word;
}

} // namespace control
