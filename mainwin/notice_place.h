#pragma once
// Where the notice of the controller line stands on the screen: near the
// bars whose SYNC status it explains, but over no title bar (the operator
// could no longer move or close that window), no dialog and not the main
// window's bars (the play keys and SYNC); over the show (the arranger, the
// virtual screen) or the controller's indicators only when no other place
// is left, and rather over empty screen than a tool window's inside. The
// window finds the areas; the rule is here, without Qt.

#include "engine/mm_rect.h"

#include <cstdint>
#include <vector>

namespace mainwin {

/// What covering an area costs the operator.
enum class TNoticeCover : uint8_t {
    ToolWindow, // a tool window's inside: seen again when the notice goes
    Show,       // the show and the controller's indicators, watched while it plays
    Never,      // a title bar, a dialog, the main window's bars
};

struct TNoticeArea {
    engine::TRect Rect; // Right and Bottom exclusive
    TNoticeCover Cover;
};

/// The top-left corner of the notice's frame (Width x Height) within
/// Screen: the place that covers the least of the Never areas (nothing
/// where there is room), then of the show, then of tool windows; among
/// equal places the one nearest Wanted.
engine::TPoint NoticePlace(const engine::TRect& Screen, int32_t Width, int32_t Height,
                           engine::TPoint Wanted, const std::vector<TNoticeArea>& Areas);

} // namespace mainwin
