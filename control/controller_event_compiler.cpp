// Compiling the show into controller events: every active slide cue, the
// projectors' homing, the aux cues and the trigger markers become events in
// 50 ms ticks, sorted by time, and then simplified so that only real state
// changes remain (a position the tray already has, a snap shutter already
// set, relays already on and lamps already lit or dark are dropped, and
// events of one tick and kind are merged). The passes run in a fixed order
// and read each other's results; stored show files and controller memory
// images hold their output, so the order is kept exactly.
//
// Values read from the show are checked before use: levels through the
// cue's clamped accessors, trays, pulse indexes and section sizes against
// their ranges, and times widened to 64 bits where an offset is added.
#include "control/controller_events.h"

#include "engine/mm_marker_list.h"
#include "show/aux_list.h"
#include "show/aux_state.h"
#include "show/cue_list.h"
#include "show/settings.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace control {

namespace {

constexpr int32_t Projectors = 16;
/// A cue produces at most this many events (and so does every aux cue,
/// marker and homing entry): the list is sized for the worst case once.
constexpr std::size_t EventsPerSource = 11;
/// Homing follows the last cue by this much (ms).
constexpr int64_t HomeDelayMs = 5000;
/// A snap-out of the last cue closes this long after its end (ms).
constexpr int64_t LastSnapOutCloseMs = 3000;
/// The last cue's lamp goes out this long after its end when it snaps out.
constexpr int64_t LastSnapOutFadeMs = 500;
/// The speed of that fade.
constexpr uint16_t LastSnapOutFadeSpeed = 2;

/// The tick of a time: ms div 50, truncated toward zero, held inside 32 bits.
int32_t tick(int64_t Ms) {
    return int32_t(std::clamp<int64_t>(Ms / 50, std::numeric_limits<int32_t>::min(),
                                       std::numeric_limits<int32_t>::max()));
}

/// The speed code of a fade time in 500 ms units. A slower fade than the
/// 16-bit code can say is held at the slowest code instead of wrapping
/// round to a fast one.
uint16_t speedCodeOf(int64_t q) {
    return SpeedCode(int32_t(std::clamp<int64_t>(q, 0, std::numeric_limits<uint16_t>::max())));
}

/// The speed code of a fade over Length ms between two levels that differ:
/// 2 x (Length + 49) div |difference|.
uint16_t fadeSpeed(int64_t Length, int32_t From, int32_t To) {
    return speedCodeOf(2 * (Length + 49) / std::abs(From - To));
}

/// Two BCD digits of a CD track number (tens in the high nibble); a CD has
/// at most 99 tracks, so larger numbers are held there.
uint8_t bcdTrack(uint32_t Track) {
    const uint32_t t = std::min<uint32_t>(Track, 99);
    return uint8_t((t / 10) << 4 | (t % 10));
}

/// Sort order: Time, then Kind, then Order (unique, so the order is total).
bool before(const TControllerEvent& a, const TControllerEvent& b) {
    if (a.Time != b.Time)
        return a.Time < b.Time;
    if (a.Kind != b.Kind)
        return a.Kind < b.Kind;
    return a.Order < b.Order;
}

class TEventCompiler {
public:
    TEventCompiler(std::vector<TControllerEvent>& Events,
                   const std::array<int32_t, 16>& SectionSizes)
        : m_events(Events), m_sectionSizes(SectionSizes) {}

    void addCueList(const show::TCueList& List, int32_t Projector);
    void addAuxCue(const show::TAuxCue& Cue);
    void addMarker(const engine::TMMMarker& Marker);
    void numberInOrder();
    void simplify();

private:
    void addCue(const show::TCueList& List, int32_t Index);
    TControllerEvent& add(int32_t Time, uint8_t Kind, uint16_t Mask, uint16_t Param = 0,
                          uint8_t Value = 0, bool Flag = false);

    void dropDoubleBrightness();
    void mapToFinalKinds();
    void compact();
    void mergeNeighbours();

    std::vector<TControllerEvent>& m_events;
    const std::array<int32_t, 16>& m_sectionSizes;
};

TControllerEvent& TEventCompiler::add(int32_t Time, uint8_t Kind, uint16_t Mask, uint16_t Param,
                                      uint8_t Value, bool Flag) {
    TControllerEvent& e = m_events.emplace_back();
    e.Time = Time;
    e.Kind = Kind;
    e.Mask = Mask;
    e.Param = Param;
    e.Value = Value;
    e.Flag = Flag ? 1 : 0;
    return e;
}

void TEventCompiler::addCueList(const show::TCueList& List, int32_t Projector) {
    for (int32_t i = 0; i < List.Count(); ++i)
        addCue(List, i);
    // Homing: EndMode 1 after the projector's own last cue, 2 after the
    // show's; other values (only a damaged file has them) home nowhere, as
    // the projector state reads them.
    const auto P = uint16_t(1u << Projector);
    if (List.EndMode == show::HomeAfterOwnLastCue)
        add(tick(int64_t{List.LastEnd} + HomeDelayMs), ekPosition, P);
    else if (List.EndMode == show::HomeAfterShow)
        add(tick(int64_t{List.ShowEnd} + HomeDelayMs), ekPosition, P);
}

void TEventCompiler::addCue(const show::TCueList& List, int32_t Index) {
    const show::TCue& Cue = *List.GetCue(Index);
    if (!Cue.Active || !Cue.Dia)
        return;
    const int32_t Tray = Cue.Dia->Tray;
    // The light table has no projector; nor has a tray number no projector
    // carries.
    if (Tray < 0 || Tray >= Projectors)
        return;
    const auto P = uint16_t(1u << Tray);
    const int32_t Section = m_sectionSizes[std::size_t(Tray)];
    const bool Last = Index == List.Count() - 1;
    const show::TCue* Next = Last ? nullptr : List.GetCue(Index + 1);

    // The tray moves to the slide's position in its section.
    const int32_t Position = ((Cue.DiaSlot() % Section) + Section) % Section;
    add(tick(Cue.TransportStart), ekPosition, P, uint16_t(Position));

    // Snap shutters close for the transport and open at the start (in),
    // close at the end and open once the next transport starts (out).
    if (Cue.SnapIn) {
        add(tick(Cue.TransportStart), ekCompileSnap, P, 0, 1);
        add(tick(Cue.Start), ekCompileSnap, P, 0, 0, Cue.WaitUp);
    }
    if (Cue.SnapOut) {
        const int64_t Open =
            Last ? int64_t{Cue.End} + LastSnapOutCloseMs : int64_t{Next->TransportStart};
        add(tick(Cue.End), ekCompileSnap, P, 0, 1, Cue.WaitDown);
        add(tick(Open), ekCompileSnap, P, 0, 0);
    }

    // Brightness: the fade-in, then the fade-out, each as the level it
    // reaches and the speed it takes there. Levels are tenths of full.
    const int32_t Level = Cue.Level();
    const int32_t StartLevel = Cue.StartLevel();
    const int32_t EndLevel = Cue.EndLevel();
    if (Level != 0 || Cue.WaitUp || Cue.WaitDown) {
        if (Cue.SnapIn) {
            add(tick(Cue.DissolveTime), ekCompileBrightness, P,
                speedCodeOf(Cue.DissolveLength / 500), uint8_t(Level / 100));
        } else {
            if (tick(Cue.Start) != tick(Cue.FadeInEnd))
                add(tick(Cue.Start), ekCompileBrightness, P, 0, uint8_t(StartLevel / 100));
            const uint16_t Speed =
                Level == StartLevel
                    ? 0
                    : fadeSpeed(int64_t{Cue.FadeInEnd} - Cue.Start, Level, StartLevel);
            add(tick(Cue.Start), ekCompileBrightness, P, Speed, uint8_t(Level / 100), Cue.WaitUp);
        }
        if (Cue.SnapOut) {
            if (Last)
                add(tick(int64_t{Cue.End} + LastSnapOutFadeMs), ekCompileBrightness, P,
                    LastSnapOutFadeSpeed, 0);
            else
                add(tick(Next->DissolveTime), ekCompileBrightness, P,
                    speedCodeOf(Next->DissolveLength / 500), 0);
        } else {
            const uint16_t Speed =
                EndLevel == Level ? 0
                                  : fadeSpeed(int64_t{Cue.End} - Cue.FadeOutStart, Level, EndLevel);
            add(tick(Cue.FadeOutStart), ekCompileBrightness, P, Speed, uint8_t(EndLevel / 100),
                Cue.WaitDown);
            add(tick(Cue.End), ekCompileBrightness, P, 0, 0);
        }
    }

    // Pulsing from start to end.
    if (Cue.Pulse) {
        add(tick(Cue.Start), ekPulseOn, P, PulseCode(Cue.PulseOff), PulseCode(Cue.PulseOn));
        add(tick(Cue.End), ekPulseOff, P);
    }
}

void TEventCompiler::addAuxCue(const show::TAuxCue& Cue) {
    if (!Cue.Active)
        return;
    // The controllers have 16 relays and 16 dimmer channels.
    const auto Relays = uint16_t(Cue.RelayMask);
    const auto Channels = uint16_t(Cue.DimmerMask);
    const int32_t Time = tick(Cue.Time);
    if (Relays != 0)
        add(Time, ekCompileRelays, Relays, 0, Cue.RelayOn ? 1 : 0);
    if (Channels != 0) {
        // The rate is a 16-bit field read unsigned; twice it is held at the
        // largest 16-bit value rather than wrapping to a fast fade.
        const int32_t Rate = show::AuxFadeRateOf(int16_t(Cue.Rate));
        add(Time, ekDimmerRate, Channels, uint16_t(std::min(2 * Rate, 0xFFFF)));
        add(Time, ekDimmerLevel, Channels, uint16_t(show::AuxLevelOf(Cue.Level) / 10));
    }
}

void TEventCompiler::addMarker(const engine::TMMMarker& Marker) {
    if ((Marker.Flags & engine::MarkerHasRemoteCode) == 0)
        return;
    const uint32_t Track = Marker.RemoteCode & 0xFF;
    const uint32_t CodeType = (Marker.RemoteCode >> 16) & 0xFF;
    const uint32_t Mode = (Marker.RemoteCode >> 24) & 0xFF;
    uint8_t Value = 0;
    switch (CodeType) {
    case 0:
        Value = bcdTrack(Track);
        break;
    case 1:
        Value = 12;
        break;
    case 2:
        Value = 11;
        break;
    case 3:
        Value = 10;
        break;
    case 4:
        Value = uint8_t(Track);
        break;
    default:
        return; // no CD command the marker editor offers
    }
    add(tick(Marker.Offset), ekCdTrigger, Mode == 2 ? 2 : 3, CodeType == 4 ? 20 : 205, Value);
}

void TEventCompiler::numberInOrder() {
    for (std::size_t i = 0; i < m_events.size(); ++i)
        m_events[i].Order = int32_t(i);
}

void TEventCompiler::simplify() {
    std::sort(m_events.begin(), m_events.end(), before);
    dropDoubleBrightness();
    mapToFinalKinds();
    compact();
    mergeNeighbours();
    compact();
}

/// Two brightness events of one projector, tick and speed: the second
/// decides, the first goes (its wait flag stays).
void TEventCompiler::dropDoubleBrightness() {
    for (std::size_t j = 0; j + 1 < m_events.size(); ++j) {
        TControllerEvent& a = m_events[j];
        const TControllerEvent& b = m_events[j + 1];
        if (a.Kind == ekCompileBrightness && b.Kind == ekCompileBrightness && a.Time == b.Time &&
            a.Param == b.Param && a.Mask == b.Mask) {
            a.Kind = ekNone;
            a.Mask = 0;
        }
    }
}

/// One pass in time order that follows what the controller has: positions,
/// snap shutters, relays and lamps. Events that change nothing become kind
/// 0; the others take their final kind.
void TEventCompiler::mapToFinalKinds() {
    std::array<int32_t, 16> Positions{};
    uint16_t Snaps = 0;
    uint16_t Relays = 0;
    uint16_t Lamps = 0;
    for (TControllerEvent& e : m_events) {
        switch (e.Kind) {
        case ekPosition: {
            int32_t& Last = Positions[std::size_t(BitIndex(e.Mask))];
            if (e.Param == Last)
                e.Kind = ekNone;
            else
                Last = e.Param;
            break;
        }
        case ekCompileSnap:
            if (((e.Mask & Snaps) != 0) != (e.Value != 0)) {
                e.Kind = ekSnap;
                Snaps ^= e.Mask;
            } else {
                e.Kind = ekNone;
            }
            break;
        case ekCompileRelays:
            // Only the relays that really change are toggled.
            e.Kind = ekRelays;
            e.Mask = e.Value != 0 ? uint16_t(e.Mask & ~Relays) : uint16_t(e.Mask & Relays);
            Relays ^= e.Mask;
            e.Value = 0;
            break;
        case ekCompileBrightness:
            if (e.Value == 0) {
                e.Kind = (e.Mask & Lamps) != 0 ? ekLamp : ekNone;
                Lamps &= uint16_t(~e.Mask);
            } else {
                // Full brightness on a dark lamp is a switch, not a fade.
                e.Kind = (e.Mask & Lamps) == 0 && e.Value == 10 ? ekLamp : ekLevel;
                Lamps |= e.Mask;
            }
            break;
        default:
            break;
        }
    }
}

/// Removes the events that change nothing and stop nothing.
void TEventCompiler::compact() {
    std::erase_if(m_events,
                  [](const TControllerEvent& e) { return e.Kind == ekNone && e.Flag == 0; });
}

/// Neighbours of one tick and kind that the controller can take as one
/// command are merged into the second; a second whose mask ends up empty
/// goes (keeping its wait flag).
void TEventCompiler::mergeNeighbours() {
    for (std::size_t j = 0; j + 1 < m_events.size(); ++j) {
        TControllerEvent& a = m_events[j];
        TControllerEvent& b = m_events[j + 1];
        if (a.Time != b.Time || a.Kind != b.Kind)
            continue;
        // Lamp, snap and relay events toggle their masks, so merged masks
        // are xor-ed; pulses and levels set theirs, so they are or-ed.
        bool Merge = false;
        bool Toggle = false;
        switch (a.Kind) {
        case ekPulseOn:
        case ekLevel:
            Merge = a.Param == b.Param && a.Value == b.Value;
            break;
        case ekPulseOff:
            Merge = true;
            break;
        case ekLamp:
        case ekSnap:
        case ekRelays:
            Merge = a.Param == b.Param;
            Toggle = true;
            break;
        default:
            break;
        }
        if (Merge) {
            b.Mask = Toggle ? uint16_t(a.Mask ^ b.Mask) : uint16_t(a.Mask | b.Mask);
            b.Flag = uint8_t(a.Flag | b.Flag);
            a.Kind = ekNone;
            a.Flag = 0;
        }
        if (b.Mask == 0)
            b.Kind = ekNone;
    }
}

} // namespace

TKlx3List::TKlx3List(const std::array<const show::TCueList*, 16>& ProjectorCueLists,
                     const show::TAuxList& AuxList, const engine::TMMMarkerList* Markers) {
    for (int32_t p = 0; p < Projectors; ++p) {
        const show::TCueList* List = ProjectorCueLists[std::size_t(p)];
        m_sectionSizes[std::size_t(p)] =
            List ? List->SectionSize()
                 : show::Settings.ProjectorSettings[std::size_t(p)].clampedDiaMax() + 1;
    }

    std::size_t Sources = std::size_t(AuxList.Count()) + (Markers ? Markers->Count() : 0);
    for (const show::TCueList* List : ProjectorCueLists)
        if (List)
            Sources += std::size_t(List->Count()) + 1;
    m_events.reserve(Sources * EventsPerSource);

    TEventCompiler Compiler(m_events, m_sectionSizes);
    for (int32_t p = 0; p < Projectors; ++p)
        if (const show::TCueList* List = ProjectorCueLists[std::size_t(p)])
            Compiler.addCueList(*List, p);
    for (int32_t i = 0; i < AuxList.Count(); ++i)
        Compiler.addAuxCue(*AuxList.GetCue(i));
    if (Markers)
        for (int32_t i = 0; i < Markers->Count(); ++i)
            Compiler.addMarker(Markers->Markers(i));
    Compiler.numberInOrder();
    Compiler.simplify();
    m_events.shrink_to_fit();
    NextIndex = m_events.empty() ? -1 : 0;
}

} // namespace control
