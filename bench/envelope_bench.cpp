// The envelope panel with a long point list (10,000 points over a wave of
// ten million samples, as the cutter's volume view can hold): composing the
// picture and hit-testing cost only the visible part. Each case shows the
// display at 1/1000, 1/100, 1/10 and the whole of the range; the counter
// "visible" gives the points in view. The envelope of two points drawn at
// the same size is the floor: the background fill and the bevel.
#include "engine/mm_bevel.h"
#include "engine/mm_envelope_model.h"

#include <benchmark/benchmark.h>

namespace {
using namespace engine;

constexpr int32_t Samples = 10000000;
constexpr int32_t Points = 10000;

/// A cutter-sized envelope (1920 x 200) with Count points in a zigzag.
void build(TMMEnvelopeModel& env, int32_t count) {
    env.SetBounds(1920, 200);
    env.SetRange(0, Samples, 0, 32768, 16384);
    TMMEnvelopePointList& points = env.Points();
    points.BeginUpdate();
    const int32_t step = Samples / (count - 1);
    for (int32_t i = 1; i < count - 1; ++i)
        env.InsertPoint(TMMEnvelopePoint(i * step, (i * 7919) % 32768, i % 5 == 0), false);
    points.EndUpdate();
}

/// The display shows 1/range(0) of the samples, in the middle.
void showPart(TMMEnvelopeModel& env, int64_t divisor) {
    const int32_t span = int32_t(Samples / divisor);
    env.SetDisplayRangeX(Samples / 2 - span / 2, Samples / 2 + span / 2);
}

int32_t visiblePoints(const TMMEnvelopeModel& env) {
    int32_t first, last;
    env.VisibleIndexes(first, last);
    return std::min(last, env.PointCount() - 1) - std::max(first, 0) + 1;
}

void BM_PaintEnvelope(benchmark::State& state) {
    TMMEnvelopeModel env;
    build(env, int32_t(state.range(1)));
    showPart(env, state.range(0));
    const TMMBevel bevel;
    for (auto _ : state) {
        env.PaintEnvelope(&bevel);
        benchmark::ClobberMemory();
    }
    state.counters["visible"] = visiblePoints(env);
}
BENCHMARK(BM_PaintEnvelope)
    ->ArgsProduct({{1000, 100, 10, 1}, {Points}})
    ->Args({1000, 2})
    ->Unit(benchmark::kMicrosecond);

/// A pointer move over the panel: the hit test of the cursor shape.
void BM_PointAtPos(benchmark::State& state) {
    TMMEnvelopeModel env;
    build(env, Points);
    showPart(env, state.range(0));
    int32_t x = 0;
    for (auto _ : state) {
        x = (x + 37) % 1920;
        benchmark::DoNotOptimize(env.PointAtPos(x, 100));
    }
    state.counters["visible"] = visiblePoints(env);
}
BENCHMARK(BM_PointAtPos)->Arg(1000)->Arg(100)->Arg(10)->Arg(1);

/// The level at a sample, as the waveform editor reads it for every column.
void BM_ValueAt(benchmark::State& state) {
    TMMEnvelopeModel env;
    build(env, Points);
    int32_t x = 0;
    for (auto _ : state) {
        x = (x + 9973) % Samples;
        benchmark::DoNotOptimize(env.ValueAt(x));
    }
}
BENCHMARK(BM_ValueAt);

} // namespace
