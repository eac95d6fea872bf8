/*
 * Turns the projector and aux values set on a TAVQuintA into one block per frame and hands that
 * block to the time-code library, which fills the frame's cells. Change is found by comparing the
 * current masks and byte arrays with last-sent copies, and those copies are updated only as each
 * block goes out. block() also fills the frame record from the same inputs, so Cells() and
 * FrameRecord() always describe the same frame.
 */
#include "control/av_quinta.h"

#include "control/quinta/quinta.h"

// The build fails if the header's counts differ from the library's, because m_cells and the
// 16-byte data arrays reach quinta_getblock as bare pointers.
static_assert(control::QuintaFrameCells == quinta::CellsPerFrame);
static_assert(control::QuintaChannelCount == quinta::BlockDataSize);

namespace control {
namespace {

constexpr uint32_t StopBit = 0x80000000u;
/// Bit 3 of each nibble of the relay mask is not a relay the track carries.
constexpr uint16_t ComparedRelayBits = 0x7777;

// Masking keeps any channel number inside the 16 entries: 17 maps to 1, and -1 maps to 15.
std::size_t entry(int32_t Channel) { return std::size_t(Channel & 15); }

void putLittle16(uint8_t* Bytes, uint16_t Value) {
    Bytes[0] = uint8_t(Value);
    Bytes[1] = uint8_t(Value >> 8);
}

} // namespace

// Byte layout: 0-3 hold the frame word with its low half first, 4-5 the selection mask, 6-7 the
// value, and 8-23 the 16 data bytes.
std::array<uint8_t, QuintaFrameRecordSize> FrameRecordToBytes(const TQuintaFrameRecord& Record) {
    std::array<uint8_t, QuintaFrameRecordSize> bytes{};
    putLittle16(&bytes[0], uint16_t(Record.FrameWord));
    putLittle16(&bytes[2], uint16_t(Record.FrameWord >> 16));
    putLittle16(&bytes[4], Record.SelectionMask);
    putLittle16(&bytes[6], Record.Value);
    for (std::size_t i = 0; i < Record.Data.size(); ++i)
        bytes[8 + i] = Record.Data[i];
    return bytes;
}

TAVQuintA::TAVQuintA(engine::TMMComponent* Owner) : engine::TMMComponent(Owner) { Reset(); }

uint16_t TAVQuintA::Version() const { return quinta_version(); }

void TAVQuintA::Reset() {
    RelMask = 0;
    SnapMask = 0;
    m_lastRelMask = 0;
    m_lastSnapMask = 0;
    m_frameCounter = 0;
    m_brightness.fill(0);
    m_lastBrightness.fill(0);
    m_position.fill(0);
    m_lastPosition.fill(0);
    m_auxLevel.fill(0);
    m_lastAuxLevel.fill(0);
    m_toggle.fill(0);
    m_countdown.fill(QuintaPositionCountdown);
    quinta_init();
}

void TAVQuintA::SetBrightness(int32_t Channel, uint8_t Value) { m_brightness[entry(Channel)] = Value; }
void TAVQuintA::SetPosition(int32_t Channel, uint8_t Value) { m_position[entry(Channel)] = Value; }
void TAVQuintA::SetAuxLevel(int32_t Channel, uint8_t Value) { m_auxLevel[entry(Channel)] = Value; }

bool TAVQuintA::projectorChanged() const {
    return SnapMask != m_lastSnapMask || m_brightness != m_lastBrightness || m_position != m_lastPosition;
}

bool TAVQuintA::auxChanged() const {
    // Relay bit 3 of each nibble is ignored: moving RelMask from 0 to 0x0008 gives 0x0008 & 0x7777
    // = 0, so it counts as no change.
    return ((RelMask ^ m_lastRelMask) & ComparedRelayBits) != 0 || m_auxLevel != m_lastAuxLevel;
}

void TAVQuintA::block(uint8_t BlockType, uint16_t SelectionMask, const TBytes& Data, uint16_t Value) {
    quinta_getblock(m_cells.data(), Data.data(), Value, SelectionMask, BlockType);
    // The type sits in the top nibble; a frame number past 2^28 runs into it
    // as the stored files always had it.
    m_record.FrameWord = (uint32_t(BlockType) << 28) + uint32_t(Frame);
    m_record.SelectionMask = SelectionMask;
    m_record.Value = Value;
    m_record.Data = Data;
    if (Stop) {
        m_record.FrameWord += StopBit;
        Stop = false;
    }
}

void TAVQuintA::projectorBlock() {
    uint16_t selection = 0;
    TBytes data{};
    for (std::size_t i = 0; i < data.size(); ++i) {
        // An unchanged channel sends its position when the toggle is 1, which is every other
        // block. A channel whose brightness changes every block fails that test, so only the
        // countdown reaching 0 forces its position out, 250 brightness blocks later.
        m_toggle[i] = uint8_t(1 - m_toggle[i]);
        m_lastSnapMask = SnapMask;
        const bool sendPosition = m_position[i] != m_lastPosition[i] ||
                                  (m_brightness[i] == m_lastBrightness[i] && m_toggle[i] == 1) ||
                                  m_countdown[i] == 0;
        if (sendPosition) {
            selection = uint16_t(selection | (1u << i));
            m_lastPosition[i] = m_position[i];
            data[i] = m_position[i];
            m_countdown[i] = QuintaPositionCountdown;
        } else {
            m_lastBrightness[i] = m_brightness[i];
            data[i] = m_brightness[i];
            --m_countdown[i];
        }
    }
    block(QuintaProjectorBlock, selection, data, SnapMask);
}

void TAVQuintA::auxBlock() {
    m_lastAuxLevel = m_auxLevel;
    m_lastRelMask = RelMask;
    block(QuintaAuxBlock, 0, m_auxLevel, RelMask);
}

void TAVQuintA::countFrame() {
    // The live track never resets; after 2^31 frames the counter wraps
    // instead of overflowing.
    m_frameCounter = int32_t(uint32_t(m_frameCounter) + 1u);
}

// When only one side changed, the frame counter is not advanced. With no changes, counter values
// 0, 1 and 2 give aux, projector, projector. News reads Stop before block() clears it.
const TAVQuintA::TCells& TAVQuintA::ComposeFrame(bool& News) {
    const bool projector = projectorChanged();
    const bool aux = auxChanged();
    if (projector != aux) {
        News = true;
        if (projector)
            projectorBlock();
        else
            auxBlock();
    } else if (projector) {
        News = true;
        if ((m_frameCounter & 1) != 0)
            projectorBlock();
        else
            auxBlock();
        countFrame();
    } else {
        News = Stop;
        if (m_frameCounter % 3 == 0)
            auxBlock();
        else
            projectorBlock();
        countFrame();
    }
    return m_cells;
}

} // namespace control
