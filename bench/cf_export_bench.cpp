// The CompactFlash export's two steps after the render, for a 10-minute
// show: the encoder tool started as the export starts it ([sonpress, wave,
// card folder, "X"]: it encodes the wave into an MP3 file, indexes it and
// ends), beside its peers in the same run: lame at the tool's settings
// (44.1 kHz stereo, 112 kbit/s, best quality, plain stereo, strict ISO, no
// tag frame) plus `ffprobe -count_frames` on lame's output. The wave is the
// whole-show mixdown of the mixer benchmark's 8-lane, 10-minute layout
// (bench/show_layout.h), rendered once before the timing.
//
// Goals: the tool within 1.2 times the peers' sum (ratio); its index step
// alone (WriteMfiFile on the tool's MP3, as the tool runs it) within 2
// times ffprobe (index_ratio). same_stream says lame made the tool's MP3
// byte for byte (so the settings are the same); index_same that the index
// step wrote the tool's .mfi again. Real time, page cache included, as for
// the user; the machine's load shows, so compare runs.
#include "bench/bench_folder.h"
#include "bench/show_layout.h"
#include "encoder/frame_index.h"
#include "mainwin/mixdown/testing/render_host_stand_in.h"
#include "platform/main_thread.h"
#include "platform/testing/run_program.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using platform::testsupport::runProgram;

const fs::path& dir() {
    static const fs::path& d = []() -> const fs::path& {
        const fs::path& folder = benchsupport::BenchFolder("cf-export-bench");
        platform::setMainThread();
        // The tool is a window program; its command-line mode needs no screen.
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        return folder;
    }();
    return d;
}

/// The rendered show, as the export leaves it for the tool: "temp.wav".
/// Empty when the render failed.
fs::path renderedShow() {
    static const fs::path wave = [] {
        const fs::path file = dir() / "temp.wav";
        mixdowntest::TRenderHostStandIn host;
        benchlayout::placeSamples(
            dir(), false,
            [&host](int32_t Lane) -> arranger::TAudioPanelModel& { return host.Lanes[Lane]; });
        host.ShowEndMs = benchlayout::ShowMs;
        host.SaveAnswers.push_back(file);
        host.Mixdowns->MergeAllClick();
        host.WaitForRenders();
        return !host.Done.empty() && host.Done.back() ? file : fs::path();
    }();
    return wave;
}

std::string readAll(const fs::path& File) {
    std::ifstream in(File, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

double secondsSince(Clock::time_point Begin) {
    return std::chrono::duration<double>(Clock::now() - Begin).count();
}

void CompactFlashExportSteps(benchmark::State& State) {
    const fs::path wave = renderedShow();
    if (wave.empty()) {
        State.SkipWithError("the render failed");
        return;
    }
    const fs::path card = dir() / "card";
    fs::create_directories(card);
    const fs::path mp3 = card / "temp.mp3";
    const fs::path mfi = card / "temp.mfi";
    const fs::path lameMp3 = dir() / "lame.mp3";
    double tool = 0, index = 0, lame = 0, ffprobe = 0;
    int32_t frames = 0;
    long probed = 0;
    bool sameStream = true, sameIndex = true;
    for (auto _ : State) {
        fs::remove(mp3);
        fs::remove(mfi);
        auto begin = Clock::now();
        const int toolExit =
            runProgram({SONPRESS_PROGRAM, wave.string(), card.string(), "X"}).exitCode;
        tool += secondsSince(begin);
        if (toolExit != 0 || !fs::exists(mfi)) {
            State.SkipWithError("the encoder tool failed");
            break;
        }
        const std::string toolIndex = readAll(mfi);
        begin = Clock::now();
        encoder::TMMMpeg mpeg;
        frames = encoder::WriteMfiFile(mpeg, mp3, nullptr).Frames;
        index += secondsSince(begin);
        sameIndex = sameIndex && readAll(mfi) == toolIndex;

        begin = Clock::now();
        const int lameExit =
            runProgram({"lame", "--quiet", "-q", "0", "-b", "112", "--cbr", "-m", "s",
                        "--strictly-enforce-ISO", "-t", "-o", wave.string(), lameMp3.string()})
                .exitCode;
        lame += secondsSince(begin);
        begin = Clock::now();
        const platform::testsupport::ProgramResult count = runProgram(
            {"ffprobe", "-v", "error", "-count_frames", "-select_streams", "a:0", "-show_entries",
             "stream=nb_read_frames", "-of", "csv=p=0", lameMp3.string()});
        ffprobe += secondsSince(begin);
        if (lameExit != 0 || count.exitCode != 0) {
            State.SkipWithError("lame or ffprobe failed");
            break;
        }
        probed = std::strtol(count.out.c_str(), nullptr, 10);
        sameStream = sameStream && readAll(lameMp3) == readAll(mp3);
    }
    const auto n = double(State.iterations());
    State.counters["tool_s"] = tool / n;
    State.counters["index_s"] = index / n;
    State.counters["lame_s"] = lame / n;
    State.counters["ffprobe_s"] = ffprobe / n;
    State.counters["ratio"] = lame + ffprobe > 0 ? tool / (lame + ffprobe) : 0.0;
    State.counters["index_ratio"] = ffprobe > 0 ? index / ffprobe : 0.0;
    State.counters["frames"] = frames;
    State.counters["ffprobe_frames"] = double(probed);
    State.counters["same_stream"] = sameStream;
    State.counters["index_same"] = sameIndex;
}
BENCHMARK(CompactFlashExportSteps)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(2);

} // namespace
