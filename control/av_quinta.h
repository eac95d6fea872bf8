#pragma once
// TAVQuintA: composes the time-code track, one 40 ms frame at a time, from
// the 16 projectors' brightness bytes and positions, their snap mask, the
// 16 aux dimmer levels and the relay mask. Every frame carries one block:
// the projector block or the aux block, whichever changed (taking turns
// when both did), and without changes the state again, two projector blocks
// to one aux block. A projector block sends a position or a brightness byte
// per channel: a changed position wins, an unchanged channel alternates,
// and a brightness that changes in every block still lets its position
// through every 250 blocks. The time-code library turns the block into the
// frame's 400 cells; the frame record (24 bytes) is the unit of the .qno
// track file.
//
// Each user owns its own instance (the live track writer on the audio
// thread, the track export on the main thread); an instance takes no lock
// and allocates nothing after construction.

#include "engine/mm_component.h"

#include <array>
#include <cstdint>

namespace control {

inline constexpr int32_t QuintaChannelCount = 16;
inline constexpr int32_t QuintaFrameCells = 400;
inline constexpr std::size_t QuintaFrameRecordSize = 24;
/// Blocks a projector channel may send its brightness before its position
/// must go out again.
inline constexpr uint8_t QuintaPositionCountdown = 250;

enum : uint8_t { QuintaProjectorBlock = 0, QuintaAuxBlock = 4 };

/// One composed frame as the track file stores it.
struct TQuintaFrameRecord {
    /// Block type x 2^28 + Frame (wrapping at 32 bits), plus 2^31 for a stop.
    uint32_t FrameWord = 0;
    /// Projector block: bit i set when Data[i] is projector i's position,
    /// clear when it is its brightness byte. Aux block: 0.
    uint16_t SelectionMask = 0;
    /// Projector block: the snap mask; aux block: the relay mask.
    uint16_t Value = 0;
    std::array<uint8_t, QuintaChannelCount> Data{};

    bool operator==(const TQuintaFrameRecord&) const = default;
};

/// The record's 24 bytes, little-endian, without padding.
std::array<uint8_t, QuintaFrameRecordSize> FrameRecordToBytes(const TQuintaFrameRecord& Record);

class TAVQuintA : public engine::TMMComponent {
public:
    using TCells = std::array<uint8_t, QuintaFrameCells>;

    uint16_t RelMask = 0;  // relay mask for the next aux block
    uint16_t SnapMask = 0; // snap mask for the next projector block
    int32_t Frame = 0;     // frame number put into the next record
    bool Stop = false;     // marks the next record as a stop; cleared by every block

    /// Constructs and resets.
    explicit TAVQuintA(engine::TMMComponent* Owner = nullptr);

    /// The time-code library's version.
    uint16_t Version() const;
    /// Ignored: the version is the library's (stored forms carry 97).
    void SetVersion(uint16_t) {}

    /// Masks, every sent and last-sent byte, the toggles and the frame
    /// counter to 0, every countdown to 250; then initialises the library.
    /// Frame and Stop keep their values.
    void Reset();

    /// Store into entry (Channel and 15).
    void SetBrightness(int32_t Channel, uint8_t Value);
    void SetPosition(int32_t Channel, uint8_t Value);
    void SetAuxLevel(int32_t Channel, uint8_t Value);

    /// Composes the next frame from the values set since the last one and
    /// returns its 400 cells (each zero or not); News is true when the
    /// projector or aux state changed or a stop is pending. FrameRecord()
    /// then holds the block just composed.
    const TCells& ComposeFrame(bool& News);

    const TCells& Cells() const { return m_cells; }
    const TQuintaFrameRecord& FrameRecord() const { return m_record; }
    /// Frames composed while both or neither block changed (wraps at 32 bits).
    int32_t FrameCounter() const { return m_frameCounter; }

private:
    using TBytes = std::array<uint8_t, QuintaChannelCount>;

    bool projectorChanged() const;
    bool auxChanged() const;
    void projectorBlock();
    void auxBlock();
    void block(uint8_t BlockType, uint16_t SelectionMask, const TBytes& Data, uint16_t Value);
    void countFrame();

    uint16_t m_lastRelMask = 0;
    uint16_t m_lastSnapMask = 0;
    TBytes m_brightness{};
    TBytes m_lastBrightness{};
    TBytes m_position{};
    TBytes m_lastPosition{};
    TBytes m_auxLevel{};
    TBytes m_lastAuxLevel{};
    TBytes m_toggle{};
    int32_t m_frameCounter = 0;
    TBytes m_countdown{};
    TCells m_cells{};
    TQuintaFrameRecord m_record;
};

} // namespace control
