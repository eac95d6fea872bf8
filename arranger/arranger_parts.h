#pragma once
// The strips, lanes, headers and lane buttons the arranger keeps on one
// time range and one locator, as their Qt-free models. TArrangerParts only
// points at them: in the show program the arranger window's controls own
// them (each control owns its model); TWindowlessParts owns a plain set for
// the arranger without windows (tests, benchmarks, the project files'
// tools). Main thread only.

#include "arranger/audio_panel_model.h"
#include "arranger/aux_panel_model.h"
#include "arranger/base_panel_model.h"
#include "arranger/button_panel_model.h"
#include "arranger/dia_panel_model.h"
#include "arranger/scroll_panel_model.h"
#include "arranger/status_panel_model.h"
#include "arranger/time_panel_model.h"

#include <array>
#include <cstdint>
#include <memory>

namespace arranger {

inline constexpr int32_t AudioLaneCount = 8;
inline constexpr int32_t SlideLaneCount = 16;
inline constexpr int32_t AuxLaneCount = 4;
inline constexpr int32_t LaneCount = AudioLaneCount + SlideLaneCount + AuxLaneCount;
/// Lane indexes: 0..7 audio, 8..23 slide (projector = index - 8), 24..27 aux.
inline constexpr int32_t FirstSlideLane = AudioLaneCount;
inline constexpr int32_t FirstAuxLane = AudioLaneCount + SlideLaneCount;

/// Not owned; every pointer is set before the arranger model takes them.
struct TArrangerParts {
    TScrollPanelModel* HorScrollPanel = nullptr;  ///< the shown time span
    TScrollPanelModel* VertScrollPanel = nullptr; ///< the shown lanes
    TBasePanelModel* LocatorPanel1 = nullptr;     ///< the marker strip
    TTimePanelModel* TimePanel = nullptr;         ///< the time ruler
    TBasePanelModel* LocatorPanel2 = nullptr;     ///< the thin locator strip
    TBasePanelModel* ArrangerDummy = nullptr;     ///< the filler below the lanes
    TButtonPanelModel* ButtonPanel = nullptr;
    std::array<TAudioPanelModel*, AudioLaneCount> AudioLanes{};
    std::array<TDiaPanelModel*, SlideLaneCount> SlideLanes{};
    std::array<TAuxPanelModel*, AuxLaneCount> AuxLanes{};
    std::array<TAudioStatusModel*, AudioLaneCount> AudioHeaders{};
    std::array<TLaneStatusModel*, SlideLaneCount> SlideHeaders{};
    std::array<TLaneStatusModel*, AuxLaneCount> AuxHeaders{};

    /// Lane 0..27 by its index (null outside).
    TLanePanelModel* Lane(int32_t Index) const;
    /// Every pointer is set.
    bool Complete() const;
};

/// A whole set of the arranger's parts without windows.
class TWindowlessParts {
public:
    TWindowlessParts();
    ~TWindowlessParts();
    TWindowlessParts(const TWindowlessParts&) = delete;
    TWindowlessParts& operator=(const TWindowlessParts&) = delete;

    const TArrangerParts& Parts() const { return m_parts; }

private:
    TArrangerParts m_parts;
    TScrollPanelModel m_horScroll;
    TScrollPanelModel m_vertScroll;
    TBasePanelModel m_locator1;
    TTimePanelModel m_time;
    TBasePanelModel m_locator2;
    TBasePanelModel m_dummy;
    TButtonPanelModel m_buttons;
    std::array<std::unique_ptr<TAudioPanelModel>, AudioLaneCount> m_audio;
    std::array<std::unique_ptr<TDiaPanelModel>, SlideLaneCount> m_slide;
    std::array<std::unique_ptr<TAuxPanelModel>, AuxLaneCount> m_aux;
    std::array<std::unique_ptr<TAudioStatusModel>, AudioLaneCount> m_audioHeaders;
    std::array<std::unique_ptr<TLaneStatusModel>, SlideLaneCount> m_slideHeaders;
    std::array<std::unique_ptr<TLaneStatusModel>, AuxLaneCount> m_auxHeaders;
};

} // namespace arranger
