#pragma once
// TCueSignalEncoder: writes the control data a show can later run from
// into the audio it plays or renders, buffer by buffer, in bit 0 of the
// 16-bit stereo samples:
//   - linear time code, 25 frames a second, in the right channel;
//   - the cue signal of the chosen mode in the left channel: cue words
//     (mode 1, control/cue_word_writer.h), state packets with CRC-16
//     (mode 2), or the time-code track frames as a full-level two-level
//     signal that replaces the left samples, the audio mixed to mono on
//     the right (mode 3).
// Each writer has a running form (times advance with the audio) and a
// standing form for SYNC output (the state at one position, repeated).
//
// Time base. A slot is 1 ms of signal written as 44 frames; the writers add
// one frame in every tenth slot on average (skipped, so the audio keeps its
// own bit there) to stay on 44100 frames a second. At 48000 Hz the time
// code keeps real time (1920 frames a time-code frame, 24 a bit); packets,
// cue words and track frames keep their frames, and the show times they
// carry follow the real time of the samples.
//
// Threads: StartCueSignal on the main thread while no buffer is written;
// the writers on whichever thread fills the buffers (the wave output's
// during playback and SYNC, the trigger's during a mixdown), one at a time.
// The writers read the show through the published snapshot (one hold per
// buffer), the marker copy made at start and the event list; they allocate
// nothing, take no lock and log nothing.

#include "control/av_quinta.h"
#include "control/controller_events.h"
#include "control/cue_word_writer.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <span>
#include <vector>

namespace engine {
class TMMMarkerList;
}
namespace show {
class TShowSnapshotStore;
struct TShowSnapshot;
} // namespace show

namespace control {

/// Bytes of the live chain's and the mixdown's buffers (8820 frames).
inline constexpr int32_t CueSignalBufferBytes = 35280;
/// Slots of such a buffer: (bytes x 10 div 441) div 4.
inline constexpr int32_t CueSignalBufferSlots = 200;
/// Frames of one packet slot (10 ms at 44100 Hz) and of one track frame.
inline constexpr int32_t PacketSlotFrames = 441;
inline constexpr int32_t TrackFrameFrames = 1764;

/// Marker flags the encoder reads.
inline constexpr uint32_t MarkerTimeCodeStarts = 4;
inline constexpr uint32_t MarkerTimeCodeStops = 8;
inline constexpr uint32_t MarkerTriggers = 16;

/// Slots per buffer of a buffer size: (bytes x 10 div 441) div 4.
int32_t CueSignalSlots(int32_t BufferBytes);

/// The brightness bytes 0..250 of brightness 0..1000: a quadratic through
/// (0, 0), (500, 570) and (1000, 1000), plus 0.5, times 0.25, rounded half
/// to even.
using TBrightnessByteTable = std::array<uint8_t, 1001>;
TBrightnessByteTable BuildBrightnessByteTable();
/// The table, built once on first use.
const TBrightnessByteTable& BrightnessBytes();
/// The table entry of a brightness, held to 0..1000.
uint8_t BrightnessByte(int32_t Brightness);

/// The packet CRC's table: the CRC-16 table of polynomial 0x1021 (most
/// significant bit first) with its entries 24-63 moved behind 64-191.
using TPacketCrcTable = std::array<uint16_t, 256>;
const TPacketCrcTable& PacketCrcTable();
/// The CRC of a packet body: crc := T[(crc shr 8) xor b] xor (crc shl 8).
uint16_t PacketCrc(std::span<const uint8_t> Body);

/// Local date and time for the header packets.
class TLocalClock {
public:
    virtual ~TLocalClock() = default;
    /// Local time in ms since 30 December 1899, 00:00 (day numbers count
    /// from there). Any thread; must not block.
    virtual int64_t LocalMilliseconds() const = 0;
};

/// The system's wall clock with the local time zone's offset as it was at
/// the last Refresh (reading the zone may take a lock, so the audio thread
/// never does).
class TSystemLocalClock : public TLocalClock {
public:
    TSystemLocalClock() { Refresh(); }
    /// Reads the zone's current offset. Main thread.
    void Refresh();
    int64_t LocalMilliseconds() const override;

private:
    std::atomic<int64_t> m_offsetMs{0};
};

/// What the encoder reads besides the audio.
struct TCueSignalSources {
    /// The published show (players hold it one buffer at a time); null reads
    /// the program's ShowSnapshots.
    const show::TShowSnapshotStore* Show = nullptr;
    /// The arranger's markers, copied at start; null for none.
    const engine::TMMMarkerList* Markers = nullptr;
    /// The compiled event list for cue words; may be null.
    TKlx3List* Events = nullptr;
    /// The show's identification word, carried in header packets.
    uint32_t CueHeaderWord = 0;
    /// Local date and time for header packets; null for the system's.
    const TLocalClock* LocalClock = nullptr;
    /// 44100 or 48000 (any other rate is taken as 44100).
    int32_t SampleRate = 44100;
};

/// A packet: P[0] = L, the bytes sent from P[1]; P[1] type; P[2] wire
/// length L + 6; P[3 .. L] body.
using TStatePacket = std::array<uint8_t, 256>;

enum TStatePacketType : uint8_t {
    ptProjectors = 0,
    ptAux = 4,
    ptTrigger = 5,
    ptHeader = 7,
    ptPosition = 8,
};

class TCueSignalEncoder {
public:
    /// Starts at position 0 with the program's show and no markers, so the
    /// standing writers can run before the first playback. Main thread.
    TCueSignalEncoder();
    TCueSignalEncoder(const TCueSignalEncoder&) = delete;
    TCueSignalEncoder& operator=(const TCueSignalEncoder&) = delete;

    /// Resets every running writer to the show position (ms) with Slots 1 ms
    /// slots per full buffer (a full buffer is CueSignalBufferBytes for the
    /// usual 200 slots). The marker list is copied here. Main thread, while
    /// no buffer is written.
    void StartCueSignal(int32_t Position, int32_t Slots, const TCueSignalSources& Sources);

    // Writers. Each writes only into a full buffer (the bytes of
    // SlotsPerBuffer slots); a buffer of any other length is left alone.
    // Audio or trigger thread.

    /// Time code into bit 0 of the right channel (ones while switched off).
    void EncodeLtcFrames(std::span<uint8_t> Buffer);
    /// Mode 2, running: 441-frame packet slots into the left channel.
    void EncodeStatePackets(std::span<uint8_t> Buffer);
    /// Mode 2, standing at Position.
    void EncodeStatePacketsAt(std::span<uint8_t> Buffer, int32_t Position);
    /// Mode 3, running: track frames of 1764 frames on the left channel
    /// (Swap false) or the right (Swap true), the mono mix on the other.
    void EncodeQuintaloFrames(std::span<uint8_t> Buffer, bool Swap);
    /// Mode 3, standing at Position.
    void EncodeQuintaloFramesAt(std::span<uint8_t> Buffer, bool Swap, int32_t Position);
    /// Mode 1, running: cue words from the event list.
    void EncodeCueWords(std::span<uint8_t> Buffer);
    /// Mode 1, standing at Position: the standing cycle.
    void EncodeCueWordsAt(std::span<uint8_t> Buffer, int32_t Position);

    /// The SYNC position (ms): written by the main thread, read by the
    /// writer thread.
    std::atomic<int32_t> StandPosition{0};

    // --- Packet builders (also what a receiver is checked against) -------

    /// Type 0 at t: snap mask, brightness bytes, slot positions.
    void BuildProjectorPacket(const show::TShowSnapshot& Show, int32_t TimeMs,
                              TStatePacket& P) const;
    /// Type 4 at t: relay mask, dimmer levels div 4.
    void BuildAuxPacket(const show::TShowSnapshot& Show, int32_t TimeMs, TStatePacket& P) const;
    /// Type 7: header word, tray sizes, local date and time, StartStamp.
    void BuildHeaderPacket(const show::TShowSnapshot& Show, TStatePacket& P) const;
    /// Type 8: PacketTime and its complement.
    void BuildPositionPacket(TStatePacket& P) const;
    /// Type 5 for a marker; P[0] = 0 (nothing to send) unless it carries a
    /// CD-player command.
    static void BuildTriggerPacket(uint32_t Flags, uint32_t RemoteCode, TStatePacket& P);

    // --- State, for the owner and for tests ------------------------------

    int32_t SlotsPerBuffer() const { return m_slotsPerBuffer; }
    int32_t SampleRate() const { return m_sampleRate; }
    /// Show time (ms) of the next state packet or track frame.
    int32_t PacketTime() const;
    /// Show time (ms) at the next time-code slot.
    int32_t LtcCounter() const;
    bool LtcEnabled() const { return m_ltcEnabled; }
    /// Frames, seconds, minutes, hours of the time-code frame being sent.
    std::array<int16_t, 4> TimeCodeDigits() const { return m_digits; }
    uint32_t StartStamp() const { return m_startStamp; }
    const TCueWordWriter& CueWords() const { return m_words; }

private:
    struct TMarker {
        int32_t Offset = 0;
        uint32_t Flags = 0;
        uint32_t RemoteCode = 0;
    };

    const show::TShowSnapshotStore& store() const;
    bool isFullBuffer(std::span<const uint8_t> Buffer) const;

    // Time code.
    void setDigitsFromFrame(int64_t Frame);
    void rebuildDigitWords();
    void advanceTimeCode();
    void applyTimeCodeMarkers(int32_t TimeMs);
    void applyParity();
    int32_t ltcCellValue(int32_t Cell) const;
    int32_t ltcCellExtraFrames(int32_t Cell) const;
    int32_t ltcHalfCellFrames() const;

    // Packets and track frames.
    void advancePacketTime(int32_t Frames);
    void writePacket(TLsbCursor& Cursor, const TStatePacket& P) const;
    void writeTrackFrame(std::span<uint8_t> Buffer, int32_t FirstFrame,
                         const show::TShowSnapshot& Show, int32_t TimeMs, bool Swap);

    int32_t m_slotsPerBuffer = CueSignalBufferSlots;
    int32_t m_sampleRate = 44100;
    const show::TShowSnapshotStore* m_show = nullptr;
    std::vector<TMarker> m_markers;
    TKlx3List* m_events = nullptr;
    uint32_t m_cueHeaderWord = 0;
    const TLocalClock* m_localClock = nullptr;
    TSystemLocalClock m_systemClock;
    uint32_t m_startStamp = 0;

    // Time code: the frame being sent starts at m_ltcFrameStart (ms); the
    // write position is frame m_ltcInCell of cell m_ltcCell (0..79), the
    // cell's extra frame counted first.
    int32_t m_ltcFrameStart = 0;
    int32_t m_ltcCell = 0;
    int32_t m_ltcInCell = 0;
    bool m_ltcEnabled = true;
    bool m_ltcLevel = false; // level the next cell begins with; never reset
    std::array<int16_t, 4> m_digits{};
    std::array<uint16_t, 4> m_digitWords{};
    int32_t m_nextTimeCodeMarker = 0;

    // Packets and track frames: PacketTime is m_packetBase plus the real
    // time of m_packetFrames frames.
    int32_t m_packetBase = 0;
    int64_t m_packetFrames = 0;
    int32_t m_nextTriggerMarker = 0;
    TAVQuintA m_quinta;
    bool m_lastTrackCell = false; // never reset

    TCueWordWriter m_words;
};

} // namespace control
