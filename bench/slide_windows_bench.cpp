// The tray window repaints a cell for every place the store changes and
// the whole grid when it is uncovered or resized. Measured here: the full
// window of 12 rows x 32 columns showing 384 distinct slides with
// pictures, more than the 50 thumbnails the cache holds, painted with the
// cache emptied first (cold) and as the last repaint left it (warm). The
// goal is 50 ms for the warm repaint.
#include "bench/window_bench_main.h"
#include "slides/ui/tray_form.h"

#include "show/av_picture.h"
#include "show/ui/dia_cache.h"

#include "platform/main_thread.h"

#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {
namespace fs = std::filesystem;

/// A folder for the benchmark's files (and the program's folders), removed at exit.
const fs::path& benchDir() {
    static struct Dir {
        fs::path path;
        Dir() {
            std::string p = (fs::temp_directory_path() / "kaleon-slides-bench-XXXXXX").string();
            path = ::mkdtemp(p.data());
            ::setenv("KALEON_HOME", (path / "home").c_str(), 1);
        }
        ~Dir() { fs::remove_all(path); }
    } dir;
    return dir.path;
}

/// 384 slides with pictures of their own in trays A to L, slots 0 to 31.
void fillTrays() {
    static bool Filled = false;
    if (Filled)
        return;
    Filled = true;
    fs::create_directories(show::TDia::PicFolder());
    for (int32_t Tray = 0; Tray < 12; ++Tray)
        for (int32_t Slot = 0; Slot < 32; ++Slot) {
            auto Dia = std::make_shared<show::TDia>();
            Dia->Title = "Slide " + std::to_string(Tray * 32 + Slot);
            show::TAVPicture Picture;
            for (std::size_t B = 0; B < Picture.Pixels().size(); ++B)
                Picture.Pixels()[B] = uint8_t(B * 7 + std::size_t(Tray * 32 + Slot) * 31);
            if (!Picture.SaveToFile(Dia->NewPictureFileName()))
                std::abort(); // a repaint of placeholders would measure nothing
            show::Dias.SetDia(Tray, Slot, Dia);
        }
}

void TrayWindowRepaint(benchmark::State& State) {
    benchDir();
    fillTrays();
    const bool Cold = State.range(0) == 0;
    show::TDiaCache Cache(true);
    show::DiaCache = &Cache;
    slides::TSlideWindowHostStub Host;
    {
        slides::TTrayForm Form(Host);
        Form.SetCells(12, 32);
        slides::TDiaGrid& Grid = *Form.TrayGrid();
        QImage Target(Grid.size(), QImage::Format_RGB32);
        Grid.render(&Target); // the warm runs start from a painted window
        for (auto _ : State) {
            if (Cold)
                Cache.Clear();
            Grid.render(&Target);
        }
        int Held = 0; // proof that the repaint read thumbnails
        for (int32_t Cell = 0; Cell < show::TDiaCacheCells::CellCount; ++Cell)
            Held += Cache.Cells().ID(Cell) != 0 ? 1 : 0;
        State.counters["cached"] = Held;
        State.SetLabel(Cold ? "cold: thumbnail cache emptied" : "warm: cache as the last repaint left it");
    }
    show::DiaCache = nullptr;
}
BENCHMARK(TrayWindowRepaint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchDir();
    return benchsupport::RunWindowBenchmarks(argc, argv, [] { show::Dias.Clear(); });
}
