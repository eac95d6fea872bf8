// The display widgets painted offscreen: what each shows of its model's
// state, read back pixel by pixel.
#include "engine/ui/mm_displays.h"

#include <QImage>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace engine;

namespace {

// Converting to RGB32 makes every pixel() read an opaque 0xFFRRGGBB value, so it compares equal to
// qRgb() whatever format grab() produced.
QImage render(QWidget& w) {
    return w.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

TWaveFormatEx stereo16() {
    TWaveFormatEx f;
    InitPCMFormat(f, 16, 2, 44100);
    return f;
}

// Writes the same rounded value to both channels of each interleaved frame, with the phase
// measured at 44100 Hz; with 64 frames and hz = k * 44100 / 64 the signal holds exactly k whole
// cycles, so its energy falls on FFT bin k.
std::vector<int16_t> sine(size_t frames, double hz, double peak) {
    std::vector<int16_t> s(frames * 2);
    for (size_t i = 0; i < frames; ++i)
        s[2 * i] = s[2 * i + 1] = int16_t(std::lround(peak * std::sin(2 * std::numbers::pi * hz * double(i) / 44100)));
    return s;
}

TEST(DisplayWidgets, LevelBarLightsItsLengthInZoneColours) {
    TMMLevel level;
    level.resize(100, 8);
    // On a -60 dB sensitivity scale full scale fills the whole bar; 10, 80 and 95 px on the 100 px
    // bar are probed as the green, yellow and red zones.
    level.SetSensitivity(-60);
    level.SetValue(32768); // full scale
    QImage img = render(level);
    EXPECT_EQ(img.pixel(10, 4), qRgb(0, 224, 0));
    EXPECT_EQ(img.pixel(80, 4), qRgb(240, 240, 0));
    EXPECT_EQ(img.pixel(95, 4), qRgb(240, 0, 0));
    level.SetValue(1036); // -30 dB: half the bar
    img = render(level);
    // 32768 * 10^(-30/20) is about 1036.2, so -30 dB ends at 50 px: pixel 48 lies inside the lit
    // part and 52 just beyond it.
    EXPECT_EQ(img.pixel(48, 4), qRgb(0, 224, 0));
    EXPECT_EQ(img.pixel(52, 4), qRgb(0, 0, 0));
    // Upright bars grow from the bottom.
    level.resize(8, 100);
    img = render(level);
    EXPECT_EQ(img.pixel(4, 98), qRgb(0, 224, 0));
    EXPECT_EQ(img.pixel(4, 2), qRgb(0, 0, 0));
    // ResetData drops the value, so the bottom row that was lit goes dark again.
    level.ResetData();
    img = render(level);
    EXPECT_EQ(img.pixel(4, 98), qRgb(0, 0, 0));
}

TEST(DisplayWidgets, MeterNeedlePointsAtItsPositionWithMarksAndCaption) {
    TMMMeter meter;
    meter.resize(160, 100);
    meter.SetDecayMode(dmNone);
    meter.SetScaleMarks({80, 90});
    // dmNone is set so that Position() read right after each SetValue is taken as the drawn
    // needle; the values are 32768 * 10^(dB/20), that is 33, 1036 and 32768.
    for (double db : {-60.0, -30.0, 0.0}) {
        meter.SetValue(int32_t(std::lround(32768 * std::pow(10.0, db / 20))));
        const QImage img = render(meter);
        // A point halfway along the needle is black.
        const double a = TMMMeter::NeedleAngle(meter.Position());
        // The test takes the pivot at (80, 88), 12 px above the bottom, and the needle length as
        // min(160 / 2 - 4, 100 - 18) = 76, so the probe sits at r = 38.
        const double r = std::min(160 / 2.0 - 4.0, 100 - 18.0) * 0.5;
        const int x = int(std::lround(80 + r * std::cos(a)));
        const int y = int(std::lround(88 - r * std::sin(a)));
        bool black = false;
        // A 3x3 neighbourhood absorbs the one-pixel rounding of x and y.
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                black = black || img.pixel(x + dx, y + dy) == qRgb(0, 0, 0);
        EXPECT_TRUE(black) << db << " dB";
    }
    // The scale is red from the 80 % mark up, black below.
    const QImage img = render(meter);
    const double radius = std::min(160 / 2.0 - 4.0, 100 - 18.0) * 0.88;
    int red = 0;
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy) {
            // NeedleAngle(0.95) lies above the 80 mark given to SetScaleMarks, and 0.88 of the
            // needle length, about 66.9 px, is taken as the scale arc; one red pixel among the
            // nine suffices.
            const double a = TMMMeter::NeedleAngle(0.95);
            red += img.pixel(int(std::lround(80 + radius * std::cos(a))) + dx,
                             int(std::lround(88 - radius * std::sin(a))) + dy) == qRgb(240, 0, 0);
        }
    EXPECT_GT(red, 0);
    EXPECT_EQ(meter.Caption(), "dB");
}

TEST(DisplayWidgets, SpectrumBarOfASineStandsAboveTheRest) {
    TMMSpectrum spectrum;
    spectrum.resize(128, 50);
    spectrum.SetFFTLength(64);
    const TWaveFormatEx f = stereo16();
    spectrum.SetPCMWaveFormat(&f);
    // 10 * 44100 / 64 is about 6890.6 Hz, which puts ten whole cycles into the 64 frames, so all
    // of the sine lands in bin 10 of the 64-point transform.
    const double hz = 10.0 * 44100 / 64;
    const auto s = sine(64, hz, 32000);
    spectrum.RefreshPCMData(s.data());
    const QImage img = render(spectrum);
    const int column = spectrum.ColumnOf(10);
    EXPECT_EQ(img.pixel(column, 2), qRgb(0, 224, 0)) << "the sine's bar reaches the top";
    EXPECT_EQ(img.pixel(spectrum.ColumnOf(25), 25), qRgb(0, 0, 0)) << "far bins stay dark";
}

TEST(DisplayWidgets, OscilloscopeTraceFollowsTheSamples) {
    TMMOscope scope;
    scope.resize(65, 65);
    // 65 samples across 65 px gives one column per frame; the left channel is a square wave, full
    // positive for frames 0 to 31 and full negative from 32 on, while the right channel stays 0.
    scope.SetSamples(65);
    scope.SetChannel(chLeft);
    const TWaveFormatEx f = stereo16();
    scope.SetPCMWaveFormat(&f);
    std::vector<int16_t> s(65 * 2, 0);
    for (size_t i = 0; i < 65; ++i)
        s[2 * i] = int16_t(i < 32 ? 32767 : -32768);
    scope.RefreshPCMData(s.data());
    const QImage img = render(scope);
    EXPECT_EQ(img.pixel(10, 0), qRgb(0, 224, 0)) << "full scale at the top edge";
    EXPECT_EQ(img.pixel(50, 64), qRgb(0, 224, 0)) << "negative full scale at the bottom";
    EXPECT_EQ(img.pixel(10, 20), qRgb(0, 0, 0));
}

TEST(DisplayWidgets, LightShowsItsColourWhenLit) {
    TMMLight light;
    light.resize(15, 15);
    // The colour value carries red in its low byte, as the lit pixel (255, 0, 0) shows; unlit, the
    // centre is dimmed to 63, a quarter of 255 rounded down.
    light.SetColor(0x0000FF); // red
    QImage img = render(light);
    EXPECT_EQ(img.pixel(7, 7), qRgb(63, 0, 0));
    light.SetLit(true);
    img = render(light);
    EXPECT_EQ(img.pixel(7, 7), qRgb(255, 0, 0));
}

TEST(DisplayWidgets, SpectrogramDrawsTheNewestColumnAtTheRight) {
    TMMSpectrogram gram;
    gram.resize(40, 32);
    // Bin k is drawn on row 31 - k, so the bin-4 sine shows on row 27.
    gram.SetFFTLength(64); // 32 bins: one row each
    const TWaveFormatEx f = stereo16();
    gram.SetPCMWaveFormat(&f);
    // 128 samples are 64 stereo frames of silence, one analysis and so one black column, which the
    // sine's column then pushes left to x = 38.
    const std::vector<int16_t> silence(128, 0);
    gram.RefreshPCMData(silence.data());
    const double hz = 4.0 * 44100 / 64;
    const auto s = sine(64, hz, 32767);
    gram.RefreshPCMData(s.data());
    const QImage img = render(gram);
    // The newest column must use LevelColor for the bin-4 magnitude of the last history entry, and
    // the masked compare then requires full alpha and full red.
    EXPECT_EQ(img.pixel(39, 31 - 4), TMMSpectrogram::LevelColor(gram.History().back()[4], gram.VerticalScale()));
    EXPECT_EQ(img.pixel(39, 31 - 4) & 0xFFFF0000u, 0xFFFF0000u) << "the sine's row is bright";
    EXPECT_EQ(img.pixel(38, 31 - 4), qRgb(0, 0, 0)) << "the silent column before it is black";
    EXPECT_EQ(img.pixel(10, 10), qRgb(0, 0, 0)) << "no analysis yet";
}

} // namespace
