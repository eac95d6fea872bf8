#pragma once
// TKlx3List: the show compiled into the dissolve controller's timed events.
// The controllers know no cues; they execute events (move a tray, fade or
// switch lamps, snap shutters, relays, pulses, a CD trigger) at 50 ms ticks.
// The list is compiled once from the 16 projector cue lists, the aux list
// and the trigger markers, and simplified so that only real state changes
// remain. The same list feeds the controller live (controller_feed.cpp), is
// written as the old show and exchange file, is loaded into the controller's
// memory, and is read by the cue-word writer (cue_words.cpp).
//
// Besides the events the list keeps the state of whichever reader advances
// it: the live feed on the main thread, or the cue-word writer on the audio
// thread (never both: the serial feed runs only when no cue words are
// written). A show change needs a new list.

#include "control/controller_port.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace engine {
class TMMMarkerList;
}
namespace show {
class TAuxList;
class TCueList;
} // namespace show

namespace control {

/// Event kinds. Compile kinds exist only while compiling; the final kinds
/// are the controller's codes.
enum TControllerEventKind : uint8_t {
    ekNone = 0,
    ekLamp = 1,      // final: toggle the lamps of Mask at speed Param
    ekLevel = 3,     // final: fade the lamps of Mask to level Value at speed Param
    ekPulseOn = 4,   // pulse Mask with codes Param (off) and Value (on)
    ekPulseOff = 5,  // stop pulsing Mask
    ekSnap = 6,      // final: toggle the snap shutters of Mask
    ekPosition = 7,  // move the projector of Mask to slot Param
    ekRelays = 8,    // final: toggle the relays of Mask
    ekCdTrigger = 10, // CD player: mode Mask, command Param, code Value
    ekDimmerLevel = 13, // dimmer channels of Mask to level Param (0..100)
    ekCompileSnap = 16,
    ekCompileBrightness = 17,
    ekCompileRelays = 18,
    /// Dimmer channels of Mask fade at rate Param. Compiled as the lamp
    /// toggle's code, a dimmer rate would switch projector lamps wherever
    /// the list is replayed; this kind of its own is read by no lamp logic
    /// and sent by no writer.
    ekDimmerRate = 31,
};

/// One timed event, 20 bytes as kept in memory and written to files.
struct TControllerEvent {
    int32_t Time = 0;    // ticks of 50 ms (show time in ms div 50)
    uint8_t Kind = 0;    // TControllerEventKind
    uint8_t Spare1 = 0;
    uint16_t Mask = 0;   // projector, relay or dimmer channel bits, or CD mode
    uint16_t Param = 0;  // slot, speed code, pulse code, dimmer value or CD command
    uint8_t Value = 0;   // level, switch value or CD code
    uint8_t Spare2 = 0;
    int32_t Order = 0;   // compile order: the sort's tie-break
    uint8_t Flag = 0;    // automatic stop at this event (WaitUp / WaitDown)
    uint8_t Spare3[3] = {0, 0, 0};

    bool operator==(const TControllerEvent&) const = default;
};
static_assert(sizeof(TControllerEvent) == 20, "stored records are 20 bytes");

/// True for the final kinds the controller acts on (lamps, levels, pulses,
/// snap, position, relays, CD trigger): the kinds that have a command and a
/// cue word. Dimmer events and anything else are carried but not sent.
bool IsControllerAction(uint8_t Kind);

/// The speed code of a fade time in 500 ms units: below 9 as it is, else
/// with its lowest bit cleared (16 bits).
uint16_t SpeedCode(int32_t q);
/// The controller's code of a cue pulse index 0..9 (50..900 ms); indexes
/// outside are held to the table.
uint8_t PulseCode(int32_t Index);
/// The bit number of a single-bit mask; 0 for a mask with more or fewer bits.
int32_t BitIndex(uint16_t Mask);
/// The one-letter form of a speed code in the controller's commands, '0'
/// when it has none (the speed is then set before with an "N" command).
char SpeedLetter(uint16_t Speed);

/// How the live feed stands, for the main window to show. Only Following
/// and Finished say that the controllers follow the show.
enum class TFeedState : uint8_t {
    Idle,       // nothing sent yet
    Following,  // commands go out ahead of their time
    Finished,   // every event has been sent
    PortClosed, // the port is closed or its line failed: nothing reaches the controller
    Stalled,    // the line has taken nothing for longer than the look-ahead
};

class TKlx3List {
public:
    /// An empty list.
    TKlx3List();
    /// Compiles the show: cue list p (0..15) is projector p's; Markers may
    /// be null (no trigger markers). Main thread.
    TKlx3List(const std::array<const show::TCueList*, 16>& ProjectorCueLists,
              const show::TAuxList& AuxList, const engine::TMMMarkerList* Markers);
    /// A list of already compiled events (read from a file, or a test's),
    /// in the order given; SectionSizes are DiaMax + 1 of each projector.
    static TKlx3List FromEvents(std::vector<TControllerEvent> Events,
                                const std::array<int32_t, 16>& SectionSizes = DefaultSectionSizes());
    static std::array<int32_t, 16> DefaultSectionSizes();

    int32_t Count() const { return int32_t(m_events.size()); }
    const std::vector<TControllerEvent>& Events() const { return m_events; }
    /// A copy of the event; an all-zero event for an index out of range.
    TControllerEvent GetEvent(int32_t Index) const;
    /// DiaMax + 1 of projector p as the list was compiled with.
    int32_t SectionSize(int32_t Projector) const;

    /// Writes the list as an old show (exchange) file (control/old_show_file.h):
    /// the whole new file replaces an existing one, or the old one stays.
    /// Raises EOldShowFileError with the reason when it cannot be written
    /// (a full card, a folder that is not writable).
    void WriteOldShowFile(const std::filesystem::path& FileName) const;

    // --- Live feed (controller_feed.cpp) -----------------------------------

    /// Sets NextIndex to the first event whose Time is not below t div 50
    /// (Count when all are earlier, -1 for an empty list) and rebuilds
    /// positions, lamp, snap and relay state from the events before it.
    /// PulseMask, LastSpeed and the cue-word state stay as they were.
    void Locate(int32_t TimeMs);
    /// Sends the located state whole, and forgets the speed of the last "N"
    /// so that the next fade without a speed letter sets it again. Main thread.
    void SendInitialState(TControllerPort& Port);
    /// Sends the events due within the next 3000 ms, each after a pause
    /// that makes it arrive when due. Main thread.
    void SendAhead(TControllerPort& Port, int32_t TimeMs);
    /// The command of the event at Index (updating the feed state); empty
    /// when the event sends nothing.
    std::string BuildCommand(int32_t Index);
    /// The "N" speed command the event at Index needs first; empty when none.
    std::string BuildSpeedCommand(int32_t Index);
    /// A failed feed (PortClosed, Stalled) sends nothing until
    /// SendInitialState starts it again.
    TFeedState FeedState = TFeedState::Idle;

    // --- Cue words (cue_words.cpp) ------------------------------------------

    /// The word due at t (ms), without check nibble; advances the list.
    /// Audio thread while cue words are written; allocates nothing.
    uint32_t CueWordAt(int32_t TimeMs);
    /// The next word of the 12-word idle cycle.
    uint32_t IdleWord();
    /// The word of the event at NextIndex, which has been applied.
    uint32_t EventWord() const;
    static uint32_t MaskWord(uint16_t Mask);
    static uint32_t RelayWord(uint16_t Mask);

    // Feed state (controller_feed.cpp, Locate).
    int32_t NextIndex = -1;
    uint16_t LastSpeed = 0;
    uint16_t PulseMask = 0;
    uint16_t LampMask = 0;
    uint16_t SnapState = 0;
    uint16_t RelayState = 0;
    std::array<int32_t, 16> LivePositions{};

    // Cue-word state (cue_words.cpp): the feed state above is shared.
    int32_t LastWordTime = 0;
    int32_t IdleIndex = 0;
    uint16_t CurrentSpeed = 0;

private:
    std::vector<TControllerEvent> m_events;
    std::array<int32_t, 16> m_sectionSizes = DefaultSectionSizes();
    // The live feed's watch on the line (controller_feed.cpp): when the
    // queue last went down, and its length after the last sending.
    int64_t m_feedProgressUs = 0;
    int32_t m_feedQueueAfterSend = 0;
};

} // namespace control
