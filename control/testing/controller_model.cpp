/*
 * Builds controller events and plays them back into a ControllerModel, so a test can compare the
 * state that events leave with the state that commands sent to the port leave. commandLines splits
 * sent text into commands and applyCommand applies each one to a model, while replayEvents applies
 * events up to a tick. Both paths set the same four masks and sixteen positions.
 */
#include "control/testing/controller_model.h"

#include <algorithm>
#include <regex>
#include <string>

namespace control::testing {

TControllerEvent event(int32_t TimeMs, uint8_t Kind, uint16_t Mask, uint16_t Param, uint8_t Value) {
    TControllerEvent E;
    // Integer division puts the time in its 50 ms tick: 149 ms gives tick 2.
    E.Time = TimeMs / 50;
    E.Kind = Kind;
    E.Mask = Mask;
    E.Param = Param;
    E.Value = Value;
    return E;
}

std::vector<TControllerEvent> everyTenthOfASecond(int32_t Count) {
    std::vector<TControllerEvent> Events;
    for (int32_t i = 0; i < Count; ++i)
        Events.push_back(event(100 * i, ekRelays, uint16_t(1u << (i % 12))));
    return Events;
}

std::vector<std::string> commandLines(std::string_view Text) {
    std::vector<std::string> Lines;
    size_t Begin = 0;
    // Splits at each carriage return; empty pieces are dropped and any text after the last one is
    // kept, so A, CR, CR, B gives A and B.
    for (size_t End; (End = Text.find('\r', Begin)) != std::string_view::npos; Begin = End + 1)
        if (End > Begin)
            Lines.emplace_back(Text.substr(Begin, End - Begin));
    if (Begin < Text.size())
        Lines.emplace_back(Text.substr(Begin));
    return Lines;
}

ControllerModel replayEvents(const std::vector<TControllerEvent>& Events,
                             const std::array<int32_t, 16>& SectionSizes, int32_t Tick) {
    ControllerModel Model;
    for (const TControllerEvent& E : Events) {
        // Stops at the first event at or after Tick, so Events must be sorted by Time.
        if (E.Time >= Tick)
            break;
        switch (E.Kind) {
        case ekLamp:
            Model.Lamps ^= E.Mask;
            break;
        case ekLevel:
            Model.Lamps |= E.Mask;
            break;
        case ekPulseOn:
            Model.Pulses |= E.Mask;
            break;
        case ekPulseOff:
            Model.Pulses &= uint16_t(~E.Mask);
            break;
        case ekSnap:
            Model.Snaps ^= E.Mask;
            break;
        case ekRelays:
            Model.Relays ^= E.Mask;
            break;
        case ekPosition: {
            const int32_t p = BitIndex(E.Mask);
            // The projector is BitIndex of Mask; Param wraps at that projector's section size and
            // is capped at 255, so Param 130 with size 80 gives 50.
            Model.Positions[size_t(p)] = std::min(E.Param % SectionSizes[size_t(p)], 255);
            break;
        }
        default:
            break;
        }
    }
    return Model;
}

ControllerModel replayEvents(const TKlx3List& List, int32_t Tick) {
    std::array<int32_t, 16> SectionSizes;
    for (int32_t p = 0; p < 16; ++p)
        SectionSizes[size_t(p)] = List.SectionSize(p);
    return replayEvents(List.Events(), SectionSizes, Tick);
}

// Y and N commands pass the check and change nothing; only Y takes lowercase hex. The trailing
// digits of H and J are checked but ignored.
bool applyCommand(ControllerModel& Model, std::string_view Command) {
    static const std::regex Valid(
        "[OP][0-9A-F]{3}|[SMRL][0-9A-F]{4}|H[0-9A-F]{4}[0-7]|J[0-9A-F]{4}[0-7][0-9A-F]|"
        "K[0-9A-F]{6}|N[0-9A-F]{2}|Y[0-9a-f]{5}");
    const std::string C(Command);
    if (!std::regex_match(C, Valid))
        return false;
    const auto hex = [&](size_t At, size_t n) { return std::stoi(C.substr(At, n), nullptr, 16); };
    const auto m = [&] { return uint16_t(hex(1, 4)); };
    switch (C[0]) {
    case 'O':
    case 'P':
        // O and P: one hex digit selects the projector and the next two give its position, so P3A0
        // sets position 3 to 0xA0.
        Model.Positions[size_t(hex(1, 1))] = hex(2, 2);
        break;
    case 'S':
        Model.Snaps = m();
        break;
    case 'M':
        Model.Relays = m();
        break;
    case 'R':
        Model.Lamps = m();
        break;
    case 'H':
        Model.Lamps ^= m();
        break;
    case 'J':
        Model.Lamps |= m();
        break;
    case 'K':
        Model.Pulses |= m();
        break;
    case 'L':
        Model.Pulses &= uint16_t(~m());
        break;
    default:
        break;
    }
    return true;
}

} // namespace control::testing
