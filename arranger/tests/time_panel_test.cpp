/*
 * Renders the ruler and time label widgets and checks them against font metrics and pixels. The
 * label step chosen must fit labels measured in the pinned panel font, while the next finer step
 * must not. A right drag marks its span while it lasts and leaves the image as it was once
 * released. A tick stands under each label. The time label's text follows its value and modes.
 * render grabs a widget into one RGB32 format so pixels compare as 0xAARRGGBB values.
 */
#include "arranger/ui/time_label.h"
#include "arranger/ui/time_panel.h"
#include "engine/ui/font_substitutes.h"
#include "show/show_utils.h"

#include <QFontMetrics>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>

namespace arranger {
namespace {

QImage render(QWidget& w) {
    return w.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The ruler measures its labels in the panels' pinned font: whatever step it
// chose must fit those metrics, and the next finer step must not.
TEST(TimePanelWindowTest, LabelStepsFitThePinnedFontsMetrics) {
    TTimePanel ruler;
    const QFontMetrics metrics(engine::DefaultPanelFont());
    struct Zoom {
        bool secmode;
        int32_t width, dispMin, dispMax;
    };
    const Zoom zooms[] = {{false, 454, 0, 60000},    {true, 454, 0, 60000},
                          {false, 1200, 0, 900000},  {true, 1200, 0, 900000},
                          {false, 800, 5000, 5100},  {true, 300, 0, 3600000},
                          {false, 1600, 0, 7200000}, {true, 1000, 60000, 75000}};
    for (const Zoom& z : zooms) {
        ruler.Ruler().SetSecmode(z.secmode);
        ruler.resize(z.width, 30);
        ruler.Ruler().SetSize(z.width, 30);
        ruler.Ruler().SetDisplayRange(z.dispMin, z.dispMax);
        ruler.Ruler().CalcGridWidth();
        // The label of dispMax is taken as the widest, plus a fifth for the margin, computed in
        // integers.
        const int64_t labelWidth =
            metrics.horizontalAdvance(QString::fromStdString(show::MsToText(z.dispMax, z.secmode, false))) *
            6 / 5;
        const int64_t available = z.width - 2 * ruler.GetBevelExtent();
        const int64_t span = z.dispMax - z.dispMin;
        const auto& steps = z.secmode ? TTimePanelModel::SecondsSteps() : TTimePanelModel::MinutesSteps();
        const int32_t step = ruler.Ruler().LabelStep();
        const auto it = std::find(steps.begin(), steps.end(), step);
        ASSERT_NE(it, steps.end());
        // The count of labels at the chosen step times that width must fit strictly inside the
        // bevel. For example, 60000 over 10000 gives 6 labels. The next finer step in the same
        // table must not fit.
        EXPECT_LT((span / step) * labelWidth, available) << z.width << " " << z.dispMax;
        if (it != steps.begin()) {
            EXPECT_GE((span / *(it - 1)) * labelWidth, available) << z.width << " " << z.dispMax;
        }
        // In these cases the grid is half the label step.
        EXPECT_EQ(ruler.Ruler().GridWidth(), float(step) / 2);
    }
}

TEST(TimePanelWindowTest, TheZoomSpanIsMarkedWhileItLastsAndRestoredAfterwards) {
    TTimePanel ruler;
    ruler.resize(601, 30);
    ruler.Ruler().SetDisplayRange(0, 60000);
    std::vector<std::pair<int32_t, int32_t>> zooms;
    ruler.Ruler().OnZoomEnd = [&](TBasePanelModel&, int32_t a, int32_t b) { zooms.push_back({a, b}); };
    ruler.show();
    const QImage before = render(ruler);
    // On a strip of 600 steps over 60000 ms, pixels 200 and 300 stand for 20000 and 30000, the
    // pair reported at the zoom's end.
    QTest::mousePress(&ruler, Qt::RightButton, {}, QPoint(200, 15));
    QTest::mouseMove(&ruler, QPoint(300, 15));
    const QImage zooming = render(ruler);
    // Pixels 200 to 300 change while zooming, and 199 and 301 do not, so the mark covers exactly
    // the dragged columns.
    for (const int x : {200, 250, 300})
        EXPECT_NE(zooming.pixel(x, 20), before.pixel(x, 20)) << x;
    for (const int x : {199, 301})
        EXPECT_EQ(zooming.pixel(x, 20), before.pixel(x, 20)) << x;
    QTest::mouseRelease(&ruler, Qt::RightButton, {}, QPoint(300, 15));
    EXPECT_EQ(render(ruler), before);
    EXPECT_EQ(zooms, (std::vector<std::pair<int32_t, int32_t>>{{20000, 30000}}));
}

TEST(TimePanelWindowTest, TicksStandUnderEveryLabel) {
    TTimePanel ruler;
    ruler.resize(501, 30);
    ruler.Ruler().SetDisplayRange(0, 60000);
    const QImage image = render(ruler);
    const int textHeight = QFontMetrics(ruler.font()).height();
    ASSERT_FALSE(ruler.Ruler().LabelTicks().empty());
    for (const auto& tick : ruler.Ruler().LabelTicks()) {
        // Each tick is black just below the text line, and the column to its right is not black
        // near the bottom edge.
        EXPECT_EQ(image.pixel(tick.X, textHeight + 3), 0xFF000000u) << tick.X;
        EXPECT_NE(image.pixel(tick.X + 1, 28), 0xFF000000u) << tick.X;
    }
}

TEST(TimeLabelTest, ShowsItsValueAsATimeText) {
    TTimeLabel label;
    label.resize(100, 20);
    EXPECT_EQ(label.Text(), "0:00.00");
    label.SetValue(61234);
    EXPECT_EQ(label.Text(), " 1:01.23");
    label.SetMilliSec(true);
    EXPECT_EQ(label.Text(), " 1:01.234");
    label.SetSecMode(true);
    // SecMode shows whole seconds padded to five digits, keeping the milliseconds turned on by
    // MilliSec.
    EXPECT_EQ(label.Text(), "00061.234");
    const QImage enabled = render(label);
    label.setEnabled(false);
    // A disabled label renders differently from an enabled one.
    EXPECT_NE(render(label), enabled);
}

} // namespace
} // namespace arranger
