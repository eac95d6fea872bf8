// The lanes redraw their canvas on every scroll and zoom step of the
// arranger, 28 of them at once. Measured here: a 1920-pixel audio lane with
// 50 samples showing their waveforms from their overview files, scrolled a
// second at a time over ten minutes; a 1920-pixel slide lane with 200 cues
// and their thumbnails, scrolled a cue at a time (new slides come into view
// and leave the 50-cell cache); and one thumbnail drawn from the cache
// against one read from its picture file. The goal for a lane's redraw is
// well under the 100 ms of the locator timer divided among 28 lanes.
#include "arranger/ui/audio_panel.h"
#include "arranger/ui/dia_panel.h"
#include "bench/window_bench_main.h"
#include "engine/wave_display_data.h"
#include "engine/wave_io.h"
#include "platform/main_thread.h"
#include "platform/volume.h"
#include "show/av_picture.h"
#include "show/ui/dia_cache.h"

#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;

constexpr int32_t LaneWidth = 1920;

/// A folder for the benchmark's files (and the program's folders), removed at exit.
const fs::path& benchDir() {
    static struct Dir {
        fs::path path;
        Dir() {
            std::string p = (fs::temp_directory_path() / "kaleon-lanes-bench-XXXXXX").string();
            path = ::mkdtemp(p.data());
            ::setenv("KALEON_HOME", (path / "home").c_str(), 1);
            platform::setVolumeHooks({{}, [](const fs::path&) { return platform::VolumeKind::Fixed; }});
        }
        ~Dir() { fs::remove_all(path); }
    } dir;
    return dir.path;
}

/// A wave of Seconds seconds of a sweep in both channels, with its overview.
std::string waveWithOverview(int32_t Seconds, int32_t Variant) {
    const fs::path file = benchDir() / ("wave" + std::to_string(Variant) + ".wav");
    engine::TWaveFormatEx f;
    engine::InitPCMFormat(f, 16, 2, 44100);
    engine::PWaveIOInfo info;
    engine::CreateWaveInfo(info, &f);
    engine::CreateWaveFile(info.get(), file.string());
    std::vector<int16_t> piece(2 * 44100);
    for (int32_t s = 0; s < Seconds; ++s) {
        for (std::size_t i = 0; i < piece.size(); i += 2) {
            const int64_t t = int64_t{s} * 44100 + int64_t(i / 2);
            piece[i] = int16_t((t * (13 + Variant)) % 60000 - 30000);
            piece[i + 1] = int16_t(30000 - (t * 7) % 60000);
        }
        engine::WriteWaveData(info.get(), piece.data(), int32_t(piece.size() * 2));
    }
    engine::FinishWaveFile(info.get());
    engine::TMMEnhancedWave wave;
    wave.SetFileName(file.string());
    engine::GenerateDisplayData(wave);
    return file.string();
}

/// A lane inside a shown parent, as the arranger holds it.
template <class Lane> struct Window {
    QWidget parent;
    Lane* lane;
    Window() {
        parent.resize(LaneWidth, 60);
        lane = new Lane(&parent);
        lane->setGeometry(0, 0, LaneWidth, 50);
        parent.show();
    }
};

void AudioLaneScroll(benchmark::State& state) {
    Window<arranger::TAudioPanel> w;
    arranger::TAudioPanelModel& lane = w.lane->Audio();
    lane.SetWaveForm(true);
    std::vector<std::string> waves;
    for (int32_t v = 0; v < 5; ++v)
        waves.push_back(waveWithOverview(10, v));
    for (int32_t i = 0; i < 50; ++i) {
        show::TSample s;
        s.SetFileName(waves[std::size_t(i % 5)]);
        s.SetTimes(i * 12000, i * 12000 + 1000, show::UnsetFadeOutStart);
        s.SetTimes(-1, -1, s.GetEndTime() - 1000);
        s.ShowWaveform = true;
        lane.AddSample(s);
    }
    const int32_t span = 600000; // ten minutes over 1920 columns
    lane.SetDisplayRange(0, span);
    const QImage shown = w.lane->grab().toImage().convertToFormat(QImage::Format_RGB32);
    bool navy = false;
    for (int32_t x = 0; x < 200 && !navy; ++x)
        for (int32_t y = 0; y < 50 && !navy; ++y)
            navy = shown.pixel(x, y) == qRgb(0, 0, 128);
    if (!navy)
        state.SkipWithError("no waveform drawn");
    int32_t from = 0;
    for (auto _ : state) {
        from = (from + 1000) % 30000;
        lane.SetDisplayRange(from, from + span);
    }
    state.SetLabel("1920 px, 50 samples, waveforms from overviews");
}
BENCHMARK(AudioLaneScroll)->Unit(benchmark::kMillisecond);

/// Slides 0..Count-1 with one-colour picture files.
std::vector<show::TDiaRef> slidesWithPictures(int32_t Count) {
    std::vector<show::TDiaRef> slides;
    for (int32_t i = 0; i < Count; ++i) {
        auto dia = std::make_shared<show::TDia>();
        dia->Title = "Slide " + std::to_string(i);
        show::TAVPicture picture;
        for (std::size_t b = 0; b < picture.Pixels().size(); ++b)
            picture.Pixels()[b] = uint8_t(b * 7 + std::size_t(i) * 31);
        picture.SaveToFile(dia->NewPictureFileName());
        slides.push_back(dia);
    }
    return slides;
}

void SlideLaneScroll(benchmark::State& state) {
    benchDir();
    show::TDiaCache cache(true);
    show::DiaCache = &cache;
    Window<arranger::TDiaPanel> w;
    arranger::TDiaPanelModel& lane = w.lane->Slides();
    lane.SetAlpin(true);
    const std::vector<show::TDiaRef> slides = slidesWithPictures(200);
    for (int32_t i = 0; i < 200; ++i) {
        show::TCue cue;
        cue.SetTimes(i * 12000, i * 12000 + 1000, i * 12000 + 11000, i * 12000 + 10000);
        cue.Brightness = 800;
        cue.Dia = slides[std::size_t(i)];
        lane.AddCue(cue);
    }
    const int32_t span = 240000; // twenty cues in view
    lane.SetDisplayRange(0, span);
    if (cache.Cells().Counter() == 0)
        state.SkipWithError("no thumbnail drawn");
    int32_t from = 0;
    for (auto _ : state) {
        from = (from + 12000) % (200 * 12000 - span);
        lane.SetDisplayRange(from, from + span);
    }
    show::DiaCache = nullptr;
    state.SetLabel("1920 px, 200 cues, thumbnails");
}
BENCHMARK(SlideLaneScroll)->Unit(benchmark::kMillisecond);

void ThumbnailHitAndMiss(benchmark::State& state) {
    benchDir();
    const bool miss = state.range(0) == 1;
    show::TDiaCache cache(true);
    const std::vector<show::TDiaRef> slides = slidesWithPictures(1);
    QImage target(48, 32, QImage::Format_RGB32);
    QPainter painter(&target);
    for (auto _ : state) {
        if (miss)
            cache.Invalidate(slides[0]->ID);
        cache.DrawThumb(slides[0].get(), painter, QRect(0, 0, 48, 32));
    }
    state.SetLabel(miss ? "miss: file read, conversion, stretch" : "hit: one copy");
}
BENCHMARK(ThumbnailHitAndMiss)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    benchDir();
    return benchsupport::RunWindowBenchmarks(argc, argv);
}
