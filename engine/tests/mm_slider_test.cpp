/*
 * Drives the slider and level meter widgets both directly and through simulated mouse input. The
 * slider tests check that the stored position is kept exactly instead of being recomputed from the
 * thumb's pixel, that set calls fire no OnChange, and that a drag takes its position from the
 * scale functions for the thumb's new offset. The meter test checks how many spots a level lights
 * and the colours that get painted.
 */
#include "engine/mm_slider_scale.h"
#include "engine/ui/mm_level_meter.h"
#include "engine/ui/mm_slider.h"

#include <QTest>
#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(SliderTest, KeepsEveryPositionExactlyWhateverItsPixels) {
    TMMSlider slider;
    slider.SetRange(0, 32768);
    slider.SetLogarithmic(true);
    slider.resize(80, 17);
    int changes = 0;
    slider.OnChange = [&](TMMSlider*) { ++changes; };
    for (int32_t position = 0; position <= 32768; ++position) {
        slider.SetPosition(position);
        // Each of the 32769 positions survives, although 80 pixels of travel cannot tell them
        // apart.
        ASSERT_EQ(slider.Position(), position);
    }
    slider.SetPosition(12345);
    slider.resize(200, 17);
    // Neither a resize nor a repaint may snap the stored position to the thumb's pixel.
    slider.grab();
    EXPECT_EQ(slider.Position(), 12345);
    slider.SetPosition(40000);
    EXPECT_EQ(slider.Position(), 32768);
    // None of these SetPosition calls fires OnChange, not even the clamped one.
    EXPECT_EQ(changes, 0);
}

TEST(SliderTest, DraggingPicksThePositionOfThePixelAndAPressInPlaceKeepsIt) {
    TMMSlider slider;
    slider.SetRange(0, 32768);
    slider.SetLogarithmic(true);
    slider.resize(95, 17); // 80 pixels of travel
    slider.SetPosition(16385);
    int changes = 0;
    slider.OnChange = [&](TMMSlider*) { ++changes; };
    slider.show();
    const int32_t left = slider.ThumbLeft();
    // A press on the thumb that is released without moving must keep the exact position instead of
    // quantising it to the thumb's pixel.
    QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(left + 7, 8));
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(left + 7, 8));
    EXPECT_EQ(slider.Position(), 16385); // grabbed and let go: unchanged
    QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(left + 7, 8));
    QTest::mouseMove(&slider, QPoint(left + 7 - 30, 8));
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(left + 7 - 30, 8));
    EXPECT_EQ(slider.ThumbLeft(), left - 30);
    // After the drag, the position is the one the logarithmic scale gives for the thumb's new
    // offset, and only this drag counts as a change.
    EXPECT_EQ(slider.Position(), SliderOffsetToPosition(left - 30, 0, 32768, 80, true));
    EXPECT_EQ(changes, 1);
}

TEST(LevelMeterTest, LightsSpotsUpToTheLevel) {
    TMMLevelMeter meter;
    meter.resize(92, 8); // 90 pixels: 30 spots of 2 + 1
    EXPECT_EQ(meter.SpotCount(), 30);
    meter.Update(32767);
    EXPECT_EQ(meter.LitSpots(), 30);
    meter.Clear();
    meter.Update(8192); // -12 dB: half the scale
    EXPECT_EQ(meter.LitSpots(), 15);
    const QImage image = meter.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(image.pixel(1, 4), 0xFF00FF00u) << "first spot lit green";
    // Spot i is sampled at x = 1 + 3 * i, so the 30th spot is at 88, and x = 3 falls in the gap
    // after the first spot.
    EXPECT_EQ(image.pixel(1 + 29 * 3, 4), 0xFF808080u) << "last spot unlit grey";
    EXPECT_EQ(image.pixel(3, 4), 0xFF000000u) << "gap";
}

} // namespace
} // namespace engine
