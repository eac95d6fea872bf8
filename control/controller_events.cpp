/*
 * Maps event fields to the controller's codes and letters, and builds, reads and locates the event
 * list. Locate finds NextIndex by binary search on Time, so the events must be sorted by Time. It
 * then replays the events before NextIndex to rebuild lamp, snap, relay and position state, which
 * the live feed then advances event by event.
 */
#include "control/controller_events.h"

#include <algorithm>
#include <bit>

namespace control {

bool IsControllerAction(uint8_t Kind) {
    switch (Kind) {
    case ekLamp:
    case ekLevel:
    case ekPulseOn:
    case ekPulseOff:
    case ekSnap:
    case ekPosition:
    case ekRelays:
    case ekCdTrigger:
        return true;
    default:
        return false;
    }
}

// The value is cut to 16 bits first. From 9 on, the lowest bit is cleared, so 9 gives 8 and 17
// gives 16, which SpeedLetter shows as '5' and '6'.
uint16_t SpeedCode(int32_t q) {
    const auto Code = uint16_t(q);
    return Code < 9 ? Code : uint16_t(Code & ~1u);
}

// Out-of-range indexes clamp to the ends: -3 reads entry 0 (code 10), and 12 reads entry 9 (code
// 8).
uint8_t PulseCode(int32_t Index) {
    static constexpr uint8_t Codes[10] = {10, 0, 1, 2, 3, 4, 5, 6, 7, 8};
    return Codes[std::clamp(Index, 0, 9)];
}

// A mask 0x0008 gives 3. Both 0x0006 and 0 give 0, the same result as a mask of bit 0 alone.
int32_t BitIndex(uint16_t Mask) {
    return std::popcount(Mask) == 1 ? std::countr_zero(Mask) : 0;
}

char SpeedLetter(uint16_t Speed) {
    switch (Speed) {
    case 0:
        return '1';
    case 2:
        return '2';
    case 4:
        return '3';
    case 6:
        return '4';
    case 8:
    case 9:
        return '5';
    case 16:
    case 17:
        return '6';
    case 32:
    case 33:
        return '7';
    default:
        return '0';
    }
}

TKlx3List::TKlx3List() = default;

std::array<int32_t, 16> TKlx3List::DefaultSectionSizes() {
    std::array<int32_t, 16> Sizes;
    Sizes.fill(81);
    return Sizes;
}

TKlx3List TKlx3List::FromEvents(std::vector<TControllerEvent> Events,
                                const std::array<int32_t, 16>& SectionSizes) {
    TKlx3List List;
    List.m_events = std::move(Events);
    for (std::size_t p = 0; p < SectionSizes.size(); ++p)
        List.m_sectionSizes[p] = std::max(SectionSizes[p], 1);
    List.NextIndex = List.m_events.empty() ? -1 : 0;
    return List;
}

TControllerEvent TKlx3List::GetEvent(int32_t Index) const {
    if (Index < 0 || Index >= Count())
        return {};
    return m_events[std::size_t(Index)];
}

int32_t TKlx3List::SectionSize(int32_t Projector) const {
    // Only the low four bits choose the entry, so 17 reads projector 1's size and no index leaves
    // the array.
    return m_sectionSizes[std::size_t(Projector & 15)];
}

void TKlx3List::Locate(int32_t TimeMs) {
    if (m_events.empty()) {
        NextIndex = -1;
    } else {
        // Example: 1234 ms is tick 24, so NextIndex becomes the first event with Time 24 or more.
        const int32_t Tick = TimeMs / 50;
        const auto It =
            std::partition_point(m_events.begin(), m_events.end(),
                                 [Tick](const TControllerEvent& E) { return E.Time < Tick; });
        NextIndex = int32_t(It - m_events.begin());
    }
    LivePositions.fill(0);
    LampMask = 0;
    SnapState = 0;
    RelayState = 0;
    for (int32_t i = 0; i < NextIndex; ++i) {
        const TControllerEvent& E = m_events[std::size_t(i)];
        switch (E.Kind) {
        case ekLamp:
            LampMask ^= E.Mask;
            break;
        case ekLevel:
            LampMask |= E.Mask;
            break;
        case ekSnap:
            SnapState ^= E.Mask;
            break;
        case ekPosition: {
            const int32_t p = BitIndex(E.Mask);
            // Example: slot 85 in an 81-slot section becomes 4.
            LivePositions[std::size_t(p)] = E.Param % SectionSize(p);
            break;
        }
        case ekRelays:
            RelayState ^= E.Mask;
            break;
        default:
            break;
        }
    }
}

} // namespace control
