#include "control/testing/windowless_show_document.h"

namespace control::testing {

TWindowlessArranger::TWindowlessArranger() : Arranger(Parts.Parts(), MainWindow, Controller) {
    // Lanes 1000 pixels wide over the first minute: an aux cue's box spans 3000 ms.
    Arranger.ArrangerPanelResize(1000, 28 * 50);
    Arranger.SetVisibleRange(0, 60000);
}

TWindowlessShowDocument::TWindowlessShowDocument()
    : TArrangerShowDocument(Arranger, SlideStore, CurveTable), Markers(Arranger.ShowMarkers) {
    Clear();
}

void TWindowlessShowDocument::BeginFileRead() {
    ++FileReads;
    TArrangerShowDocument::BeginFileRead();
}

void TWindowlessShowDocument::EndFileRead() {
    ++FileReadsEnded;
    TArrangerShowDocument::EndFileRead();
}

void TWindowlessShowDocument::Clear() {
    const arranger::TArrangerModel::TListUpdate update(Arranger);
    for (int32_t n = 0; n < AudioLanes; ++n) {
        arranger::TAudioPanelModel& lane = AudioLane(n);
        lane.Clear();
        lane.SetMuted(false);
        lane.SetVolume(arranger::LaneVolumeUnity);
        lane.SetPanning(0);
        AudioHeader(n)->Reset();
        AudioHeader(n)->SetTitle(lane.Title());
    }
    for (int32_t n = 0; n < SlideLanes; ++n) {
        arranger::TDiaPanelModel& lane = SlideLane(n);
        lane.Clear();
        lane.SetInActive(false);
        SlideHeader(n)->Reset();
        SlideHeader(n)->SetTitle(lane.Title());
    }
    for (int32_t n = 0; n < AuxLanes; ++n)
        AuxLane(n).Clear();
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
