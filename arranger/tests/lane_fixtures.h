#pragma once
// What the lane tests share: wave files of a given length for samples,
// slide cues and aux cues built in one line, and a recorder of the spans a
// lane redraws.

#include "arranger/lane_panel_model.h"
#include "engine/tests/wave_fixtures.h"
#include "show/aux_cue.h"
#include "show/cue.h"
#include "show/sample.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace lanetest {

/// A 16-bit stereo wave at 44100 Hz of Ms milliseconds (a slow ramp, so a
/// waveform has something to show), written once per length.
inline std::filesystem::path waveOfLength(int32_t Ms) {
    const std::filesystem::path p =
        wavetest::scratchDir("lanes") / ("w" + std::to_string(Ms) + ".wav");
    if (!std::filesystem::exists(p)) {
        const std::size_t frames = std::size_t(int64_t{Ms} * 44100 / 1000);
        wavetest::Bytes data;
        data.reserve(frames * 4);
        for (std::size_t i = 0; i < frames; ++i) {
            const auto v = static_cast<uint16_t>(int16_t((int64_t(i) * 37) % 20000 - 10000));
            wavetest::put16(data, v);
            wavetest::put16(data, v);
        }
        EXPECT_EQ(wavetest::writeWave(p, 16, 2, 44100, data), engine::WaveIOOk);
    }
    return p;
}

/// A sample template: a wave of LengthMs placed at Start, fades of FadeIn
/// and FadeOut ms.
inline void placeSample(show::TSample& Sample, int32_t Start, int32_t LengthMs,
                        int32_t FadeIn = 0, int32_t FadeOut = 0) {
    Sample.SetFileName(waveOfLength(LengthMs).string());
    Sample.SetTimes(Start, Start + FadeIn, show::UnsetFadeOutStart);
    Sample.SetTimes(-1, -1, Sample.GetEndTime() - FadeOut);
}

/// A slide cue with its four times.
inline show::TCue cueAt(int32_t Start, int32_t FadeInEnd, int32_t FadeOutStart, int32_t End,
                        bool Connect = false) {
    show::TCue c;
    c.SetTimes(Start, FadeInEnd, End, FadeOutStart);
    c.Connect = Connect;
    return c;
}

inline show::TAuxCue auxAt(int32_t Time) {
    show::TAuxCue c;
    c.Time = Time;
    return c;
}

/// The spans a lane redrew, in order.
struct SpanRecorder {
    std::vector<std::pair<int32_t, int32_t>> spans;
    int32_t countChanges = 0;
    void attach(arranger::TLanePanelModel& Lane) {
        Lane.OnSpanChanged = [this](arranger::TMediaPanelModel&, int32_t from, int32_t to) {
            spans.push_back({from, to});
        };
        Lane.OnCountChanged = [this](arranger::TMediaPanelModel&) { ++countChanges; };
    }
    void clear() {
        spans.clear();
        countChanges = 0;
    }
};

/// A lane's window as the tests see it: what it was asked to do.
struct RecordingView : arranger::TLaneView {
    int32_t dragDrops = 0;
    std::vector<std::pair<int32_t, int32_t>> popups;
    void BeginDragDrop() override { ++dragDrops; }
    void ShowPopup(int32_t X, int32_t Y) override { popups.push_back({X, Y}); }
};

/// Lanes wired together as the arranger wires them: a selection on one
/// clears the others, move limits are gathered over all of them and a
/// selection move moves them all.
struct LaneGroup {
    std::vector<arranger::TMediaPanelModel*> lanes;
    void wire() {
        for (arranger::TMediaPanelModel* lane : lanes) {
            lane->OnGlobalSelect = [this](arranger::TMediaPanelModel& sender, bool state,
                                          int32_t initiator) {
                for (arranger::TMediaPanelModel* l : lanes)
                    l->SelectAll(state, l == &sender ? initiator : -1);
            };
            lane->OnPolyMoveQuery = [this](arranger::TMediaPanelModel&, int32_t& count,
                                           int32_t& min, int32_t& max) {
                for (arranger::TMediaPanelModel* l : lanes)
                    l->GetMoveLimits(count, min, max);
            };
            lane->OnPolyMove = [this](arranger::TMediaPanelModel&, int32_t diff, bool moving) {
                for (arranger::TMediaPanelModel* l : lanes)
                    l->MoveSelected(diff, moving);
            };
        }
    }
};

// The mouse as a window forwards it: left button unless said otherwise.
inline void press(arranger::TBasePanelModel& Lane, int32_t X, int32_t Y,
                  engine::TShiftState Shift = 0,
                  engine::TMouseButton Button = engine::TMouseButton::mbLeft) {
    const engine::TShiftState held =
        Button == engine::TMouseButton::mbLeft ? engine::ssLeft : engine::ssRight;
    Lane.MouseDown(Button, engine::TShiftState(Shift | held), X, Y);
}
inline void moveTo(arranger::TBasePanelModel& Lane, int32_t X, int32_t Y,
                   engine::TShiftState Shift = engine::ssLeft) {
    Lane.MouseMove(Shift, X, Y);
}
inline void release(arranger::TBasePanelModel& Lane, int32_t X, int32_t Y,
                    engine::TMouseButton Button = engine::TMouseButton::mbLeft) {
    Lane.MouseUp(Button, 0, X, Y);
}
/// Press, move and release.
inline void dragFromTo(arranger::TBasePanelModel& Lane, int32_t X1, int32_t Y1, int32_t X2,
                       int32_t Y2, engine::TShiftState Shift = 0) {
    press(Lane, X1, Y1, Shift);
    moveTo(Lane, X2, Y2, engine::TShiftState(Shift | engine::ssLeft));
    release(Lane, X2, Y2);
}

} // namespace lanetest
