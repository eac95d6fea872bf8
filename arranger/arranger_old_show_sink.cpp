#include "arranger/arranger_old_show_sink.h"

#include "arranger/aux_panel_model.h"
#include "arranger/dia_panel_model.h"
#include "engine/mm_marker_list.h"

namespace arranger {

namespace {

/// The import puts relays switched on on the first aux lane and relays
/// switched off on the second.
constexpr int32_t ImportAuxLanes = 2;

} // namespace

TArrangerOldShowSink::TArrangerOldShowSink(TArrangerModel& Model)
    : m_model(Model), m_update(Model) {}

TArrangerOldShowSink::~TArrangerOldShowSink() {
    // Inside the update: each kind is marked for the one rebuild at its end
    // (a join adds nothing, so the lanes' counts would not mark it).
    if (m_slideCuesChanged)
        m_model.LaneElementsEdited(true);
    if (m_auxCuesChanged)
        m_model.LaneElementsEdited(false);
}

show::TCue* TArrangerOldShowSink::LastSlideCue(int32_t Projector) {
    const TDiaPanelModel& lane = m_model.SlideLane(Projector);
    // The last cue may grow past its end: nothing on the lane lies behind it.
    return lane.GetCue(lane.GetCount() - 1);
}

void TArrangerOldShowSink::SlideCueJoined(int32_t Projector, int32_t From, int32_t To) {
    m_model.SlideLane(Projector).RedrawRange(From, To);
    m_slideCuesChanged = true;
}

void TArrangerOldShowSink::AddSlideCue(int32_t Projector, const show::TCue& Cue) {
    if (m_model.SlideLane(Projector).AddCue(Cue))
        m_slideCuesChanged = true;
    else
        ++m_refused;
}

void TArrangerOldShowSink::AddAuxCue(int32_t Lane, const show::TAuxCue& Cue) {
    if (Lane < 0 || Lane >= ImportAuxLanes)
        return;
    m_model.AuxLane(Lane).AddCue(Cue);
    m_auxCuesChanged = true;
}

void TArrangerOldShowSink::AddMarker(const engine::TMMMarker& Marker) {
    engine::TMMMarkerList& markers = m_model.ShowMarkers;
    if (!m_markerUpdate)
        m_markerUpdate.emplace(markers);
    engine::TMMMarker added = Marker;
    // Each ID is drawn after the marker before it was added (NewID).
    added.ID = markers.NewID();
    added.NextID = 0;
    markers.AddMarker(added);
}

void TArrangerOldShowSink::ShowMessage(std::string_view Text) {
    m_messages.emplace_back(Text);
}

std::string TArrangerOldShowSink::Messages() const {
    std::string text;
    for (const std::string& message : m_messages) {
        if (!text.empty())
            text += '\n';
        text += message;
    }
    if (m_refused > 0) {
        if (!text.empty())
            text += '\n';
        text += std::to_string(m_refused) +
                " slide cues overlapped cues of the show and were left out.";
    }
    return text;
}

std::string ImportOldShowIntoArranger(const std::filesystem::path& FileName,
                                      TArrangerModel& Model, show::TDias& Slides) {
    TArrangerOldShowSink sink(Model);
    control::ImportOldShowFile(FileName, Slides, sink);
    return sink.Messages();
}

} // namespace arranger
