#pragma once
// The slide selected in the slide windows (tray window, light table, title
// editor). While one of them is active the virtual screen shows that slide
// instead of the slides at the locator. Activating the tray window or the
// light table starts with no slide selected (tray -2) until one is clicked;
// deactivating any of the three windows ends it. Main thread only.

#include <cstdint>

namespace slides {

/// SelectedSlideTray when no slide is selected.
inline constexpr int32_t NoSlideSelected = -2;

/// One of the slide windows is active.
extern bool ShowSelectedSlide;
/// -2 no slide selected, -1 the light table, 0..15 a tray.
extern int32_t SelectedSlideTray;
/// The slot in the tray or the place on the light table.
extern int32_t SelectedSlidePlace;

/// A slide window became active showing (Tray, Place).
void BeginSlideSelection(int32_t Tray = NoSlideSelected, int32_t Place = 0);
/// A slide was clicked or the selection moved.
void SelectSlide(int32_t Tray, int32_t Place);
/// A slide window was deactivated.
void EndSlideSelection();

} // namespace slides
