// The live feed: the compiled event list sent to the dissolve controller as
// text commands while the show plays. Each command goes out up to 3000 ms
// early behind a pause of NUL bytes, so that it arrives when it falls due
// (the pause before the first command of a tick leaves room for all the
// commands of that tick); after a start or a jump of the locator the state
// the events before it have set is sent whole. Main thread.
//
// Every field is written within what its format can carry: the event list
// keeps the true values, the controller never sees a malformed command.
//
// The feed keeps the show's time, not the controller's: its caller hands it
// the play position, and nothing the controller reports moves it.
//
// The feed watches its line. A port that has closed, or a line that takes
// nothing for longer than the look-ahead (a controller holding the
// handshake, a device that has stopped), stops the feed with a state the
// main window shows, instead of pretending that the controllers follow.

#include "control/controller_events.h"

#include "platform/clock.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>
#include <vector>

namespace control {
namespace {

/// Commands go out this far ahead of their time.
constexpr int64_t kLookAheadMs = 3000;
/// Nothing more is queued while this many bytes wait on the line.
constexpr int32_t kMaxWaitingBytes = 3000;
/// A pause never exceeds this.
constexpr int64_t kMaxPauseMs = 4000;
/// A command is timed to complete this early: its own bytes take about as long.
constexpr int64_t kCommandLeadMs = 50;
/// A line that takes nothing for longer than the look-ahead makes every
/// command in it late: the controllers no longer follow.
constexpr int64_t kStallLimitUs = kLookAheadMs * 1000;

constexpr unsigned digit(int64_t Value) {
    return unsigned(std::clamp<int64_t>(Value, 0, 0xF));
}
constexpr unsigned byte(int64_t Value) {
    return unsigned(std::clamp<int64_t>(Value, 0, 0xFF));
}

template <class... Args> std::string format(const char* Pattern, Args... Values) {
    char Text[32];
    const int n = std::snprintf(Text, sizeof Text, Pattern, Values...);
    return std::string(Text, std::size_t(std::clamp(n, 0, int(sizeof Text) - 1)));
}

/// The time the waiting bytes take on the line, rounded up. Counted as one
/// millisecond each, 3000 bytes at 9600 baud would be 125 ms short, and
/// every command behind them would arrive that much after its time.
int64_t lineTimeMs(int32_t Bytes, int32_t Baudrate) {
    const int64_t Rate = std::max(Baudrate, 1);
    return (int64_t(std::max(Bytes, 0)) * 10000 + Rate - 1) / Rate;
}

/// The commands that the events from Index on at the same tick still send,
/// speed commands of the later ones included, with Speed the speed the
/// controller has. The line carries one command in about 50 ms, so a tick
/// with several must start that much earlier for all of them to be on time.
int64_t commandsLeftAtTick(const std::vector<TControllerEvent>& Events, std::size_t Index,
                           uint16_t Speed) {
    int64_t Commands = 0;
    for (std::size_t k = Index; k < Events.size() && Events[k].Time == Events[Index].Time; ++k) {
        const TControllerEvent& E = Events[k];
        if (!IsControllerAction(E.Kind))
            continue;
        ++Commands;
        if ((E.Kind == ekLamp || E.Kind == ekLevel) && SpeedLetter(E.Param) == '0' &&
            byte(E.Param) != Speed) {
            Speed = uint16_t(byte(E.Param));
            ++Commands;
        }
    }
    return Commands;
}

/// Where the sending stands when nothing has failed. A list not located
/// yet has sent nothing, and claims nothing either.
TFeedState progress(int32_t NextIndex, int32_t Count) {
    if (Count == 0 || NextIndex >= Count)
        return TFeedState::Finished;
    return NextIndex < 0 ? TFeedState::Idle : TFeedState::Following;
}

bool failed(TFeedState State) {
    return State == TFeedState::PortClosed || State == TFeedState::Stalled;
}

} // namespace

void TKlx3List::SendInitialState(TControllerPort& Port) {
    if (!Port.LineOpen()) {
        FeedState = TFeedState::PortClosed;
        return;
    }

    std::string Positions;
    for (int32_t p = 0; p < 16; ++p)
        Positions += format("O%1.1X%2.2X\r", unsigned(p), byte(LivePositions[std::size_t(p)]));
    Port.SendCommand(Positions);
    Port.SendCommand(format("S%4.4X", unsigned(SnapState)));
    Port.SendCommand(format("M%4.4X", unsigned(RelayState)));
    Port.SendCommand(format("R%4.4X", unsigned(LampMask)));
    Port.SendCommand("HFFFF7");
    Port.SendCommand(format("R%4.4X", unsigned(LampMask)));

    // Pulses are part of the state too: a pulse left running from before a
    // jump would go on until the projector's next pulse-off, and one that
    // runs at the new place would not start. Replayed here, with the codes
    // of each projector's last pulse-on.
    std::array<std::pair<unsigned, unsigned>, 16> Codes{};
    uint16_t Pulsing = 0;
    for (int32_t i = 0; i < NextIndex; ++i) {
        const TControllerEvent& E = Events()[std::size_t(i)];
        if (E.Kind == ekPulseOn) {
            Pulsing |= E.Mask;
            for (std::size_t p = 0; p < 16; ++p)
                if (E.Mask & (1u << p))
                    Codes[p] = {digit(E.Param), digit(E.Value)};
        } else if (E.Kind == ekPulseOff) {
            Pulsing &= uint16_t(~E.Mask);
        }
    }
    Port.SendCommand("LFFFF");
    uint16_t Left = Pulsing;
    for (std::size_t p = 0; p < 16 && Left; ++p) {
        if (!(Left & (1u << p)))
            continue;
        uint16_t Group = 0;
        for (std::size_t q = p; q < 16; ++q)
            if ((Left & (1u << q)) && Codes[q] == Codes[p])
                Group |= uint16_t(1u << q);
        Port.SendCommand(
            format("K%4.4X%1.1X%1.1X", unsigned(Group), Codes[p].first, Codes[p].second));
        Left &= uint16_t(~Group);
    }
    PulseMask = Pulsing;

    // Whether the controller holds the speed of the last "N" is unknown
    // here: a stop or a failed line may have dropped it from the queue, and
    // a controller plugged in again has lost it. Speed 0 has a letter and so
    // is never taken as already set: the next fade without a letter sends
    // its "N" again.
    LastSpeed = 0;

    FeedState = progress(NextIndex, Count());
    m_feedProgressUs = platform::currentClock().microseconds();
    m_feedQueueAfterSend = Port.GetSendQueueLength();
}

void TKlx3List::SendAhead(TControllerPort& Port, int32_t TimeMs) {
    if (failed(FeedState))
        return;
    if (!Port.LineOpen()) {
        FeedState = TFeedState::PortClosed;
        return;
    }

    const int64_t Now = platform::currentClock().microseconds();
    int32_t Waiting = Port.GetSendQueueLength();
    if (FeedState == TFeedState::Idle || Waiting == 0 || Waiting < m_feedQueueAfterSend) {
        m_feedProgressUs = Now;
    } else if (Now - m_feedProgressUs > kStallLimitUs) {
        FeedState = TFeedState::Stalled;
        return;
    }

    const int32_t Baudrate = Port.LineBaudrate();
    while (NextIndex >= 0 && NextIndex < Count() && Waiting < kMaxWaitingBytes) {
        const TControllerEvent& E = Events()[std::size_t(NextIndex)];
        const int64_t DueMs = int64_t(E.Time) * 50;
        if (DueMs >= int64_t(TimeMs) + kLookAheadMs)
            break;
        const std::string Speed = BuildSpeedCommand(NextIndex);
        if (!Speed.empty())
            Port.SendCommand(Speed);
        const int64_t Lead =
            kCommandLeadMs * commandsLeftAtTick(Events(), std::size_t(NextIndex), LastSpeed);
        const std::string Command = BuildCommand(NextIndex);
        if (!Command.empty()) {
            const int64_t Pause =
                DueMs - TimeMs - lineTimeMs(Port.GetSendQueueLength(), Baudrate) - Lead;
            Port.SendPause(int32_t(std::clamp<int64_t>(Pause, 0, kMaxPauseMs)));
            Port.SendCommand(Command);
        }
        ++NextIndex;
        Waiting = Port.GetSendQueueLength();
    }
    m_feedQueueAfterSend = Waiting;
    FeedState = progress(NextIndex, Count());
}

std::string TKlx3List::BuildSpeedCommand(int32_t Index) {
    const TControllerEvent E = GetEvent(Index);
    if (E.Kind != ekLamp && E.Kind != ekLevel)
        return {};
    // The field holds two hexadecimal digits; a longer code is sent as the
    // slowest the controller can be told.
    const auto Speed = uint16_t(byte(E.Param));
    if (Speed == LastSpeed || SpeedLetter(E.Param) != '0')
        return {};
    LastSpeed = Speed;
    return format("N%2.2X", unsigned(Speed));
}

std::string TKlx3List::BuildCommand(int32_t Index) {
    if (Index < 0 || Index >= Count())
        return {};
    const TControllerEvent& E = Events()[std::size_t(Index)];
    const auto Mask = unsigned(E.Mask);
    switch (E.Kind) {
    case ekLamp:
        LampMask ^= E.Mask;
        return format("H%4.4X%c", Mask, SpeedLetter(E.Param));
    case ekLevel:
        LampMask |= E.Mask;
        return format("J%4.4X%c%1.1X", Mask, SpeedLetter(E.Param), digit(E.Value));
    case ekPulseOn:
        PulseMask |= E.Mask;
        return format("K%4.4X%1.1X%1.1X", Mask, digit(E.Param), digit(E.Value));
    case ekPulseOff:
        PulseMask &= uint16_t(~E.Mask);
        return format("L%4.4X", Mask);
    case ekSnap:
        SnapState ^= E.Mask;
        return format("S%4.4X", unsigned(SnapState));
    case ekPosition: {
        // Held to the tray's section as Locate holds it, so that playing up
        // to a place and jumping there leave the projector on the same slot.
        const int32_t p = BitIndex(E.Mask);
        const int32_t Position = E.Param % SectionSize(p);
        LivePositions[std::size_t(p)] = Position;
        return format("P%1.1X%2.2X", unsigned(p), byte(Position));
    }
    case ekRelays:
        RelayState ^= E.Mask;
        return format("M%4.4X", unsigned(RelayState));
    case ekCdTrigger:
        return format("Y%1.1x%2.2x%2.2x", digit(E.Mask), byte(E.Param), unsigned(E.Value));
    default:
        // Dimmer levels and rates, and kinds the controller does not know.
        return {};
    }
}

} // namespace control
