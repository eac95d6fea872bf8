/*
 * Maps a flat lane index onto the three typed pointer arrays of TArrangerParts, checks that a set
 * has no null pointer, and builds a windowless set of owned models. TWindowlessParts points
 * m_parts at its plain strip members directly. Lanes and headers are created on the heap one by
 * one and their raw pointers copied into m_parts, so the pointers stay valid for as long as the
 * TWindowlessParts lives.
 */
#include "arranger/arranger_parts.h"

#include <algorithm>

namespace arranger {

TLanePanelModel* TArrangerParts::Lane(int32_t Index) const {
    // Example: Index 10 is at least FirstSlideLane (8) and below FirstAuxLane (24), so the result
    // is SlideLanes[2]; Index 25 gives AuxLanes[1]; -1 and 28 give null.
    if (Index < 0 || Index >= LaneCount)
        return nullptr;
    if (Index < FirstSlideLane)
        return AudioLanes[std::size_t(Index)];
    if (Index < FirstAuxLane)
        return SlideLanes[std::size_t(Index - FirstSlideLane)];
    return AuxLanes[std::size_t(Index - FirstAuxLane)];
}

bool TArrangerParts::Complete() const {
    const auto all = [](const auto& list) {
        // True when no entry of one fixed-size array is null; it is applied to each of the six
        // lane and header arrays.
        return std::all_of(list.begin(), list.end(), [](const auto* p) { return p != nullptr; });
    };
    return HorScrollPanel && VertScrollPanel && LocatorPanel1 && TimePanel && LocatorPanel2 &&
           ArrangerDummy && ButtonPanel && all(AudioLanes) && all(SlideLanes) &&
           all(AuxLanes) && all(AudioHeaders) && all(SlideHeaders) && all(AuxHeaders);
}

TWindowlessParts::TWindowlessParts() {
    m_parts.HorScrollPanel = &m_horScroll;
    m_parts.VertScrollPanel = &m_vertScroll;
    m_parts.LocatorPanel1 = &m_locator1;
    m_parts.TimePanel = &m_time;
    m_parts.LocatorPanel2 = &m_locator2;
    m_parts.ArrangerDummy = &m_dummy;
    m_parts.ButtonPanel = &m_buttons;
    // A lane and its header are created in the same pass, so index i of a lane array and index i
    // of its header array belong together.
    for (std::size_t i = 0; i < m_audio.size(); ++i) {
        m_audio[i] = std::make_unique<TAudioPanelModel>();
        m_parts.AudioLanes[i] = m_audio[i].get();
        m_audioHeaders[i] = std::make_unique<TAudioStatusModel>();
        m_parts.AudioHeaders[i] = m_audioHeaders[i].get();
    }
    for (std::size_t i = 0; i < m_slide.size(); ++i) {
        m_slide[i] = std::make_unique<TDiaPanelModel>();
        m_parts.SlideLanes[i] = m_slide[i].get();
        // Slide and aux headers share one model type and differ only by the kind passed here.
        m_slideHeaders[i] = std::make_unique<TLaneStatusModel>(TLaneStatusKind::Slide);
        m_parts.SlideHeaders[i] = m_slideHeaders[i].get();
    }
    for (std::size_t i = 0; i < m_aux.size(); ++i) {
        m_aux[i] = std::make_unique<TAuxPanelModel>();
        m_parts.AuxLanes[i] = m_aux[i].get();
        m_auxHeaders[i] = std::make_unique<TLaneStatusModel>(TLaneStatusKind::Aux);
        m_parts.AuxHeaders[i] = m_auxHeaders[i].get();
    }
}

TWindowlessParts::~TWindowlessParts() = default;

} // namespace arranger
