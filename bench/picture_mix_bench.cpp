// The virtual screen mixes the slides at the locator every 100 ms: clear the
// accumulator, add each visible picture at its brightness, normalise and
// draw. Sixteen projectors can show overlapping pictures at once, at up to
// eight times the slide size in the large-bitmap mode; one tick's mixing
// must leave the main thread most of its 100 ms.
#include "slides/picture_mixer.h"

#include "show/av_picture_accu.h"
#include "show/settings.h"

#include "platform/main_thread.h"

#include <QImage>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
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

// The scene as one mix into a screen bitmap of the accumulator's size, in
// bands by a few workers: what the virtual screen does each tick. Each tick
// the scene changes as in a fade: one picture's brightness moves by one. With
// Jump, every other tick the bright and the dim pictures change places, so the
// frame's brightest point moves and a dimmed frame takes a second round.
void mixTickInBands(benchmark::State& state, int scale, bool overbright, bool jump, int workers) {
    const auto list = pictures(scale);
    const int width = show::SlidePictureWidth * scale, height = show::SlidePictureHeight * scale;
    show::TAVPictureAccu accu(width * 2, height * 2);
    QImage screen(accu.Width(), accu.Height(), QImage::Format_BGR888);
    std::vector<show::TPicturePlacement> scene;
    for (int p = 0; p < kPictures; ++p)
        scene.push_back({p % 4 * width / 3, p / 4 * height / 3,
                         overbright ? (p % 2 ? 1000 : 450) : 60, &list[size_t(p)]});
    int64_t tick = 0;
    for (auto _ : state) {
        ++tick;
        scene[size_t(tick % kPictures)].Brightness += tick % 2 ? -1 : 1;
        if (jump)
            for (int p = 0; p < kPictures; ++p)
                scene[size_t(p)].Brightness = (p + tick) % 2 ? 1000 : 450;
        accu.MixTo(scene, screen, workers);
        benchmark::DoNotOptimize(screen.constBits());
    }
    state.counters["pixels"] = double(accu.Width()) * accu.Height();
}

// Wall time is what the tick costs; the CPU column counts every thread.
BENCHMARK_CAPTURE(mixTickInBands, SixteenOverbrightPictures, 8, true, false, 4)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK_CAPTURE(mixTickInBands, SixteenOverbrightPicturesBrightestPointMoving, 8, true, true, 4)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK_CAPTURE(mixTickInBands, SixteenFadedPictures, 8, false, false, 4)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK_CAPTURE(mixTickInBands, SixteenOverbrightPicturesOneThread, 8, true, false, 1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(mixTickInBands, SixteenFadedPicturesOneThread, 8, false, false, 1)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(mixTick, SixteenOverbrightPicturesAtLargestScale, 8, true, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(mixTick, SixteenFadedPicturesAtLargestScale, 8, false, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(mixTick, DrawSixteenOverbrightPicturesAtLargestScale, 8, true, true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(mixTick, DrawSixteenSlidePictures, 1, true, true)->Unit(benchmark::kMillisecond);

// Eight screens side by side at the largest scale: a board of 12288 x 1024,
// each screen lit by its own slide at full brightness (no sum passes 255)
// or all of them in the middle of a fade.
void eightScreensInARow(benchmark::State& state, int brightness) {
    constexpr int scale = 8;
    const int width = show::SlidePictureWidth * scale, height = show::SlidePictureHeight * scale;
    const auto list = pictures(scale);
    show::TAVPictureAccu accu(8 * width, height);
    QImage screen(accu.Width(), accu.Height(), QImage::Format_BGR888);
    std::vector<show::TPicturePlacement> scene;
    for (int p = 0; p < 8; ++p)
        scene.push_back({p * width, 0, brightness, &list[size_t(p)]});
    for (auto _ : state) {
        accu.MixTo(scene, screen);
        benchmark::DoNotOptimize(screen.constBits());
    }
    state.counters["pixels"] = double(accu.Width()) * accu.Height();
}

BENCHMARK_CAPTURE(eightScreensInARow, FullBrightness, 1000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(eightScreensInARow, HalfwayThroughAFade, 500)->Unit(benchmark::kMillisecond);

// ---- The mixer with slides read from their source bitmaps -------------------------

/// A folder for the bitmaps, removed at exit.
const std::filesystem::path& benchDir() {
    static struct Dir {
        std::filesystem::path path;
        Dir() {
            std::string p =
                (std::filesystem::temp_directory_path() / "kaleon-picmix-XXXXXX").string();
            path = ::mkdtemp(p.data());
            ::setenv("KALEON_HOME", (path / "home").c_str(), 1);
            platform::setMainThread();
        }
        ~Dir() { std::filesystem::remove_all(path); }
    } dir;
    return dir.path;
}

/// Slide n's source bitmap, Width x Height, a gradient of its own.
std::string sourceBitmap(int n, int width, int height) {
    const auto file =
        benchDir() / ("slide" + std::to_string(n) + "-" + std::to_string(width) + ".bmp");
    if (!std::filesystem::exists(file)) {
        QImage image(width, height, QImage::Format_RGB888);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.setPixel(x, y, qRgb((x + n * 40) & 255, (y + n * 70) & 255, (x ^ y) & 255));
        image.save(QString::fromStdString(file.string()), "BMP");
    }
    return file.string();
}

class FixedScene : public slides::TSlideCollector {
public:
    slides::TVisibleSlideTable Scene;
    void CollectVisibleSlides(slides::TVisibleSlideTable& Table, int32_t, bool) override {
        Table = Scene;
    }
    void CollectSingleSlide(slides::TVisibleSlideTable& Table, const show::TDia*) override {
        Table.Clear();
    }
};

/// The mixer at scale 8 with Slides slides from bitmaps of BitmapWidth x
/// (BitmapWidth x 2 / 3) on a board of BoardScreens x 1 screens; every
/// iteration changes a brightness, as a fade does each tick. Six slides are
/// more than its five pictures: every render reads all of them again.
void mixerRender(benchmark::State& state, int slides, int bitmapWidth, int boardScreens) {
    benchDir();
    show::Settings = show::TSettings{};
    show::Settings.PicMixScale = 8;
    show::Settings.PicMixBigMode = true;
    show::Settings.RealSizeX = 192 * boardScreens;
    show::Settings.RealSizeY = 128;
    FixedScene collector;
    for (int n = 0; n < slides; ++n) {
        show::Settings.ScreenSettings[size_t(n)].OffsetX = 192 * (n % boardScreens);
        slides::TVisibleSlideTable& scene = collector.Scene;
        scene.IDs[size_t(n)] = uint32_t(0x1000 + n);
        scene.Screens[size_t(n)] = n;
        scene.Brightness[size_t(n)] = 1000 - 50 * n;
        scene.FileNames[size_t(n)] = sourceBitmap(n, bitmapWidth, bitmapWidth * 2 / 3);
        scene.Count = n + 1;
    }
    slides::SetSlideCollector(&collector);
    {
        slides::TPictureMixer mixer;
        int32_t step = 0;
        for (auto _ : state) {
            collector.Scene.Brightness[0] = 1000 - (++step & 1);
            mixer.CollectSlides(0);
            mixer.Render();
        }
        state.counters["loads"] =
            benchmark::Counter(double(mixer.Loads()), benchmark::Counter::kAvgIterations);
    }
    slides::SetSlideCollector(nullptr);
}

// A dissolve between two slides whose pictures are kept: two additions a tick.
BENCHMARK_CAPTURE(mixerRender, DissolveOfTwoKeptSlides, 2, 1536, 1)->Unit(benchmark::kMillisecond);
// Six slides, bitmaps of the picture size (no scaling) and scanned ones.
BENCHMARK_CAPTURE(mixerRender, SixSlidesFromPictureSizedBitmaps, 6, 1536, 6)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(mixerRender, SixSlidesFromScannedBitmaps, 6, 3000, 6)
    ->Unit(benchmark::kMillisecond);

} // namespace
