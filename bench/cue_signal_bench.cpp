// The cue-signal writers run on the audio thread for every 200 ms buffer
// (8820 frames) of playback and mixdown, beside the mixer. Each mode's cost
// per buffer must stay well under 1 ms on a 2-hour show of 5000 slide cues
// with aux cues and trigger markers.
#include "control/cue_signal.h"
#include "control/testing/compiled_show.h"
#include "show/show_snapshot.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int32_t kShowLength = 2 * 3600 * 1000; // ms

struct BenchShow {
    control::testing::TCompiledShow Compiled{
        {.Show = {.Seed = 1, .CueCount = 5000, .Duration = kShowLength},
         .AuxCueCount = 500,
         .MarkerCount = 50}};
    show::TShowSnapshotStore Store;

    BenchShow() {
        Store.Publish(show::MakeShowSnapshot(Compiled.Show.ListPointers(), Compiled.Aux,
                                             Compiled.Show.Curves));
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
    sources.Markers = &shown.Compiled.Markers;
    sources.Events = &shown.Compiled.List;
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
