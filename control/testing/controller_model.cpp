#include "control/testing/controller_model.h"

#include <algorithm>

namespace control::testing {

TControllerEvent event(int32_t TimeMs, uint8_t Kind, uint16_t Mask, uint16_t Param, uint8_t Value) {
    TControllerEvent E;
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

} // namespace control::testing
