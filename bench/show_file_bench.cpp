// Saving and opening a large project through the arranger without windows:
// 20,000 lines (5000 slide cues on 16 lanes, 4000 slides filling the
// trays, 2000 named and commented markers, 4923 aux cues). Opening it must
// take under 100 ms; saving includes the atomic replace and the backup.
#include "bench/bench_folder.h"
#include "control/show_file.h"
#include "control/show_file_lines.h"
#include "control/testing/windowless_show_document.h"
#include "platform/main_thread.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

namespace {
namespace fs = std::filesystem;
using control::testing::TWindowlessShowDocument;

// After a load, ElementCount must equal SlideCues + AuxCues (5000 + 4923 = 9923); markers are not
// part of that count.
constexpr int32_t SlideCues = 5000;
constexpr int32_t Markers = 2000;
constexpr int32_t AuxCues = 4923;

const fs::path& benchDir() { return benchsupport::BenchFolder("show-file-bench"); }

/// The show: every tray slot but 0 holds a slide, each slide lane plays
/// its projector's slides in turn, markers and aux cues spread over it.
void build(TWindowlessShowDocument& Doc) {
    // 16 trays × slots 1..250 gives 4000 slides. The id 0x10000 + tray * 256 + slot stays distinct
    // because slot never reaches 256.
    for (int32_t tray = 0; tray < 16; ++tray)
        for (int32_t slot = 1; slot <= 250; ++slot) {
            auto dia = std::make_shared<show::TDia>(uint32_t(0x10000 + tray * 256 + slot));
            dia->Title = "Slide " + std::to_string(tray) + "-" + std::to_string(slot);
            dia->SourceFile = "/home/producer/scans/tray " + std::to_string(tray) + "/" +
                              std::to_string(slot) + ".bmp";
            Doc.Slides().SetDia(tray, slot, dia);
        }
    for (int32_t i = 0; i < SlideCues; ++i) {
        // Cue i goes to lane i % 16 as that lane's k-th cue, 6000 ms after the previous one. For
        // example, i = 17 gives lane 1, k = 1, start 6000. A lane's 5000 / 16 = 312 or 313 cues
        // wrap through the 250 slides, since k = 250 uses slot 1 again.
        const int32_t lane = i % 16, k = i / 16, start = k * 6000;
        show::TCue cue;
        cue.SetTimes(start, start + 1500, start + 5500, start + 4000);
        cue.Dia = Doc.Slides().GetDia(lane, 1 + k % 250);
        Doc.SlideLane(lane).AddCue(cue);
    }
    for (int32_t i = 0; i < Markers; ++i) {
        engine::TMMMarker marker;
        marker.ID = i + 1;
        // Markers are 937 ms apart, ids 1..2000.
        marker.Offset = i * 937;
        marker.Name = "Scene " + std::to_string(i);
        marker.Comment = "Cue the narrator, then the lights on the left side of the stage";
        Doc.Markers.AddMarker(marker);
    }
    for (int32_t i = 0; i < AuxCues; ++i) {
        show::TAuxCue cue;
        // Four consecutive cues share a time (i / 4 * 4000) and land on the four aux lanes (i %
        // 4). Each cue switches the single relay bit i % 12.
        cue.Time = (i / 4) * 4000;
        cue.RelayMask = 1 << (i % 12);
        cue.Title = "Relay " + std::to_string(i % 12);
        Doc.AuxLane(i % 4).AddCue(cue);
    }
}

// Builds the show once and writes it, so both benchmarks start from an existing file.
struct Project {
    std::unique_ptr<TWindowlessShowDocument> doc;
    fs::path file = benchDir() / "show.kl5";
    std::size_t lines = 0;

    Project() {
        platform::setMainThread();
        doc = std::make_unique<TWindowlessShowDocument>();
        build(*doc);
        control::WriteShowFile(*doc, file, true);
        // The reported line count is one more than the number of plain lines returned.
        lines = control::ShowFilePlainLines(*doc, true).size() + 1;
    }
};

Project& project() {
    // A function-local static: the first benchmark to run builds it, and both share the document
    // and the file.
    static Project p;
    return p;
}

void SaveProject(benchmark::State& state) {
    Project& p = project();
    for (auto _ : state)
        control::WriteShowFile(*p.doc, p.file, true);
    state.counters["lines"] = double(p.lines);
}
BENCHMARK(SaveProject)->Unit(benchmark::kMillisecond);

void LoadProject(benchmark::State& state) {
    Project& p = project();
    TWindowlessShowDocument doc;
    for (auto _ : state) {
        // Clearing the document is kept out of the timing so that only reading is measured.
        state.PauseTiming();
        doc.Clear();
        state.ResumeTiming();
        if (control::ReadShowFile(doc, p.file, true, 0).Status != control::TShowFileStatus::Read)
            throw std::runtime_error("the project does not read");
    }
    // Checked once, after the loop, on the last read's result.
    if (doc.ElementCount() != SlideCues + AuxCues)
        throw std::runtime_error("the project read incompletely");
    state.counters["lines"] = double(p.lines);
}
BENCHMARK(LoadProject)->Unit(benchmark::kMillisecond);

} // namespace
