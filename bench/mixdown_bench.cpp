// The whole-show mixdown as the main window renders it: the mixer of the
// mixer benchmark's 8-lane, 10-minute layout (unity) through the trigger
// into a wave file, with time code and state packets written into every
// buffer (cue-signal mode 2), started by TMixdowns::MergeAllClick over the
// render tests' stand-in main window. In the same run sox mixes the same
// layout from lane files it built beforehand ("sox -D -m"), and the
// mixdown is compared with sox's mix with the signal bits left out.
//
// Goals: at least 100x real time, and faster than sox.
#include "bench/bench_folder.h"
#include "bench/show_layout.h"
#include "mainwin/mixdown/testing/render_host_stand_in.h"
#include "platform/main_thread.h"
#include "show/settings.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace benchlayout;

const fs::path& dir() {
    static const fs::path& d = [] () -> const fs::path& {
        const fs::path& folder = benchsupport::BenchFolder("mixdown-bench");
        platform::setMainThread();
        return folder;
    }();
    return d;
}

fs::path mixdownFile() {
    return dir() / "mixdown.wav";
}

void WholeShowMixdown(benchmark::State& State) {
    show::Settings.CueSignalMode = 2;
    show::Settings.TcBit16 = true;
    show::Settings.HomeMode = 0;
    mixdowntest::TRenderHostStandIn host;
    placeSamples(dir(), false, [&host](int32_t Lane) -> arranger::TAudioPanelModel& { return host.Lanes[Lane]; });
    host.ShowEndMs = ShowMs - 5000;
    double seconds = 0;
    for (auto _ : State) {
        host.SaveAnswers.push_back(mixdownFile());
        const auto begin = Clock::now();
        host.Mixdowns->MergeAllClick();
        host.WaitForRenders();
        seconds += std::chrono::duration<double>(Clock::now() - begin).count();
        if (host.Done.empty() || !host.Done.back())
            State.SkipWithError("the mixdown did not end whole");
    }
    State.counters["realtime_x"] = ShowSeconds * double(State.iterations()) / seconds;
    State.counters["MB"] = double(fs::file_size(mixdownFile())) / 1e6;
}
BENCHMARK(WholeShowMixdown)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void SoxMix(benchmark::State& State) {
    const std::vector<fs::path> lanes = soxLaneFiles(dir());
    if (lanes.size() != size_t(Lanes)) {
        State.SkipWithError("sox could not build the lane files");
        return;
    }
    const fs::path out = dir() / "sox-mix.wav";
    double seconds = 0;
    for (auto _ : State) {
        const auto begin = Clock::now();
        if (!soxMix(lanes, out))
            State.SkipWithError("sox failed");
        seconds += std::chrono::duration<double>(Clock::now() - begin).count();
    }
    State.counters["realtime_x"] = ShowSeconds * double(State.iterations()) / seconds;
    // The mixdown (made above) against sox's mix, bit 0 of every sample
    // left out: it carries the time code and the state packets.
    if (fs::exists(mixdownFile())) {
        std::vector<char> ours = firstFrames(mixdownFile(), frameOf(ShowMs));
        std::vector<char> theirs = firstFrames(out, frameOf(ShowMs));
        for (size_t i = 0; i < ours.size() && i < theirs.size(); i += 2) {
            ours[i] = char(ours[i] & ~1);
            theirs[i] = char(theirs[i] & ~1);
        }
        State.counters["equals_sox_but_bit0"] = !ours.empty() && ours == theirs;
    }
}
BENCHMARK(SoxMix)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
