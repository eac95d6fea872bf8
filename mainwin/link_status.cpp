/*
 * Gives the words and colour of each link status from a table indexed by the status's value, and
 * picks the status from the controller link's state, the cue-signal mode and the feed. A
 * compile-time check ties the table's order to LinkStatuses.
 */
#include "mainwin/link_status.h"

namespace mainwin {

namespace {

// The looks in the order of TLinkStatus.
constexpr std::array<TLinkStatusLook, LinkStatuses.size()> kLooks{{
    {"", 0x000000},
    {"offline", 0x606060},
    {"calling", 0x0030E0},
    {"online", 0x008000},
    {"line stalled", 0xFF0000},
    {"silent", 0xE07000},
    {"no answer", 0xFF0000},
    {"port closed", 0xFF0000},
}};

constexpr bool listedInOrder() {
    for (size_t i = 0; i < LinkStatuses.size(); ++i)
        if (static_cast<size_t>(LinkStatuses[i]) != i)
            return false;
    return true;
}
// Each entry of LinkStatuses must equal its own position, so reordering the enum without the list
// breaks the build instead of mismatching looks.
static_assert(listedInOrder(), "kLooks is indexed by TLinkStatus");

} // namespace

TLinkStatusLook LinkStatusLook(TLinkStatus Status) {
    const auto Index = static_cast<size_t>(Status);
    // A value outside the table gets the first look: no words, black.
    return Index < kLooks.size() ? kLooks[Index] : kLooks[0];
}

TLinkStatus LinkStatusOf(const control::THardware& Link, int32_t Mode, control::TFeedState Feed) {
    if (Mode != 0)
        return TLinkStatus::None;
    switch (Link.LinkState()) {
    case control::TLinkState::Offline:
        return TLinkStatus::Offline;
    case control::TLinkState::GoingOnline:
        return TLinkStatus::GoingOnline;
    case control::TLinkState::Online:
        // A stalled feed shows only while the link is online; every other state ignores Feed.
        return Feed == control::TFeedState::Stalled ? TLinkStatus::Stalled : TLinkStatus::Online;
    case control::TLinkState::Silent:
        return TLinkStatus::Silent;
    case control::TLinkState::Looking:
        return Link.PortOpen() ? TLinkStatus::NoAnswer : TLinkStatus::PortClosed;
    }
    return TLinkStatus::None;
}

} // namespace mainwin
