#pragma once
// What the status under the SYNC button says of the controller link: one
// state, its words and their colour. The main window's rules choose the
// state from the link and the feed; the window paints it. No Qt here.

#include "control/controller_events.h"
#include "control/hardware.h"

#include <array>
#include <cstdint>

namespace mainwin {

enum class TLinkStatus : uint8_t {
    None,        // a cue-signal mode: SYNC is the cue signal's, not the link's
    Offline,     // SYNC up, the operator's choice
    GoingOnline, // the controller was asked and its answer is awaited
    Online,      // the controller answered (and follows while the show plays)
    Stalled,     // online, but the line has taken nothing for longer than the look-ahead
    Silent,      // the controller fell silent and is asked again
    NoAnswer,    // the port is open, the controller does not answer: asked again
    PortClosed,  // the line is lost or cannot be opened: looked for again
};

/// Every status, for a window that makes room for the widest words.
inline constexpr std::array<TLinkStatus, 8> LinkStatuses{
    TLinkStatus::None,    TLinkStatus::Offline,  TLinkStatus::GoingOnline, TLinkStatus::Online,
    TLinkStatus::Stalled, TLinkStatus::Silent,   TLinkStatus::NoAnswer,    TLinkStatus::PortClosed};

/// The words and their colour (0xRRGGBB).
struct TLinkStatusLook {
    const char* Words;
    uint32_t Rgb;
};

/// Green says the controllers follow, red that the line does not carry,
/// orange that the controller is there but says nothing, blue that it is
/// being asked, grey that the operator switched it off.
TLinkStatusLook LinkStatusLook(TLinkStatus Status);

/// The status for the link's state in cue-signal mode Mode, with the feed
/// in Feed (nothing: no feed runs).
TLinkStatus LinkStatusOf(const control::THardware& Link, int32_t Mode,
                         control::TFeedState Feed);

} // namespace mainwin
