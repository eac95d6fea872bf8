#pragma once
// Controller events written in milliseconds, and the controller's state as
// a show's events leave it, worked out without the feed, for tests of the
// live feed against a recording port or the simulated controller.

#include "control/controller_events.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace control::testing {

/// An event at TimeMs, in the tick (50 ms) that holds it.
TControllerEvent event(int32_t TimeMs, uint8_t Kind, uint16_t Mask, uint16_t Param = 0,
                       uint8_t Value = 0);

/// Count relay events 100 ms apart from 0 on, each switching one of the
/// first 12 relays in turn.
std::vector<TControllerEvent> everyTenthOfASecond(int32_t Count);

/// The commands in a text sent to the port, split at their line ends as
/// the controller reads them; an empty line is no command.
std::vector<std::string> commandLines(std::string_view Text);

/// What the feed sets in the controller: tray positions and the lamp,
/// pulse, snap and relay masks.
struct ControllerModel {
    std::array<int, 16> Positions{};
    uint16_t Lamps = 0, Pulses = 0, Snaps = 0, Relays = 0;
    bool operator==(const ControllerModel&) const = default;
};

/// The controller after every event before Tick, played in order; a tray
/// position wraps at its projector's section size and is at most 255.
ControllerModel replayEvents(const std::vector<TControllerEvent>& Events,
                             const std::array<int32_t, 16>& SectionSizes, int32_t Tick);

/// The same for a list, with its own section sizes.
ControllerModel replayEvents(const TKlx3List& List, int32_t Tick);

/// Sets in Model what one command the controller receives sets (positions,
/// the snap, relay, lamp and pulse masks); false for a malformed command,
/// which sets nothing.
bool applyCommand(ControllerModel& Model, std::string_view Command);

} // namespace control::testing
