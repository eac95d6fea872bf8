/*
 * Puts a real arranger model without a window behind the show document interface, so file code
 * works on the arranger's own lanes, markers and lane settings. TWindowlessArranger sets the lane
 * geometry before the document is built on it. The document's Clear resets lanes, settings,
 * markers, slide store and curves, and its file-read hooks count calls before passing them on.
 */
#include "control/testing/windowless_show_document.h"

namespace control::testing {

TWindowlessArranger::TWindowlessArranger() : Arranger(Parts.Parts(), MainWindow, Controller) {
    // Lanes 1000 pixels wide over the first minute: an aux cue's box spans 3000 ms.
    Arranger.ArrangerPanelResize(1000, 28 * 50);
    Arranger.SetVisibleRange(0, 60000);
}

TWindowlessShowDocument::TWindowlessShowDocument()
    : TArrangerShowDocument(Arranger, SlideStore, CurveTable), Markers(Arranger.ShowMarkers) {
    // Clearing in the constructor makes each document start as a new project.
    Clear();
}

void TWindowlessShowDocument::BeginFileRead() {
    // Counts first, then lets the arranger document do its own work.
    ++FileReads;
    TArrangerShowDocument::BeginFileRead();
}

void TWindowlessShowDocument::EndFileRead() {
    ++FileReadsEnded;
    TArrangerShowDocument::EndFileRead();
}

void TWindowlessShowDocument::Clear() {
    // The update object is held for the whole of Clear, so every lane change below falls inside
    // it.
    const arranger::TArrangerModel::TListUpdate update(Arranger);
    for (int32_t i = 0; i < arranger::LaneCount; ++i)
        Arranger.Lane(i).Clear();
    Arranger.ResetLaneSettings();
    Markers.Clear();
    SlideStore.Clear();
    CurveTable = show::ResetCurveTable();
}

int32_t TWindowlessShowDocument::ElementCount() {
    int32_t count = 0;
    for (int32_t n = 0; n < AudioLanes; ++n)
        count += AudioLane(n).GetCount();
    for (int32_t n = 0; n < SlideLanes; ++n)
        count += SlideLane(n).GetCount();
    for (int32_t n = 0; n < AuxLanes; ++n)
        count += AuxLane(n).GetCount();
    return count;
}

} // namespace control::testing
