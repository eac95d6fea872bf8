/*
 * Keeps the slide windows' shared selection in three globals: BeginSlideSelection turns showing on
 * and sets the place, SelectSlide only moves it, and EndSlideSelection only turns showing off,
 * leaving the last place stored.
 */
#include "slides/slide_selection.h"

namespace slides {

bool ShowSelectedSlide = false;
int32_t SelectedSlideTray = NoSlideSelected;
int32_t SelectedSlidePlace = 0;

void BeginSlideSelection(int32_t Tray, int32_t Place) {
    ShowSelectedSlide = true;
    SelectSlide(Tray, Place);
}

void SelectSlide(int32_t Tray, int32_t Place) {
    SelectedSlideTray = Tray;
    SelectedSlidePlace = Place;
}

void EndSlideSelection() {
    ShowSelectedSlide = false;
}

} // namespace slides
