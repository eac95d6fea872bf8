// The lanes repaint into a drawing canvas: a 1920 x 50 lane holds dozens of
// samples or cues, each a body, an edge, fade lines, hatching and times, and
// the grid's dotted lines; the arranger repaints 28 of them on a scroll. The
// same scene is drawn with the canvas's own routines (8 and 24 bits) and,
// in the same run, with QPainter on a 32-bit image, the usual way to draw
// on Qt. Then the 8-bit fill rate, the cost of every background.
#include "engine/mm_dib_canvas.h"
#include "engine/ui/canvas_painter.h"
#include "engine/ui/font_substitutes.h"
#include "engine/ui/qt_color.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <vector>

namespace {

using namespace engine;

constexpr int kWidth = 1920;
constexpr int kHeight = 50;

// One lane's worth of drawing, the same for both painters.
struct Scene {
    struct Element {
        TRect body;
        int fadeIn;
        int fadeOut;
        QString time;
    };
    std::vector<Element> elements;
    struct Line {
        int x1, y1, x2, y2;
    };
    std::vector<Line> lines;
    std::vector<int> gridColumns;
};

// 30 elements (60 fills, 60 edges, 60 hatched areas, 90 texts), 300 lines,
// 48 dotted grid columns.
const Scene& scene() {
    static const Scene s = [] {
        Scene sc;
        std::mt19937 rng(50);
        for (int i = 0; i < 30; ++i) {
            const int left = i * 64 + int(rng() % 8);
            sc.elements.push_back({TRect{left, 1, left + 60, kHeight - 1}, left + 12, left + 46,
                                   QString(" %1.%2 ").arg(rng() % 60).arg(rng() % 10)});
        }
        for (int i = 0; i < 300; ++i)
            sc.lines.push_back({int(rng() % kWidth), int(rng() % kHeight), int(rng() % kWidth),
                                int(rng() % kHeight)});
        for (int x = 0; x < kWidth; x += 40)
            sc.gridColumns.push_back(x);
        return sc;
    }();
    return s;
}

void drawSceneOnCanvas(TMMDIBCanvas& canvas, TMMCanvasPainter& painter) {
    const Scene& sc = scene();
    TDIBDrawingScope drawing(canvas);
    canvas.SetDrawColor(RGBColor(128, 128, 128));
    canvas.DIBFillRect(TRect{0, 0, kWidth, kHeight});
    canvas.SetDrawColor(RGBColor(0, 0, 0));
    for (int x : sc.gridColumns)
        canvas.DIBVertDotLine(x, 0, kHeight, 2);
    for (const Scene::Element& e : sc.elements) {
        canvas.SetDrawColor(clBtnFace);
        canvas.DIBFillRect(e.body);
        painter.Hatch(TRect{e.body.Left + 1, 2, e.fadeIn - 1, kHeight - 3},
                      THatchStyle::bsBDiagonal, clBlack);
        painter.Hatch(TRect{e.fadeOut + 1, 2, e.body.Right - 1, kHeight - 3},
                      THatchStyle::bsFDiagonal, clBlack);
        TRect edge = e.body;
        painter.Frame3D(edge, clWhite, RGBColor(128, 128, 128), 1);
        TRect handle{e.fadeIn, 1, e.fadeIn + 10, 11};
        painter.Frame3D(handle, clWhite, RGBColor(128, 128, 128), 1);
        painter.TextOut(e.fadeIn + 2, 3, e.time);
        painter.TextOut(e.body.Left + 2, 20, e.time);
        painter.TextOut(e.fadeOut - 20, 35, e.time);
    }
    canvas.SetDrawColor(RGBColor(255, 255, 255));
    for (const Scene::Line& l : sc.lines)
        canvas.DIBLine(l.x1, l.y1, l.x2, l.y2);
}

void drawSceneWithQPainter(QImage& image) {
    const Scene& sc = scene();
    QPainter p(&image);
    p.setFont(SubstituteFont("Small Fonts", 7));
    p.fillRect(QRect(0, 0, kWidth, kHeight), QColor(128, 128, 128));
    p.setPen(QPen(Qt::black, 1, Qt::DotLine));
    for (int x : sc.gridColumns)
        p.drawLine(x, 0, x, kHeight - 1);
    for (const Scene::Element& e : sc.elements) {
        const QRect body(e.body.Left, e.body.Top, e.body.Width(), e.body.Height());
        p.fillRect(body, QColor(192, 192, 192));
        p.fillRect(QRect(e.body.Left + 1, 2, e.fadeIn - e.body.Left - 2, kHeight - 5),
                   QBrush(Qt::black, Qt::BDiagPattern));
        p.fillRect(QRect(e.fadeOut + 1, 2, e.body.Right - e.fadeOut - 2, kHeight - 5),
                   QBrush(Qt::black, Qt::FDiagPattern));
        for (const QRect& r : {body, QRect(e.fadeIn, 1, 10, 10)}) {
            p.fillRect(QRect(r.left(), r.top(), r.width() - 1, 1), Qt::white);
            p.fillRect(QRect(r.left(), r.top(), 1, r.height() - 1), Qt::white);
            p.fillRect(QRect(r.right(), r.top(), 1, r.height()), QColor(128, 128, 128));
            p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), QColor(128, 128, 128));
        }
        p.setPen(Qt::black);
        p.drawText(e.fadeIn + 2, 3 + 8, e.time);
        p.drawText(e.body.Left + 2, 20 + 8, e.time);
        p.drawText(e.fadeOut - 20, 35 + 8, e.time);
    }
    p.setPen(Qt::white);
    for (const Scene::Line& l : sc.lines)
        p.drawLine(l.x1, l.y1, l.x2, l.y2);
}

void LaneSceneCanvas(benchmark::State& state) {
    TMMDIBCanvas canvas;
    canvas.SetBitsPerPixel(int32_t(state.range(0)));
    canvas.SetSize(kWidth, kHeight);
    TMMCanvasPainter painter(canvas);
    painter.SetFont("Small Fonts", 7);
    for (auto _ : state)
        drawSceneOnCanvas(canvas, painter);
    state.SetLabel(std::to_string(state.range(0)) + "-bit canvas, direct routines");
}
BENCHMARK(LaneSceneCanvas)->Arg(8)->Arg(24)->Unit(benchmark::kMicrosecond);

void LaneSceneQPainterRGB32(benchmark::State& state) {
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    for (auto _ : state)
        drawSceneWithQPainter(image);
    state.SetLabel("QPainter on RGB32");
}
BENCHMARK(LaneSceneQPainterRGB32)->Unit(benchmark::kMicrosecond);

// The background of a full-screen canvas, filled a whole row at a time.
void FillRate8Bit(benchmark::State& state) {
    TMMDIBCanvas canvas;
    canvas.SetSize(1920, 1080);
    TDIBDrawingScope drawing(canvas);
    uint32_t index = 0;
    for (auto _ : state) {
        canvas.SetDrawColorIndex(++index);
        canvas.DIBFillRect(TRect{0, 0, 1920, 1080});
        benchmark::DoNotOptimize(canvas.Bits()[1919]);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 1920 * 1080);
}
BENCHMARK(FillRate8Bit)->Unit(benchmark::kMicrosecond);

// Narrow fills, as element bodies and handles are: 10-pixel-wide boxes.
void SmallFills8Bit(benchmark::State& state) {
    TMMDIBCanvas canvas;
    canvas.SetSize(kWidth, kHeight);
    TDIBDrawingScope drawing(canvas);
    for (auto _ : state)
        for (int x = 0; x < kWidth - 10; x += 12)
            canvas.DIBFillRect(TRect{x, 1, x + 10, 11});
    state.SetItemsProcessed(int64_t(state.iterations()) * ((kWidth - 10 + 11) / 12));
}
BENCHMARK(SmallFills8Bit)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
