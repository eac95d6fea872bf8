/*
 * Fills the visible slide table and holds the installed slide collector in one file-level pointer,
 * written by SetSlideCollector and read by SlideCollector.
 */
#include "slides/visible_slide_table.h"

#include <utility>

namespace slides {

namespace {
TSlideCollector* installedCollector = nullptr;
}

void TVisibleSlideTable::Add(uint32_t ID, int32_t Screen, int32_t Level, std::string FileName) {
    // A negative or full count drops the entry, keeping every index within the arrays.
    if (Count < 0 || Count >= Capacity)
        return;
    const auto i = size_t(Count++);
    IDs[i] = ID;
    Screens[i] = Screen;
    Brightness[i] = Level;
    FileNames[i] = std::move(FileName);
}

void SetSlideCollector(TSlideCollector* Collector) { installedCollector = Collector; }

TSlideCollector* SlideCollector() { return installedCollector; }

} // namespace slides
