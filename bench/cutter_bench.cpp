// The cutter on a 10-minute 16-bit stereo 44.1 kHz wave (about 106 MB):
// Delete and Paste, each writing its new wave and building its overview,
// beside sox doing the same cut and join in the same run (goal: within
// twice sox's time); and one repaint of the main view 3840 pixels wide,
// lines and spikes, over the whole wave and zoomed in (goal: under 10 ms).
// Real time: the page cache is part of what is measured, as for the user.
#include "cutter/cutter_document.h"
#include "cutter/wave_editor_model.h"

#include "engine/mm_envelope_model.h"
#include "engine/wave_io.h"
#include "bench/bench_folder.h"
#include "bench/sweep_wave.h"
#include "platform/main_thread.h"
#include "platform/testing/run_program.h"
#include "platform/volume.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;
using namespace cutter;
using platform::testsupport::runProgram;

constexpr int32_t Rate = 44100;
constexpr int32_t Frames = Rate * 600;
// The edits: delete a minute from the middle, paste a minute into it.
constexpr int32_t DeleteStart = Rate * 200;
constexpr int32_t DeleteEnd = Rate * 260;
constexpr int32_t PastePoint = Rate * 300;

const fs::path& benchDir() {
    static const fs::path& dir = []() -> const fs::path& {
        const fs::path& d = benchsupport::BenchFolder("cutter-bench");
        platform::setMainThread();
        platform::setVolumeHooks({{}, [](const fs::path&) { return platform::VolumeKind::Fixed; }});
        return d;
    }();
    return dir;
}

const fs::path& tenMinutes() {
    static const fs::path p = [] {
        const fs::path file = benchDir() / "ten.wav";
        benchsupport::WriteSweepWave(file, Frames, Rate);
        return file;
    }();
    return p;
}

/// A cutter on the ten minutes, with a minute in its clipboard.
struct Cutter {
    engine::TMMEnvelopeModel envelope;
    TCutterDocument document{envelope};
    TCutterDocumentView view;
    Cutter() {
        document.SetView(&view);
        document.OpenFile(tenMinutes().string());
    }
};

void BM_CutterDelete(benchmark::State& state) {
    Cutter cutter;
    for (auto _ : state) {
        if (!cutter.document.Delete(DeleteStart, DeleteEnd))
            state.SkipWithError("Delete failed");
        state.PauseTiming();
        cutter.document.Undo();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CutterDelete)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_SoxDelete(benchmark::State& state) {
    const std::string out = (benchDir() / "sox-delete.wav").string();
    for (auto _ : state) {
        if (runProgram({"sox", tenMinutes().string(), out, "trim", "0", "=" + std::to_string(DeleteStart) + "s",
                        "=" + std::to_string(DeleteEnd) + "s"})
                .exitCode != 0)
            state.SkipWithError("sox failed");
    }
}
BENCHMARK(BM_SoxDelete)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_CutterPaste(benchmark::State& state) {
    Cutter cutter;
    cutter.document.Copy(DeleteStart, DeleteEnd);
    for (auto _ : state) {
        if (!cutter.document.Paste(PastePoint))
            state.SkipWithError("Paste failed");
        state.PauseTiming();
        cutter.document.Undo();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CutterPaste)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_SoxPaste(benchmark::State& state) {
    const std::string in = tenMinutes().string();
    const fs::path dir = benchDir();
    const std::string clip = (dir / "sox-clip.wav").string();
    runProgram({"sox", in, clip, "trim", std::to_string(DeleteStart) + "s", "=" + std::to_string(DeleteEnd) + "s"});
    for (auto _ : state) {
        const std::string a = (dir / "sox-a.wav").string(), b = (dir / "sox-b.wav").string();
        const bool ok =
            runProgram({"sox", in, a, "trim", "0", "=" + std::to_string(PastePoint) + "s"}).exitCode == 0 &&
            runProgram({"sox", in, b, "trim", std::to_string(PastePoint) + "s"}).exitCode == 0 &&
            runProgram({"sox", a, clip, b, (dir / "sox-paste.wav").string()}).exitCode == 0;
        if (!ok)
            state.SkipWithError("sox failed");
    }
}
BENCHMARK(BM_SoxPaste)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

/// One repaint of the main view, 3840 x 300: arg 0 lines or 1 spikes, arg 1
/// the span shown in samples (0: the whole wave).
void BM_MainViewRepaint(benchmark::State& state) {
    static engine::TMMEnhancedWave wave;
    if (wave.FileName().empty())
        wave.SetFileName(tenMinutes().string());
    engine::TMMEnvelopeModel envelope;
    TMMWaveEditorModel editor;
    editor.SetBounds(3840, 300);
    editor.SetScreenWidth(3840);
    editor.SetCorralLocator(false);
    editor.SetEnvelope(&envelope);
    editor.SetWave(wave);
    envelope.InsertPoint(engine::TMMEnvelopePoint(Frames / 3, 8000, false), false);
    envelope.InsertPoint(engine::TMMEnvelopePoint(Frames / 2, 30000, false), false);
    editor.SetKind(state.range(0) ? TMMWaveEditorKind::ekSpikes : TMMWaveEditorKind::ekLines);
    if (state.range(1) > 0)
        editor.SetDisplayRangeX(Frames / 2, Frames / 2 + int32_t(state.range(1)));
    editor.SetSelection(Frames / 2, Frames / 2 + Rate, true);
    for (auto _ : state) {
        editor.PaintEditor(nullptr, engine::clWhite, engine::clSilver, engine::clGray);
        benchmark::DoNotOptimize(editor.Canvas().Bits());
    }
}
BENCHMARK(BM_MainViewRepaint)
    ->ArgsProduct({{0, 1}, {0, Rate * 10, 3840}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

/// Reading the display data for a new visible range and repainting: what a
/// scroll or zoom costs.
void BM_MainViewScroll(benchmark::State& state) {
    static engine::TMMEnhancedWave wave;
    if (wave.FileName().empty())
        wave.SetFileName(tenMinutes().string());
    TMMWaveEditorModel editor;
    editor.SetBounds(3840, 300);
    editor.SetScreenWidth(3840);
    editor.SetWave(wave);
    const int32_t span = int32_t(state.range(0));
    int32_t start = 0;
    for (auto _ : state) {
        start = (start + span / 3) % (Frames - span);
        editor.SetDisplayRangeX(start, start + span);
        editor.PaintEditor(nullptr, engine::clWhite, engine::clSilver, engine::clGray);
    }
}
BENCHMARK(BM_MainViewScroll)->Arg(Rate * 60)->Arg(3840 * 2)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
