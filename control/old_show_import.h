#pragma once
// Importing an old show file: the events become slide cues on the 16 slide
// lanes, relay cues on the first two aux lanes and CD-trigger markers, added
// to the show that is open.
//
// Each projector's lamp, fade, snap and position events are replayed into a
// list of level points; each pair of neighbouring points that is not dark
// and not behind a closed snap shutter becomes a cue in one of four forms
// (rising, falling, flat, or snapping), and a cue that continues the lane's
// last cue is joined to it (TCue::TryJoin). Relay toggles become one cue
// switching on and one switching off; CD-trigger events become markers with
// their remote-control code. Pulse and dimmer events have no form here: the
// import drops them and says how many.
//
// The import hands what it makes to a TOldShowSink, which the arranger's
// lanes and marker list implement; slides come from the slide store. The
// records are outside input: times are checked, positions kept inside a
// tray and levels inside 0..1000. Main thread.

#include "control/old_show_file.h"
#include "show/aux_cue.h"
#include "show/cue.h"
#include "show/dias.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
struct TMMMarker;
}

namespace control {

/// Where the import puts what it makes. The arranger implements it over its
/// lanes and marker list.
class TOldShowSink {
public:
    virtual ~TOldShowSink() = default;
    /// The last cue of slide lane Projector (0..15), nullptr when the lane
    /// is empty or its last cue must not grow. When it ends where the next
    /// imported cue starts, the import may extend it (TCue::TryJoin) and
    /// then calls SlideCueJoined.
    virtual show::TCue* LastSlideCue(int32_t Projector) = 0;
    /// The last cue of the lane was extended over From..To (ms): redraw it.
    virtual void SlideCueJoined(int32_t Projector, int32_t From, int32_t To) = 0;
    /// Adds a copy of the cue at the end of slide lane Projector.
    virtual void AddSlideCue(int32_t Projector, const show::TCue& Cue) = 0;
    /// Adds a copy of the aux cue to aux lane Lane (0: relays switched on,
    /// 1: relays switched off).
    virtual void AddAuxCue(int32_t Lane, const show::TAuxCue& Cue) = 0;
    /// Adds the marker to the arranger's marker list; its ID is 0 and the
    /// list gives it a new one.
    virtual void AddMarker(const engine::TMMMarker& Marker) = 0;
    /// Tells the user (the file is no show file; events were dropped).
    virtual void ShowMessage(std::string_view Text) = 0;
};

/// "No KALEON file."
inline constexpr std::string_view NoOldShowFileText = "No KALEON file.";

/// The show runs this long after the last event (ms), and no longer than
/// three hours; events after three hours are ignored.
inline constexpr int64_t OldShowEndMargin = 100000;
inline constexpr int32_t OldShowMaxTicks = 216000;
inline constexpr int64_t OldShowMaxEnd = 10800000;

/// One moment of a projector's replay: level, snap shutter and tray position
/// from Time (ms) on.
struct TLevelPoint {
    int64_t Time = 0;
    int32_t Brightness = 0; // 0..1000
    bool Snap = false;
    int32_t Position = 0; // 0..250
};

/// The show end of a file's events: the last record's time + 100 s, in 0..3 h.
int64_t OldShowEnd(std::span<const TOldShowRecord> Records);
/// True for a record the import takes (time 0..3 h).
bool IsImportedTime(const TOldShowRecord& Record);

/// Replays the records whose mask has the projector's bit into level points
/// (see the file comment), ending with two points at ShowEnd, the second dark.
std::vector<TLevelPoint> ReplayProjector(std::span<const TOldShowRecord> Records,
                                         int32_t Projector, int64_t ShowEnd);
/// A cue between two level points, before it has its slide: the slot of
/// tray p it shows is the first point's position.
struct TPointCue {
    show::TCue Cue;
    int32_t Slot = 0;
};
/// The cues between the points, in time order; cues of no length are dropped.
std::vector<TPointCue> CuesOfPoints(std::span<const TLevelPoint> Points);

/// Imports the records into the sink, with slides from Slides (an empty
/// slot of tray p gets a new slide with its standard title).
void ImportOldShow(std::span<const TOldShowRecord> Records, show::TDias& Slides,
                   TOldShowSink& Sink);

/// Reads the file and imports it. A file that is not an old show file (or
/// cannot be read) shows "No KALEON file." and changes nothing; false then.
bool ImportOldShowFile(const std::filesystem::path& FileName, show::TDias& Slides,
                       TOldShowSink& Sink);

} // namespace control
