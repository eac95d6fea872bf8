/*
 * Stands in for the editors' host in tests: it owns eight audio lanes with their headers, sixteen
 * slide lanes, four aux lanes and a marker list, tagged 0..7, 8..23 and 24..27 in that order. Each
 * request an editor makes of the arranger or the main window is appended to calls as a short text,
 * and take() hands the list over and empties it. Playback state, the visible range and the range
 * end are plain fields a test sets before it drives an editor.
 */
#pragma once
// A host for the editors in tests: plain lanes and headers, a marker list,
// and a record of what the editors asked of the arranger and the main
// window.

#include "arranger/audio_panel_model.h"
#include "arranger/aux_panel_model.h"
#include "arranger/dia_panel_model.h"
#include "arranger/editor_host.h"
#include "arranger/status_panel_model.h"
#include "engine/mm_marker_list.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace arranger::testing {

class TFakeEditorHost : public TEditorHost {
public:
    // Gives each lane the tag of its kind's block: audio N gets N, slide N gets 8 + N, aux N gets
    // 24 + N. Each audio header gets the same tag as its lane.
    TFakeEditorHost() {
        for (int32_t n = 0; n < 8; ++n) {
            audio[std::size_t(n)] = std::make_unique<TAudioPanelModel>();
            audio[std::size_t(n)]->Tag = n;
            headers[std::size_t(n)].Tag = n;
        }
        for (int32_t n = 0; n < 16; ++n) {
            slide[std::size_t(n)] = std::make_unique<TDiaPanelModel>();
            slide[std::size_t(n)]->Tag = 8 + n;
        }
        for (int32_t n = 0; n < 4; ++n) {
            aux[std::size_t(n)] = std::make_unique<TAuxPanelModel>();
            aux[std::size_t(n)]->Tag = 24 + n;
        }
    }

    // Every lane and header lookup answers null for an index outside its block, so audio 8 or
    // slide 16 finds nothing rather than reading past the array.
    TAudioPanelModel* AudioLane(int32_t N) override {
        return N >= 0 && N < 8 ? audio[std::size_t(N)].get() : nullptr;
    }
    TAudioStatusModel* AudioHeader(int32_t N) override {
        return N >= 0 && N < 8 ? &headers[std::size_t(N)] : nullptr;
    }
    TDiaPanelModel* SlideLane(int32_t N) override {
        return N >= 0 && N < 16 ? slide[std::size_t(N)].get() : nullptr;
    }
    TAuxPanelModel* AuxLane(int32_t N) override {
        return N >= 0 && N < 4 ? aux[std::size_t(N)].get() : nullptr;
    }
    // Hands out the one marker list by reference, so what an editor adds or removes stays there
    // for the test to check.
    engine::TMMMarkerList& Markers() override { return markers; }

    void SetLocator(int32_t Ms) override { calls.push_back("locator " + std::to_string(Ms)); }
    void ScrollToShow(int32_t Ms) override { calls.push_back("show " + std::to_string(Ms)); }
    int32_t VisibleFrom() const override { return visibleFrom; }
    int32_t VisibleTo() const override { return visibleTo; }
    int32_t RangeEnd() const override { return rangeEnd; }
    void BuildAllCueLists() override { calls.push_back("cue lists"); }
    void BuildAuxList() override { calls.push_back("aux list"); }
    void PublishCurves() override { calls.push_back("publish curves"); }
    void RepaintSlideLanes() override { calls.push_back("repaint slide lanes"); }
    void EditMarker(int32_t Index) override {
        calls.push_back("edit marker " + std::to_string(Index));
    }

    void SetProjectModified() override { calls.push_back("modified"); }
    // Playing and CanStartPlayback only read the fields, so a test sets playing or canStart to
    // pick the branch an editor takes.
    bool Playing() const override { return playing; }
    bool CanStartPlayback() const override { return canStart; }
    // Stop and start also flip playing, so a later Playing() sees the change, just as a host with
    // real playback would.
    void StopPlayback() override {
        playing = false;
        calls.push_back("stop");
    }
    void StartPlayback() override {
        playing = true;
        calls.push_back("play");
    }
    void SetMixerEndTime(int32_t Ms) override { calls.push_back("end " + std::to_string(Ms)); }
    // Records the key and then sets it to 0 through the reference.
    void HandlePlayKeys(uint16_t& Key) override {
        calls.push_back("key " + std::to_string(Key));
        Key = 0;
    }

    /// The calls since the last take, emptied.
    std::vector<std::string> take() { return std::exchange(calls, {}); }

    std::array<std::unique_ptr<TAudioPanelModel>, 8> audio;
    std::array<TAudioStatusModel, 8> headers;
    std::array<std::unique_ptr<TDiaPanelModel>, 16> slide;
    std::array<std::unique_ptr<TAuxPanelModel>, 4> aux;
    engine::TMMMarkerList markers;
    std::vector<std::string> calls;
    // The visible window opens on 0..60000 ms, and the range ends at 1800000 ms.
    int32_t visibleFrom = 0;
    int32_t visibleTo = 60000;
    int32_t rangeEnd = 1800000;
    bool playing = false;
    bool canStart = true;
};

} // namespace arranger::testing
