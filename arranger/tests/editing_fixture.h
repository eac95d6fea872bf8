#pragma once
// What the tests of the arranger's mouse editing share: a window that
// answers the editing's questions from a queue and records the rest, and
// an arranger without windows with its editing on a slide store of its own.

#include "arranger/arranger_editing.h"
#include "arranger/tests/arranger_fixture.h"

#include <deque>
#include <string>
#include <vector>

namespace arrangertest {

/// The window as the editing sees it: questions answered from a queue,
/// everything else recorded.
struct RecordingHost : arranger::TArrangerEditHost {
    std::deque<arranger::TAnswer> answers;
    std::vector<std::string> questions;
    std::vector<std::string> messages;
    std::vector<std::string> calls;
    int32_t beeps = 0;
    int32_t bandChanges = 0;

    void Ask(const std::string& Text, arranger::TButtons, std::function<void(arranger::TAnswer)> Done) override {
        questions.push_back(Text);
        const arranger::TAnswer answer = answers.empty() ? arranger::TAnswer::Cancel : answers.front();
        if (!answers.empty())
            answers.pop_front();
        Done(answer);
    }
    void Inform(const std::string& Text, bool) override { messages.push_back(Text); }
    void Beep() override { ++beeps; }
    void ShowEventEditor(int32_t L, int32_t I) override { call("event", L, I); }
    void ShowAuxEditor(int32_t L, int32_t I) override { call("aux", L, I); }
    void EditSampleInCutter(int32_t L, int32_t I) override { call("cutter", L, I); }
    void ShowTrackDialog(int32_t L) override { call("track", L, 0); }
    void ShowMarkerEditor(int32_t I, int32_t T) override { call("marker", I, T); }
    void FindMarker() override { calls.push_back("find"); }
    void ShowMarkerPopup(arranger::TBasePanelModel&, int32_t X, int32_t) override { call("markerPopup", X, 0); }
    void BeginLaneDrag(int32_t L) override { call("laneDrag", L, 0); }
    void BeginWaveDrag() override { calls.push_back("waveDrag"); }
    void BandChanged() override { ++bandChanges; }

    void call(const char* What, int32_t A, int32_t B) {
        calls.push_back(std::string(What) + " " + std::to_string(A) + " " + std::to_string(B));
    }
};

class EditingTest : public ArrangerTest {
protected:
    void SetUp() override {
        ArrangerTest::SetUp();
        editing = std::make_unique<arranger::TArrangerEditing>(*model, main, host, dias, show::Settings);
        arranger::GridDragTray = -1;
        arranger::GridDragSlot = -1;
    }
    void TearDown() override {
        editing.reset();
        ArrangerTest::TearDown();
        arranger::GridDragTray = -1;
        arranger::GridDragSlot = -1;
    }

    arranger::TLanePanelModel& lane(int32_t Index) { return model->Lane(Index); }
    arranger::TDiaPanelModel& slides(int32_t N) { return model->SlideLane(N); }
    /// The column of time T on lane Index.
    int32_t x(int32_t Index, int32_t T) { return lane(Index).TimeToX(T); }
    /// A press and release on the element at T of lane Index (Shift keeps
    /// the selection as it is).
    void click(int32_t Index, int32_t T, engine::TShiftState Shift = 0) {
        lanetest::press(lane(Index), x(Index, T), 25, Shift);
        lanetest::release(lane(Index), x(Index, T), 25);
    }
    arranger::TArrangerCommands& commands() { return editing->Commands(); }
    arranger::TArrangerDragDrop& drops() { return editing->DragDrop(); }

    RecordingHost host;
    show::TDias dias;
    std::unique_ptr<arranger::TArrangerEditing> editing;
};

} // namespace arrangertest
