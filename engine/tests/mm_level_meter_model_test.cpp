/*
 * Tests the level meter's model without a display: amplitudes are mapped to levels from 0 to 1000
 * on a decibel scale, the bar decays while the peak holds and then falls, and each level is given
 * a colour index for its zone.
 */
#include "engine/mm_level_meter_model.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(LevelMeterModelTest, MapsAmplitudesOntoTheDecibelScale) {
    TMMLevelMeterModel meter;
    const std::pair<int32_t, int32_t> cases[] = {
        {0, 0}, {-5, 0}, {32767, 1000}, {16384, 749}, {8192, 498}, {2048, 0}, {1000, 0}, {4096, 247}};
    for (const auto& [amplitude, level] : cases)
        EXPECT_EQ(meter.LevelOf(amplitude), level) << amplitude;
    meter.SetSensitivity(-12);
    EXPECT_EQ(meter.LevelOf(8192), 0);
    meter.SetSensitivity(5); // the top of the scale stays above the bottom
    EXPECT_EQ(meter.Sensitivity(), -1);
}

TEST(LevelMeterModelTest, TheBarFallsByTheDecayAndThePeakHoldsThenFalls) {
    TMMLevelMeterModel meter;
    meter.Update(32767);
    EXPECT_EQ(meter.Level(), 1000);
    meter.Update(0);
    // One silent update lowers the bar by 70. The peak stays at 1000 for PeakHoldUpdates updates
    // and then falls by 10.
    EXPECT_EQ(meter.Level(), 930);
    for (int i = 0; i < TMMLevelMeterModel::PeakHoldUpdates - 1; ++i)
        meter.Update(0);
    EXPECT_EQ(meter.PeakLevel(), 1000);
    meter.Update(0);
    EXPECT_EQ(meter.PeakLevel(), 990);
    meter.Update(16384); // rises at once
    EXPECT_EQ(meter.Level(), 749);
    meter.Clear();
    EXPECT_EQ(meter.Level(), 0);
    EXPECT_EQ(meter.PeakLevel(), 0);
}

TEST(LevelMeterModelTest, SpotsTakeTheColoursOfTheirZone) {
    EXPECT_EQ(TMMLevelMeterModel::ColorIndex(100, true), 0);
    EXPECT_EQ(TMMLevelMeterModel::ColorIndex(800, true), 1);
    EXPECT_EQ(TMMLevelMeterModel::ColorIndex(900, true), 2);
    EXPECT_EQ(TMMLevelMeterModel::ColorIndex(100, false), 3);
    EXPECT_EQ(TMMLevelMeterModel::ColorIndex(1000, false), 5);
}

} // namespace
} // namespace engine
