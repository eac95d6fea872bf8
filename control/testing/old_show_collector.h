#pragma once
// A sink for the old show import that keeps what it is given, in place of
// the arranger's lanes and marker list: 16 slide lanes, the aux lanes and
// the markers in the order they came, the joins and the messages.

#include "control/old_show_import.h"
#include "engine/mm_marker_list.h"

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace control::testing {

class OldShowCollector : public TOldShowSink {
public:
    show::TCue* LastSlideCue(int32_t Projector) override {
        auto& lane = slideLanes.at(std::size_t(Projector));
        return lane.empty() ? nullptr : lane.back().get();
    }
    void SlideCueJoined(int32_t Projector, int32_t From, int32_t To) override {
        joins.push_back({Projector, From, To});
    }
    void AddSlideCue(int32_t Projector, const show::TCue& Cue) override {
        auto copy = std::make_unique<show::TCue>();
        copy->CopyFrom(Cue);
        slideLanes.at(std::size_t(Projector)).push_back(std::move(copy));
    }
    void AddAuxCue(int32_t Lane, const show::TAuxCue& Cue) override {
        auto& lane = auxLanes.at(std::size_t(Lane));
        lane.emplace_back().Assign(&Cue);
    }
    void AddMarker(const engine::TMMMarker& Marker) override { markers.push_back(Marker); }
    void ShowMessage(std::string_view Text) override { messages.emplace_back(Text); }

    struct Join {
        int32_t projector, from, to;
        bool operator==(const Join&) const = default;
    };

    std::array<std::vector<std::unique_ptr<show::TCue>>, 16> slideLanes;
    std::array<std::vector<show::TAuxCue>, 4> auxLanes;
    std::vector<engine::TMMMarker> markers;
    std::vector<Join> joins;
    std::vector<std::string> messages;
};

} // namespace control::testing
