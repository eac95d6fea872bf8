/*
 * Fills audio buffers with the cue signal: a biphase time code, serial state packets with a CRC,
 * projector track frames on one stereo sample, and cue words, which m_words writes. StartCueSignal
 * must run first. It takes the sources, copies the markers, aligns the time code to the 40 ms
 * frame holding the position, and resets the packet clock. Each Encode call then accepts only a
 * buffer of exactly the started slot count and carries its state on into the next buffer. That
 * state is the time-code cell and level, the marker indexes, and the packet clock, which
 * EncodeStatePackets and EncodeQuintaloFrames both advance. The At variants render a fixed
 * position without advancing anything but the packet base.
 */
#include "control/cue_signal.h"

#include "engine/mm_marker_list.h"
#include "engine/mm_mul_div.h"
#include "platform/clock.h"
#include "show/show_snapshot.h"

#include <algorithm>
#include <cmath>
#include <ctime>

namespace control {
namespace {

// 40 ms frames give 25 frames a second; the 80 cells make two cells per millisecond.
constexpr int32_t TimeCodeFrameMs = 40;
constexpr int32_t TimeCodeCells = 80;
constexpr int64_t MsPerDay = 86400000;
/// Days from 30 December 1899 (day 0 of the date numbers) to 1 January 1970.
constexpr int64_t UnixEpochDay = 25569;
/// Level of the track signal's two states.
constexpr int32_t TrackLevel = 5000;
/// Packets longer than this are never sent (the slot stays idle).
constexpr int32_t MaxPacketLength = 38;

// Rounds toward minus infinity: floorDiv(-1, 40) is -1 and floorDiv(39, 40) is 0, so a negative
// position still finds the frame it lies in.
int32_t floorDiv(int32_t Value, int32_t Divisor) {
    const int32_t q = Value / Divisor;
    return (Value % Divisor != 0 && (Value < 0) != (Divisor < 0)) ? q - 1 : q;
}

/// The two bits a time-code slot carries: bits Shift, Shift + 1 of digit
/// word Word (frames, seconds, minutes, hours), or Constant.
struct TLtcSlot {
    // Word -1 marks a slot that sends Constant instead of digit bits.
    int8_t Word;
    int8_t Shift;
    uint8_t Constant;
};

// clang-format off
constexpr std::array<TLtcSlot, 40> LtcSlots{{
    {0, 0, 0}, {0, 2, 0}, {-1, 0, 0}, {-1, 0, 0},   // frame units; 0
    {0, 8, 0}, {-1, 0, 0}, {-1, 0, 0}, {-1, 0, 0},  // frame tens bits 0-1; flags 0; 0
    {1, 0, 0}, {1, 2, 0}, {-1, 0, 0}, {-1, 0, 0},   // seconds units; 0
    {1, 8, 0}, {1, 10, 0}, {-1, 0, 0}, {-1, 0, 0},  // seconds tens, tens bit 2 and the parity bit; 0
    {2, 0, 0}, {2, 2, 0}, {-1, 0, 0}, {-1, 0, 0},   // minutes units; 0
    {2, 8, 0}, {2, 10, 0}, {-1, 0, 0}, {-1, 0, 0},  // minutes tens; 0
    {3, 0, 0}, {3, 2, 0}, {-1, 0, 0}, {-1, 0, 0},   // hours units; 0
    {3, 8, 0}, {-1, 0, 0}, {-1, 0, 0}, {-1, 0, 0},  // hours tens bits 0-1; 0
    {-1, 0, 0}, {-1, 0, 3}, {-1, 0, 3}, {-1, 0, 3}, // 0; the sync word 0011 1111 1111 1101
    {-1, 0, 3}, {-1, 0, 3}, {-1, 0, 3}, {-1, 0, 2},
}};
// clang-format on

uint16_t digitWord(int32_t Digit) {
    // Tens go in the high byte and units in the low byte, so 37 gives 0x0307 and Shift 8 reads the
    // tens.
    return uint16_t((Digit / 10) * 256 + Digit % 10);
}

// Big-endian, most significant byte first.
void putBig32(uint8_t* Bytes, uint32_t Value) {
    Bytes[0] = uint8_t(Value >> 24);
    Bytes[1] = uint8_t(Value >> 16);
    Bytes[2] = uint8_t(Value >> 8);
    Bytes[3] = uint8_t(Value);
}

/// Starts a packet of type Type with body length Length - 2 (P[3 .. L]).
void beginPacket(TStatePacket& P, uint8_t Type, uint8_t Length) {
    // Zeroes P[0..Length], so body bytes a builder leaves unset go out as 0; bytes past Length are
    // never sent.
    std::fill(P.begin(), P.begin() + Length + 1, uint8_t(0));
    P[0] = Length;
    P[1] = Type;
    // Length + 6 equals the characters writePacket sends: four 0xFF, Length bytes and two CRC
    // bytes.
    P[2] = uint8_t(Length + 6);
}

/// One character: a start frame (0), eight data frames least significant
/// bit first, a stop frame (1).
void writeCharacter(TLsbCursor& Cursor, uint8_t Byte) {
    // Each character takes ten one-frame cells, so a packet of Length bytes takes 10 * Length
    // frames.
    Cursor.Write(1, false);
    for (int32_t bit = 0; bit < 8; ++bit)
        Cursor.Write(1, ((Byte >> bit) & 1u) != 0);
    Cursor.Write(1, true);
}

uint16_t plainCrcEntry(uint32_t Index) {
    // Most significant bit first with polynomial 0x1021, for a byte placed in the high half.
    uint32_t crc = Index << 8;
    for (int32_t bit = 0; bit < 8; ++bit)
        crc = (crc & 0x8000u) ? (crc << 1) ^ 0x1021u : crc << 1;
    return uint16_t(crc);
}

TPacketCrcTable buildPacketCrcTable() {
    // The receivers' table: the plain one with entries 24-63 moved behind
    // 64-191. It is what the devices check against, so it stays as it is.
    TPacketCrcTable table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t source = i;
        // Index 24 takes plain entry 64 and 151 takes 191; index 152 takes 24 and 191 takes 63;
        // the rest map to themselves.
        if (i >= 24 && i < 152)
            source = i + 40;
        else if (i >= 152 && i < 192)
            source = i - 128;
        table[i] = plainCrcEntry(source);
    }
    return table;
}

} // namespace

int32_t CueSignalSlots(int32_t BufferBytes) {
    // One slot is 44.1 four-byte frames, a millisecond at 44100 Hz: 17640 bytes give 176400 / 441
    // / 4 = 100 slots.
    return BufferBytes * 10 / 441 / 4;
}

TBrightnessByteTable BuildBrightnessByteTable() {
    TBrightnessByteTable table{};
    for (int32_t i = 0; i <= 1000; ++i) {
        const double x = i;
        // Lagrange form through (0, 0), (500, 570), (1000, 1000).
        const double y = 0.0 * ((x - 500.0) * (x - 1000.0)) / ((0.0 - 500.0) * (0.0 - 1000.0)) +
                         570.0 * ((x - 0.0) * (x - 1000.0)) / ((500.0 - 0.0) * (500.0 - 1000.0)) +
                         1000.0 * ((x - 0.0) * (x - 500.0)) / ((1000.0 - 0.0) * (1000.0 - 500.0));
        // Example: at 500, y is 570, and 570.5 * 0.25 = 142.625 gives 143; at 1000, 250.125 gives
        // 250; at 0 the byte is 0.
        const double byte = std::nearbyint((y + 0.5) * 0.25); // halves to even
        table[std::size_t(i)] = uint8_t(std::clamp(byte, 0.0, 250.0));
    }
    return table;
}

const TBrightnessByteTable& BrightnessBytes() {
    static const TBrightnessByteTable table = BuildBrightnessByteTable();
    return table;
}

uint8_t BrightnessByte(int32_t Brightness) {
    // Out-of-range brightness is clamped first, so -5 reads entry 0 and 2000 reads entry 1000.
    return BrightnessBytes()[std::size_t(std::clamp(Brightness, 0, 1000))];
}

const TPacketCrcTable& PacketCrcTable() {
    // Built on first use; the encoder's constructor makes that first use.
    static const TPacketCrcTable table = buildPacketCrcTable();
    return table;
}

uint16_t PacketCrc(std::span<const uint8_t> Body) {
    const TPacketCrcTable& table = PacketCrcTable();
    uint16_t crc = 0;
    for (uint8_t b : Body)
        crc = uint16_t(table[((crc >> 8) ^ b) & 0xFFu] ^ uint16_t(crc << 8));
    return crc;
}

void TSystemLocalClock::Refresh() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_gmtoff is in seconds; the cached offset changes only at the next Refresh.
    m_offsetMs.store(int64_t(local.tm_gmtoff) * 1000);
}

int64_t TSystemLocalClock::LocalMilliseconds() const {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const int64_t unixMs = int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    // Shifts Unix time to the date numbers' day 0: Unix 0 with a one-hour offset gives 25569 *
    // 86400000 + 3600000.
    return unixMs + m_offsetMs.load() + UnixEpochDay * MsPerDay;
}

// --- Start --------------------------------------------------------------------

TCueSignalEncoder::TCueSignalEncoder() {
    // Built here, on the main thread, so no writer builds them.
    BrightnessBytes();
    PacketCrcTable();
    // Leaves the encoder started at position 0 with default sources, so Encode calls work before
    // any explicit start.
    StartCueSignal(0, CueSignalBufferSlots, TCueSignalSources{});
}

const show::TShowSnapshotStore& TCueSignalEncoder::store() const {
    // Without a show of its own the encoder reads the global snapshot store.
    return m_show ? *m_show : show::ShowSnapshots;
}

void TCueSignalEncoder::StartCueSignal(int32_t Position, int32_t Slots,
                                       const TCueSignalSources& Sources) {
    m_slotsPerBuffer = Slots;
    // Every rate other than 48000 is treated as 44100.
    m_sampleRate = Sources.SampleRate == 48000 ? 48000 : 44100;
    m_show = Sources.Show;
    m_events = Sources.Events;
    m_cueHeaderWord = Sources.CueHeaderWord;
    m_localClock = Sources.LocalClock;
    // The system clock is only consulted when no local clock is given.
    if (!m_localClock)
        m_systemClock.Refresh();
    // The binary searches below need these markers sorted by Offset.
    m_markers.clear();
    if (Sources.Markers) {
        m_markers.reserve(std::size_t(Sources.Markers->Count()));
        for (int32_t i = 0; i < Sources.Markers->Count(); ++i) {
            const engine::TMMMarker& marker = Sources.Markers->Markers(i);
            m_markers.push_back({marker.Offset, marker.Flags, marker.RemoteCode});
        }
    }

    // Time code from the 40 ms frame the position lies in, so that the
    // digits match the show from the first frame on, wherever it starts.
    const int32_t frame = floorDiv(Position, TimeCodeFrameMs);
    // Position 100 gives frame 2, a frame start of 80 and cell 40; position -1 gives a frame start
    // of -40 and cell 78.
    m_ltcFrameStart = frame * TimeCodeFrameMs;
    m_ltcCell = 2 * (Position - m_ltcFrameStart);
    m_ltcInCell = 0;
    setDigitsFromFrame(frame);

    // Truncated to 32 bits; the header packet sends it.
    m_startStamp = uint32_t(platform::currentClock().milliseconds());

    // Time code runs from the start unless some marker starts it; markers up to the position may
    // then switch it.
    m_ltcEnabled = std::none_of(m_markers.begin(), m_markers.end(), [](const TMarker& m) {
        return (m.Flags & MarkerTimeCodeStarts) != 0;
    });

    {
        show::TShowSnapshotReader show(store());
        // The reader lives only inside this block, and m_words.Start runs after it.
        m_words.RefreshStandingState(*show, Position);
    }
    m_words.Start(Position, m_events);

    // Markers up to the position set the time code's state; the first
    // trigger is the first marker at or after the position, so that a CD
    // command placed where playback starts is sent, as the event list
    // sends it.
    const auto firstAfter =
        std::upper_bound(m_markers.begin(), m_markers.end(), Position,
                         [](int32_t t, const TMarker& m) { return t < m.Offset; });
    const auto firstAtOrAfter =
        std::lower_bound(m_markers.begin(), m_markers.end(), Position,
                         [](const TMarker& m, int32_t t) { return m.Offset < t; });
    // upper_bound counts markers at the position as past, so a start or stop placed exactly at the
    // position already applies.
    m_nextTimeCodeMarker = int32_t(firstAfter - m_markers.begin());
    m_nextTriggerMarker = int32_t(firstAtOrAfter - m_markers.begin());
    for (int32_t i = 0; i < m_nextTimeCodeMarker; ++i) {
        if (m_markers[std::size_t(i)].Flags & MarkerTimeCodeStarts)
            m_ltcEnabled = true;
        else if (m_markers[std::size_t(i)].Flags & MarkerTimeCodeStops)
            m_ltcEnabled = false;
    }

    m_packetBase = Position;
    m_packetFrames = 0;
}

bool TCueSignalEncoder::isFullBuffer(std::span<const uint8_t> Buffer) const {
    // slots * 1764 is divisible by 10 only for multiples of 5; 100 slots need 17640 bytes. Any
    // other length leaves the buffer and all state untouched.
    if (m_slotsPerBuffer <= 0 || (int64_t(m_slotsPerBuffer) * 1764) % 10 != 0)
        return false;
    return int64_t(Buffer.size()) == int64_t(m_slotsPerBuffer) * 1764 / 10;
}

int32_t TCueSignalEncoder::PacketTime() const {
    // Integer milliseconds, truncated: base 1000 plus 441 frames at 44100 Hz gives 1010.
    return int32_t(m_packetBase + m_packetFrames * 1000 / m_sampleRate);
}

int32_t TCueSignalEncoder::LtcCounter() const {
    // Two cells per millisecond, so cell 40 of the frame starting at 80 gives 100.
    return m_ltcFrameStart + m_ltcCell / 2;
}

void TCueSignalEncoder::advancePacketTime(int32_t Frames) {
    m_packetFrames += Frames;
}

// --- Time code ----------------------------------------------------------------

void TCueSignalEncoder::setDigitsFromFrame(int64_t Frame) {
    // Frame 1526 gives digits 1, 1, 1, 0: one frame, one second and one minute.
    m_digits[0] = int16_t(Frame % 25);
    m_digits[1] = int16_t((Frame % 1500) / 25);
    m_digits[2] = int16_t((Frame % 90000) / 1500);
    m_digits[3] = int16_t((Frame % 2160000) / 90000);
    rebuildDigitWords();
}

void TCueSignalEncoder::rebuildDigitWords() {
    for (std::size_t i = 0; i < m_digits.size(); ++i)
        m_digitWords[i] = digitWord(m_digits[i]);
}

void TCueSignalEncoder::advanceTimeCode() {
    static constexpr std::array<int16_t, 4> Limits{25, 60, 60, 24};
    for (std::size_t i = 0; i < m_digits.size(); ++i) {
        // Counts with carry, frames first; the loop stops at the first digit that does not wrap,
        // so only changed words are rebuilt.
        m_digits[i] = int16_t(m_digits[i] + 1);
        const bool carries = m_digits[i] >= Limits[i];
        if (carries)
            m_digits[i] = 0;
        // A rebuilt seconds word loses its parity bit (bit 11).
        m_digitWords[i] = digitWord(m_digits[i]);
        if (!carries)
            break;
    }
}

void TCueSignalEncoder::applyTimeCodeMarkers(int32_t TimeMs) {
    while (m_nextTimeCodeMarker < int32_t(m_markers.size()) &&
           m_markers[std::size_t(m_nextTimeCodeMarker)].Offset <= TimeMs) {
        const uint32_t flags = m_markers[std::size_t(m_nextTimeCodeMarker)].Flags;
        if (flags & MarkerTimeCodeStarts)
            m_ltcEnabled = true;
        else if (flags & MarkerTimeCodeStops)
            m_ltcEnabled = false;
        ++m_nextTimeCodeMarker;
    }
}

void TCueSignalEncoder::applyParity() {
    // With the sync word's 13 ones every frame then holds an even number
    // of ones and begins with the same level.
    const uint16_t all =
        uint16_t(m_digitWords[0] ^ m_digitWords[1] ^ m_digitWords[2] ^ m_digitWords[3]);
    // The parity of the exclusive or's ones equals that of all four words' ones together, so an
    // even count gets bit 11 of the seconds word flipped.
    if (__builtin_popcount(all) % 2 == 0)
        m_digitWords[1] = uint16_t(m_digitWords[1] ^ 0x0800u);
}

int32_t TCueSignalEncoder::ltcCellValue(int32_t Cell) const {
    // Cell / 2 picks the two-bit slot, and the cell's low bit picks which of the pair.
    const TLtcSlot& slot = LtcSlots[std::size_t(Cell / 2)];
    const int32_t pair = slot.Word < 0
                             ? slot.Constant
                             : int32_t((m_digitWords[std::size_t(slot.Word)] >> slot.Shift) & 3u);
    return (pair >> (Cell & 1)) & 1; // lower bit first
}

int32_t TCueSignalEncoder::ltcCellExtraFrames(int32_t Cell) const {
    // At 44100 Hz slots 0, 9, 20 and 28 take one frame more: 1764 frames
    // a frame. At 48000 Hz 80 cells of 24 frames make 1920 exactly.
    if (m_sampleRate != 44100)
        return 0;
    // Cells 0, 18, 40 and 56 are slots 0, 9, 20 and 28: 80 cells of 22 frames plus 4 make 1764.
    return Cell == 0 || Cell == 18 || Cell == 40 || Cell == 56 ? 1 : 0;
}

int32_t TCueSignalEncoder::ltcHalfCellFrames() const {
    return m_sampleRate == 44100 ? 11 : 12;
}

void TCueSignalEncoder::EncodeLtcFrames(std::span<uint8_t> Buffer) {
    if (!isFullBuffer(Buffer))
        return;
    TLsbCursor cursor(Buffer, 1);
    const int32_t half = ltcHalfCellFrames();
    while (cursor.Position() < cursor.Frames()) {
        const int32_t extra = ltcCellExtraFrames(m_ltcCell);
        const int32_t bit = ltcCellValue(m_ltcCell);
        const int32_t left = cursor.Frames() - cursor.Position();
        int32_t run = 0;
        // A cell's extra frame comes before its two halves. It is skipped while time code runs and
        // written high while time code is off.
        if (m_ltcInCell < extra) {
            run = std::min(extra - m_ltcInCell, left);
            if (m_ltcEnabled)
                cursor.Skip(run);
            else
                cursor.Write(run, true);
        } else {
            const int32_t inHalf = (m_ltcInCell - extra) % half;
            const bool secondHalf = (m_ltcInCell - extra) >= half;
            run = std::min(half - inHalf, left);
            // Biphase mark: every cell begins with a change of level, a 1
            // changes once more in its middle.
            const bool level = secondHalf && bit ? !m_ltcLevel : m_ltcLevel;
            cursor.Write(run, m_ltcEnabled ? level : true);
        }
        m_ltcInCell += run;
        // A cell may end in the next buffer; m_ltcInCell carries the frames already written.
        if (m_ltcInCell < extra + 2 * half)
            continue;
        // The cell is complete.
        m_ltcInCell = 0;
        // After a 1 the level is back at the inverse, so keeping m_ltcLevel makes the next cell
        // begin with a change; after a 0 it must flip.
        if (m_ltcEnabled && !bit)
            m_ltcLevel = !m_ltcLevel;
        // Parity is set once cell 11 ends, after the frame digits are sent and before the seconds
        // tens and parity cells 26 and 27.
        if (m_ltcEnabled && m_ltcCell == 11)
            applyParity();
        if (++m_ltcCell == TimeCodeCells) {
            m_ltcCell = 0;
            advanceTimeCode();
            // Markers up to the last millisecond of the finished frame apply from the next frame
            // on.
            applyTimeCodeMarkers(m_ltcFrameStart + TimeCodeFrameMs - 1);
            m_ltcFrameStart += TimeCodeFrameMs;
        }
    }
}

// --- State packets ---------------------------------------------------------------

void TCueSignalEncoder::BuildProjectorPacket(const show::TShowSnapshot& Show, int32_t TimeMs,
                                             TStatePacket& P) const {
    // The layout holds at most 16 projectors: 16 snap bits in P[3..4], brightness in P[5..20],
    // slide slot in P[21..36].
    beginPacket(P, ptProjectors, 36);
    uint16_t snaps = 0;
    for (int32_t i = 0; i < show::ProjectorCount; ++i) {
        const show::TProjectorState state = Show.ProjectorStateAt(i, TimeMs);
        if (state.Snap)
            snaps = uint16_t(snaps | (1u << i));
        P[std::size_t(5 + i)] = BrightnessByte(state.Brightness);
        P[std::size_t(21 + i)] = uint8_t(state.Slot);
    }
    P[3] = uint8_t(snaps);
    P[4] = uint8_t(snaps >> 8);
}

void TCueSignalEncoder::BuildAuxPacket(const show::TShowSnapshot& Show, int32_t TimeMs,
                                       TStatePacket& P) const {
    beginPacket(P, ptAux, 20);
    // The relay mask is sent low byte first; dimmer levels 0..1000 become 0..250, so 999 gives
    // 249.
    const uint32_t relays = uint32_t(Show.Aux.RelayMaskAt(TimeMs));
    P[3] = uint8_t(relays);
    P[4] = uint8_t(relays >> 8);
    for (int32_t i = 0; i < show::AuxChannelCount; ++i)
        P[std::size_t(5 + i)] = uint8_t(std::clamp(Show.Aux.DimmerLevelAt(TimeMs, i), 0, 1000) / 4);
}

void TCueSignalEncoder::BuildHeaderPacket(const show::TShowSnapshot& Show, TStatePacket& P) const {
    beginPacket(P, ptHeader, 36);
    P[3] = uint8_t(m_cueHeaderWord >> 24);
    P[4] = uint8_t(m_cueHeaderWord >> 16);
    P[5] = 5;
    P[6] = 16;
    P[7] = uint8_t(m_cueHeaderWord >> 8);
    P[8] = uint8_t(m_cueHeaderWord);
    for (int32_t i = 0; i < show::ProjectorCount; ++i)
        P[std::size_t(9 + i)] = uint8_t(Show.Projectors[std::size_t(i)].ProjSettings.DiaMax);
    const int64_t local =
        m_localClock ? m_localClock->LocalMilliseconds() : m_systemClock.LocalMilliseconds();
    // Floor division, so a negative local time still gets a non-negative time of day.
    const int64_t day = local >= 0 ? local / MsPerDay : (local - MsPerDay + 1) / MsPerDay;
    putBig32(&P[25], uint32_t(day));
    putBig32(&P[29], uint32_t(local - day * MsPerDay));
    putBig32(&P[33], m_startStamp);
}

void TCueSignalEncoder::BuildPositionPacket(TStatePacket& P) const {
    beginPacket(P, ptPosition, 36);
    const uint32_t time = uint32_t(PacketTime());
    putBig32(&P[3], time);
    // P[7..10] is the bitwise complement of P[3..6].
    putBig32(&P[7], ~time);
}

void TCueSignalEncoder::BuildTriggerPacket(uint32_t Flags, uint32_t RemoteCode, TStatePacket& P) {
    // Length 0 means an empty packet, and writePacket then sends an idle slot.
    P[0] = 0;
    if (!(Flags & MarkerTriggers))
        return;
    const uint32_t mode = RemoteCode >> 24;
    const uint32_t type = (RemoteCode >> 16) & 0xFFu;
    const uint32_t track = RemoteCode & 0xFFu;
    // Mode 2 uses codes from 0, every other mode from 128. RemoteCode 0x02000005 is mode 2, type 0
    // and track 5, giving code 5. Unknown types send the base alone.
    uint32_t code = mode == 2 ? 0 : 128;
    uint8_t length = 3;
    switch (type) {
    case 0:
        code += track;
        break;
    case 1:
        code += 101;
        break;
    case 2:
        code += 102;
        break;
    case 3:
        code += 100;
        break;
    case 4:
        code += track;
        length = 4;
        break;
    default:
        break;
    }
    beginPacket(P, ptTrigger, length);
    P[3] = uint8_t(code);
    if (length == 4)
        P[4] = 20;
}

void TCueSignalEncoder::writePacket(TLsbCursor& Cursor, const TStatePacket& P) const {
    const int32_t length = P[0];
    // An empty or too-long packet leaves the whole slot high.
    if (length == 0 || length > MaxPacketLength) {
        Cursor.Write(PacketSlotFrames, true);
        return;
    }
    for (int32_t i = 0; i < 4; ++i)
        writeCharacter(Cursor, 0xFF);
    // Frames add up to the slot: 40 for the four 0xFF characters, the gap, 10 * length for the
    // bytes and 20 for the CRC, so the packet ends at the slot's end.
    Cursor.Write(PacketSlotFrames - 10 * length - 60, true);
    for (int32_t i = 1; i <= length; ++i)
        writeCharacter(Cursor, P[std::size_t(i)]);
    // The CRC covers the body P[3..length], not the length, type or P[2].
    const uint16_t crc = PacketCrc(std::span<const uint8_t>(&P[3], std::size_t(length - 2)));
    writeCharacter(Cursor, uint8_t(crc));
    writeCharacter(Cursor, uint8_t(crc >> 8));
}

void TCueSignalEncoder::EncodeStatePackets(std::span<uint8_t> Buffer) {
    if (!isFullBuffer(Buffer))
        return;
    const show::TShowSnapshotReader show(store());
    TLsbCursor cursor(Buffer, 0);
    TStatePacket packet;
    // Packet slots count from 0 in each buffer. Even slots carry projectors, slot 1 the header and
    // slot 5 the position. Other odd slots carry the next due trigger, one per slot, and otherwise
    // aux on slots 3, 7, 11 and so on. Anything left stays idle.
    for (int32_t i = 0; i < m_slotsPerBuffer / 10; ++i) {
        const int32_t t = PacketTime();
        // Clears the previous packet so an unfilled slot goes out idle.
        packet[0] = 0;
        if (i % 2 == 0) {
            BuildProjectorPacket(*show, t, packet);
        } else if (i == 1) {
            BuildHeaderPacket(*show, packet);
        } else if (i == 5) {
            BuildPositionPacket(packet);
        } else if (m_nextTriggerMarker < int32_t(m_markers.size()) &&
                   m_markers[std::size_t(m_nextTriggerMarker)].Offset <= t) {
            const TMarker& marker = m_markers[std::size_t(m_nextTriggerMarker)];
            BuildTriggerPacket(marker.Flags, marker.RemoteCode, packet);
            ++m_nextTriggerMarker;
        } else if (i % 4 == 3) {
            BuildAuxPacket(*show, t, packet);
        }
        writePacket(cursor, packet);
        advancePacketTime(PacketSlotFrames);
    }
}

void TCueSignalEncoder::EncodeStatePacketsAt(std::span<uint8_t> Buffer, int32_t Position) {
    if (!isFullBuffer(Buffer))
        return;
    const show::TShowSnapshotReader show(store());
    TStatePacket projectors;
    TStatePacket aux;
    TStatePacket position;
    BuildProjectorPacket(*show, Position, projectors);
    BuildAuxPacket(*show, Position, aux);
    // Resets the packet clock to the position, which later EncodeStatePackets calls continue from.
    m_packetBase = Position;
    m_packetFrames = 0;
    BuildPositionPacket(position);
    TLsbCursor cursor(Buffer, 0);
    const int32_t slots = int32_t(Buffer.size()) / PacketSlotFrames / 4;
    for (int32_t i = 0; i < slots; ++i) {
        // The same slot pattern as EncodeStatePackets, but without header or trigger packets.
        if (i % 2 == 0)
            writePacket(cursor, projectors);
        else if (i == 5)
            writePacket(cursor, position);
        else if (i % 4 == 3)
            writePacket(cursor, aux);
        else
            cursor.Write(PacketSlotFrames, true);
    }
}

// --- Track frames -----------------------------------------------------------------

void TCueSignalEncoder::writeTrackFrame(std::span<uint8_t> Buffer, int32_t FirstFrame,
                                        const show::TShowSnapshot& Show, int32_t TimeMs,
                                        bool Swap) {
    uint16_t snaps = 0;
    for (int32_t i = 0; i < show::ProjectorCount; ++i) {
        const show::TProjectorState state = Show.ProjectorStateAt(i, TimeMs);
        // The composer is loaded with the state at TimeMs before one frame of cells is composed.
        m_quinta.SetBrightness(i, BrightnessByte(state.Brightness));
        m_quinta.SetPosition(i, uint8_t(state.Slot));
        if (state.Snap)
            snaps = uint16_t(snaps | (1u << i));
    }
    m_quinta.SnapMask = snaps;
    m_quinta.RelMask = uint16_t(Show.Aux.RelayMaskAt(TimeMs));
    for (int32_t i = 0; i < show::AuxChannelCount; ++i)
        m_quinta.SetAuxLevel(i,
                             uint8_t(std::clamp(Show.Aux.DimmerLevelAt(TimeMs, i), 0, 1000) / 4));
    bool news = false;
    const TAVQuintA::TCells& cells = m_quinta.ComposeFrame(news);

    // The last track frame is cut off where the buffer ends.
    const int32_t frames =
        std::min(TrackFrameFrames, int32_t(Buffer.size()) / CueSignalFrameBytes - FirstFrame);
    // The track goes to bytes 0..1 and the mix to bytes 2..3, or the other way round with Swap.
    const std::size_t trackSample = Swap ? 2 : 0;
    const std::size_t mixSample = Swap ? 0 : 2;
    for (int32_t f = 0; f < frames; ++f) {
        // c is frame f's cell and r its remainder within that cell. The value moves from the
        // previous cell's level toward this cell's.
        const int32_t c = f * QuintaFrameCells / TrackFrameFrames;
        const int32_t r = f * QuintaFrameCells % TrackFrameFrames;
        const int32_t target = cells[std::size_t(c)] ? TrackLevel : -TrackLevel;
        const bool beforeHigh = c == 0 ? m_lastTrackCell : cells[std::size_t(c - 1)] != 0;
        const int32_t before = beforeHigh ? TrackLevel : -TrackLevel;
        const int32_t value = engine::LinearInterpolate(r, 0, TrackFrameFrames, before, target);
        uint8_t* frame = Buffer.data() + std::size_t(FirstFrame + f) * CueSignalFrameBytes;
        // Samples are 16-bit little-endian and signed.
        const int32_t left = int16_t(uint16_t(frame[0] | (frame[1] << 8)));
        const int32_t right = int16_t(uint16_t(frame[2] | (frame[3] << 8)));
        // The sample that keeps audio gets the average of the original left and right.
        const uint16_t mono = uint16_t(int16_t((left + right) / 2));
        const uint16_t track = uint16_t(int16_t(value));
        frame[trackSample] = uint8_t(track);
        frame[trackSample + 1] = uint8_t(track >> 8);
        frame[mixSample] = uint8_t(mono);
        frame[mixSample + 1] = uint8_t(mono >> 8);
    }
    // Kept so the first cell of the next frame ramps from the right level.
    m_lastTrackCell = cells[QuintaFrameCells - 1] != 0;
}

void TCueSignalEncoder::EncodeQuintaloFrames(std::span<uint8_t> Buffer, bool Swap) {
    if (!isFullBuffer(Buffer))
        return;
    const show::TShowSnapshotReader show(store());
    // One track frame per 40 slots, a 40 ms frame; the packet clock advances by each frame's
    // length.
    for (int32_t k = 0; k < m_slotsPerBuffer / TimeCodeFrameMs; ++k) {
        writeTrackFrame(Buffer, k * TrackFrameFrames, *show, PacketTime(), Swap);
        advancePacketTime(TrackFrameFrames);
    }
}

void TCueSignalEncoder::EncodeQuintaloFramesAt(std::span<uint8_t> Buffer, bool Swap,
                                               int32_t Position) {
    if (!isFullBuffer(Buffer))
        return;
    const show::TShowSnapshotReader show(store());
    // Every frame uses the state at Position, and the packet clock does not advance.
    for (int32_t k = 0; k < m_slotsPerBuffer / TimeCodeFrameMs; ++k)
        writeTrackFrame(Buffer, k * TrackFrameFrames, *show, Position, Swap);
}

// --- Cue words --------------------------------------------------------------------

void TCueSignalEncoder::EncodeCueWords(std::span<uint8_t> Buffer) {
    if (!isFullBuffer(Buffer))
        return;
    // m_words gets the slot count and rate and keeps its own position.
    m_words.EncodeCueWords(Buffer, m_slotsPerBuffer, m_sampleRate);
}

void TCueSignalEncoder::EncodeCueWordsAt(std::span<uint8_t> Buffer, int32_t Position) {
    if (!isFullBuffer(Buffer))
        return;
    const show::TShowSnapshotReader show(store());
    m_words.EncodeCueWordsAt(Buffer, *show, Position);
}

} // namespace control
