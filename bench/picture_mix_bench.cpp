// The virtual screen mixes the slides at the locator every 100 ms: clear the
// accumulator, add each visible picture at its brightness, normalise and
// draw. Sixteen projectors can show overlapping pictures at once, at up to
// eight times the slide size in the large-bitmap mode; one tick's mixing
// must leave the main thread most of its 100 ms.
#include "show/av_picture_accu.h"

#include <QImage>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kPictures = 16;

std::vector<show::TAVPicture> pictures(int scale) {
    std::vector<show::TAVPicture> list;
    for (int p = 0; p < kPictures; ++p) {
        list.emplace_back(show::SlidePictureWidth * scale, show::SlidePictureHeight * scale);
        auto pixels = list.back().Pixels();
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = static_cast<uint8_t>(i * 7 + size_t(p) * 31);
    }
    return list;
}

// Screens two pictures wide and high; the pictures sit on a 4 x 4 raster a
// third of a picture apart, so every area is covered by several of them.
// Overbright: half at full brightness, half in a fade; the sums pass 255 and
// the frame takes the dimming path. Otherwise every picture is dimmed so far
// that no sum passes 255 (the usual cross-fade).
void mixTick(benchmark::State& state, int scale, bool overbright, bool draw) {
    const auto list = pictures(scale);
    const int width = show::SlidePictureWidth * scale, height = show::SlidePictureHeight * scale;
    show::TAVPictureAccu accu(width * 2, height * 2);
    QImage window(1024, 683, QImage::Format_RGB32);
    for (auto _ : state) {
        accu.Clear();
        for (int p = 0; p < kPictures; ++p) {
            const int brightness = overbright ? (p % 2 ? 1000 : 450) : 60;
            accu.AddPicture(p % 4 * width / 3, p / 4 * height / 3, brightness, list[size_t(p)]);
        }
        if (draw)
            accu.DrawTo(window);
        else
            benchmark::DoNotOptimize(accu.Normalise().data());
    }
    state.counters["pixels"] = double(accu.Width()) * accu.Height();
}

// The same scene as one mix into a screen bitmap of the accumulator's size,
// in bands by a few workers: what the virtual screen does each tick.
void mixTickInBands(benchmark::State& state, int scale, bool overbright, int workers) {
    const auto list = pictures(scale);
    const int width = show::SlidePictureWidth * scale, height = show::SlidePictureHeight * scale;
    show::TAVPictureAccu accu(width * 2, height * 2);
    QImage screen(accu.Width(), accu.Height(), QImage::Format_BGR888);
    std::vector<show::TPicturePlacement> scene;
    for (int p = 0; p < kPictures; ++p)
        scene.push_back({p % 4 * width / 3, p / 4 * height / 3,
                         overbright ? (p % 2 ? 1000 : 450) : 60, &list[size_t(p)]});
    for (auto _ : state) {
        accu.MixTo(scene, screen, workers);
        benchmark::DoNotOptimize(screen.constBits());
    }
    state.counters["pixels"] = double(accu.Width()) * accu.Height();
}

BENCHMARK_CAPTURE(mixTickInBands, SixteenOverbrightPictures, 8, true, 4)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(mixTickInBands, SixteenFadedPictures, 8, false, 4)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(mixTickInBands, SixteenOverbrightPicturesOneThread, 8, true, 1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(mixTickInBands, SixteenFadedPicturesOneThread, 8, false, 1)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(mixTick, SixteenOverbrightPicturesAtLargestScale, 8, true, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(mixTick, SixteenFadedPicturesAtLargestScale, 8, false, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(mixTick, DrawSixteenOverbrightPicturesAtLargestScale, 8, true, true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(mixTick, DrawSixteenSlidePictures, 1, true, true)->Unit(benchmark::kMillisecond);

} // namespace
