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

} // namespace lanetest
