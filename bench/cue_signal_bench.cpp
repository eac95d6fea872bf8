// The cue-signal writers run on the audio thread for every 200 ms buffer
// (8820 frames) of playback and mixdown, beside the mixer. Each mode's cost
// per buffer must stay well under 1 ms on a 2-hour show of 5000 slide cues
// with aux cues and trigger markers.
#include "control/controller_events.h"
#include "control/cue_signal.h"
#include "engine/mm_marker_list.h"
#include "show/aux_cue.h"
#include "show/aux_list.h"
#include "show/show_snapshot.h"
#include "show/testing/generated_show.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int32_t kShowLength = 2 * 3600 * 1000; // ms

struct BenchShow {
    show::testing::TGeneratedShow Cues{{.Seed = 1, .CueCount = 5000, .Duration = kShowLength}};
    std::vector<std::unique_ptr<show::TAuxCue>> AuxCues;
    show::TAuxList Aux;
    engine::TMMMarkerList Markers;
    show::TShowSnapshotStore Store;
    control::TKlx3List Events;

    BenchShow() {
        std::mt19937 rng(1);
        auto between = [&](int32_t lo, int32_t hi) {
            return std::uniform_int_distribution<int32_t>(lo, hi)(rng);
        };
        for (int32_t n = 0; n < 500; ++n) {
            auto c = std::make_unique<show::TAuxCue>();
            c->SetTime(between(0, kShowLength));
            c->RelayMask = between(0, 0xFFFF);
            c->RelayOn = between(0, 1) == 1;
            c->DimmerMask = between(0, 1) == 1 ? between(1, 0xFFFF) : 0;
            c->Level = int16_t(between(0, 1000));
            c->Rate = between(0, 100);
            Aux.Add(c.get());
            AuxCues.push_back(std::move(c));
        }
        Aux.SortByTime();
        Aux.FillChannelArrays();
        for (int32_t n = 0; n < 50; ++n) {
            engine::TMMMarker m;
            m.ID = n + 1;
            m.Offset = between(0, kShowLength);
            m.Flags = engine::MarkerHasRemoteCode;
            m.RemoteCode = uint32_t(between(1, 2)) << 24 | uint32_t(between(0, 4)) << 16 |
                           uint32_t(between(1, 99));
            Markers.AddMarker(m);
        }
        Store.Publish(show::MakeShowSnapshot(Cues.ListPointers(), Aux, Cues.Curves));
        Events = control::TKlx3List(Cues.ListPointers(), Aux, &Markers);
    }
};

BenchShow& benchShow() {
    static BenchShow shown;
    return shown;
}

enum class Mode { TimeCode, Packets, PacketsAt, Words, WordsAt, Track, TrackAt };

void BM_CueSignalBuffer(benchmark::State& state) {
    const Mode mode = Mode(state.range(0));
    BenchShow& shown = benchShow();
    control::TCueSignalEncoder encoder;
    control::TCueSignalSources sources;
    sources.Show = &shown.Store;
    sources.Markers = &shown.Markers;
    sources.Events = &shown.Events;
    std::vector<uint8_t> buffer(control::CueSignalBufferBytes, 0x5A);
    int32_t position = kShowLength / 3;
    encoder.StartCueSignal(position, control::CueSignalBufferSlots, sources);
    for (auto _ : state) {
        switch (mode) {
        case Mode::TimeCode:
            encoder.EncodeLtcFrames(buffer);
            break;
        case Mode::Packets:
            encoder.EncodeStatePackets(buffer);
            break;
        case Mode::PacketsAt:
            encoder.EncodeStatePacketsAt(buffer, position);
            break;
        case Mode::Words:
            encoder.EncodeCueWords(buffer);
            break;
        case Mode::WordsAt:
            encoder.EncodeCueWordsAt(buffer, position);
            break;
        case Mode::Track:
            encoder.EncodeQuintaloFrames(buffer, false);
            break;
        case Mode::TrackAt:
            encoder.EncodeQuintaloFramesAt(buffer, false, position);
            break;
        }
        benchmark::DoNotOptimize(buffer.data());
        position += 200;
        // A running writer that has passed the show's end starts again.
        if (position > kShowLength) {
            position = kShowLength / 3;
            state.PauseTiming();
            encoder.StartCueSignal(position, control::CueSignalBufferSlots, sources);
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_CueSignalBuffer)
    ->ArgName("mode")
    ->Arg(int(Mode::TimeCode))
    ->Arg(int(Mode::Packets))
    ->Arg(int(Mode::PacketsAt))
    ->Arg(int(Mode::Words))
    ->Arg(int(Mode::WordsAt))
    ->Arg(int(Mode::Track))
    ->Arg(int(Mode::TrackAt))
    ->Unit(benchmark::kMicrosecond);

} // namespace
