#include "mainwin/link_status.h"

namespace mainwin {

TLinkStatusLook LinkStatusLook(TLinkStatus Status) {
    switch (Status) {
    case TLinkStatus::None:
        return {"", 0x000000};
    case TLinkStatus::Offline:
        return {"offline", 0x606060};
    case TLinkStatus::GoingOnline:
        return {"calling", 0x0030E0};
    case TLinkStatus::Online:
        return {"online", 0x008000};
    case TLinkStatus::Stalled:
        return {"line stalled", 0xFF0000};
    case TLinkStatus::Silent:
        return {"silent", 0xE07000};
    case TLinkStatus::NoAnswer:
        return {"no answer", 0xFF0000};
    case TLinkStatus::PortClosed:
        return {"port closed", 0xFF0000};
    }
    return {"", 0x000000};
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
        return Feed == control::TFeedState::Stalled ? TLinkStatus::Stalled : TLinkStatus::Online;
    case control::TLinkState::Silent:
        return TLinkStatus::Silent;
    case control::TLinkState::Looking:
        return Link.PortOpen() ? TLinkStatus::NoAnswer : TLinkStatus::PortClosed;
    }
    return TLinkStatus::None;
}

} // namespace mainwin
