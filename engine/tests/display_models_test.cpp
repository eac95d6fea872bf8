// The display models without windows: what a level bar, a meter, a light,
// an oscilloscope, a spectrum and a spectrogram make of one update.
#include "engine/oscope_display.h"
#include "engine/peak_displays.h"
#include "engine/frequency_displays.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <numbers>

namespace {
using namespace engine;

// Wraps InitPCMFormat so each test can build a format as a const value in one expression.
TWaveFormatEx pcm(int bits, int channels, int rate) {
    TWaveFormatEx f;
    InitPCMFormat(f, bits, channels, rate);
    return f;
}

/// 16-bit stereo frames: left and right sines of their own frequency and peak.
std::vector<int16_t> stereoSines(size_t frames, double leftHz, double leftPeak, double rightHz, double rightPeak,
                                 int rate = 44100) {
    // Interleaved layout: frame i puts its left sample at index 2i and its right at 2i + 1, so the
    // vector holds frames × 2 values. Peaks are in 16-bit sample units, 32768 being full scale in
    // these tests, and a negative peak gives an inverted sine.
    std::vector<int16_t> s(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
        s[2 * i] = int16_t(std::lround(leftPeak * std::sin(2 * std::numbers::pi * leftHz * double(i) / rate)));
        s[2 * i + 1] = int16_t(std::lround(rightPeak * std::sin(2 * std::numbers::pi * rightHz * double(i) / rate)));
    }
    return s;
}

TEST(PeakDisplays, LevelFollowsItsChannelOnTheDbScaleAndFallsByItsDecay) {
    const TWaveFormatEx f = pcm(16, 2, 44100);
    TMMLevelDisplay left, right;
    left.SetChannel(chLeft);
    right.SetChannel(chRight);
    for (TMMLevelDisplay* l : {&left, &right}) {
        l->SetPCMWaveFormat(&f);
        l->SetSamples(441);
        l->SetSensitivity(-60);
    }
    // NumBytes is samples × channels × 2 bytes: 441 × 2 × 2 = 1764.
    EXPECT_EQ(left.NumBytes(), 441 * 4);
    // Left at -6 dB, right at -30 dB.
    const auto s = stereoSines(441, 1000, 32768 * 0.5012, 1000, 32768 * 0.03162);
    // Both displays get the same interleaved buffer; each reads only the channel chosen by its
    // SetChannel. 0.5012 ≈ 10^(-6/20) and 0.03162 ≈ 10^(-30/20).
    left.RefreshPCMData(s.data());
    right.RefreshPCMData(s.data());
    // With sensitivity -60 the position maps -60..0 dB linearly onto 0..1, so -6 dB reads 0.9 and
    // -30 dB reads 0.5.
    EXPECT_NEAR(left.Position(), 1.0 - 6.0 / 60.0, 0.003);
    EXPECT_NEAR(right.Position(), 1.0 - 30.0 / 60.0, 0.003);

    // Silence after it: at once without decay, a part of the way with it.
    const std::vector<int16_t> silence(441 * 2, 0);
    left.RefreshPCMData(silence.data());
    EXPECT_EQ(left.Position(), 0.0);
    // With decay 3 one silent update keeps three quarters of the position, so 0.5 becomes 0.375.
    right.SetDecay(3);
    const double before = right.Position();
    right.RefreshPCMData(silence.data());
    EXPECT_NEAR(right.Position(), before * 3.0 / 4.0, 1e-9);
    // Values given directly, as the main window does.
    left.SetValue(32768);
    EXPECT_EQ(left.Position(), 1.0);
    left.ResetData();
    EXPECT_EQ(left.Position(), 0.0);
    // No format: data is ignored.
    TMMLevelDisplay none;
    none.RefreshPCMData(s.data());
    EXPECT_EQ(none.NumBytes(), 0);
    EXPECT_EQ(none.Value(), 0);
}

TEST(PeakDisplays, EightBitDataIsCentredOn128) {
    const TWaveFormatEx f = pcm(8, 1, 11025);
    TMMLevelDisplay level;
    level.SetPCMWaveFormat(&f);
    level.SetSamples(4);
    // Distances from 128 are 0, 0, 128 and 72; the largest, 128, scaled by 256 to the 16-bit
    // range, is the expected 32768.
    const uint8_t data[4] = {128, 128, 0, 200};
    level.RefreshPCMData(data);
    EXPECT_EQ(level.Value(), 32768);
    EXPECT_EQ(level.NumBytes(), 4);
}

TEST(PeakDisplays, MeterModesAndPeakHold) {
    const TWaveFormatEx f = pcm(16, 1, 44100);
    const std::vector<int16_t> loud(64, 32767), silent(64, 0);
    // Every case uses decay 3. dmNone follows at once; dmDecay falls to 3/4 on silence; dmStepUp
    // climbs only a quarter of the way to full scale, then falls to 3/4 of that, 0.25 × 0.75 =
    // 0.1875.
    struct Case {
        TMMDecayMode mode;
        double afterLoud, afterSilence;
    } const cases[] = {
        {dmNone, 1.0, 0.0},
        {dmDecay, 1.0, 0.75},
        {dmStepUp, 0.25, 0.1875},
    };
    for (const Case& c : cases) {
        TMMMeterDisplay meter;
        meter.SetPCMWaveFormat(&f);
        meter.SetSamples(64);
        meter.SetDecay(3);
        meter.SetDecayMode(c.mode);
        meter.RefreshPCMData(loud.data());
        EXPECT_NEAR(meter.Position(), c.afterLoud, 1e-4) << c.mode;
        meter.RefreshPCMData(silent.data());
        EXPECT_NEAR(meter.Position(), c.afterSilence, 1e-4) << c.mode;
    }
    TMMMeterDisplay held;
    EXPECT_EQ(held.Caption(), "dB");
    held.SetPCMWaveFormat(&f);
    held.SetSamples(64);
    held.SetDecayMode(dmNone);
    held.SetPeakHold(true);
    held.SetPeakHoldUpdates(3);
    held.RefreshPCMData(loud.data());
    // With 3 hold updates the peak survives the loud update plus two silent ones; the third silent
    // update drops it to the current position, 0 under dmNone.
    for (int i = 0; i < 2; ++i) {
        held.RefreshPCMData(silent.data());
        EXPECT_NEAR(held.HeldPosition(), 1.0, 1e-4) << i;
    }
    held.RefreshPCMData(silent.data());
    EXPECT_EQ(held.HeldPosition(), 0.0);
    // The marks come back sorted, with 120 read back as 100.
    held.SetScaleMarks({90, 80, 120});
    EXPECT_EQ(held.ScaleMarks(), (std::vector<int32_t>{80, 90, 100}));
}

TEST(PeakDisplays, LightLitAtItsThreshold) {
    const TWaveFormatEx f = pcm(16, 2, 44100);
    TMMLightDisplay light;
    light.SetPCMWaveFormat(&f);
    light.SetSamples(100);
    light.SetThreshold(-20);
    light.SetChannel(chRight);
    // Right peak 300 is about -40.8 dB, below the -20 dB threshold, while the loud left channel is
    // ignored; 30000 is about -0.8 dB, above it.
    const auto quietRight = stereoSines(100, 1000, 30000, 1000, 300);
    light.RefreshPCMData(quietRight.data());
    EXPECT_FALSE(light.Lit());
    const auto loudRight = stereoSines(100, 1000, 300, 1000, 30000);
    light.RefreshPCMData(loudRight.data());
    EXPECT_TRUE(light.Lit());
    light.ResetData();
    EXPECT_FALSE(light.Lit());
}

TEST(Oscilloscope, TracesPerChannel) {
    const TWaveFormatEx f = pcm(16, 2, 44100);
    TMMOscopeDisplay scope;
    scope.SetPCMWaveFormat(&f);
    scope.SetSamples(32);
    // The negative right peak gives an inverted 2000 Hz trace, so the check covers sign as well as
    // channel order.
    const auto s = stereoSines(32, 1000, 16384, 2000, -8192);
    scope.RefreshPCMData(s.data());
    ASSERT_EQ(scope.Traces().size(), 2u);
    for (size_t i = 0; i < 32; ++i) {
        // Each trace value is its sample divided by 32768; trace 0 is left, trace 1 right.
        EXPECT_FLOAT_EQ(scope.Traces()[0][i], s[2 * i] / 32768.0f);
        EXPECT_FLOAT_EQ(scope.Traces()[1][i], s[2 * i + 1] / 32768.0f);
    }
    scope.SetChannel(chRight);
    scope.RefreshPCMData(s.data());
    ASSERT_EQ(scope.Traces().size(), 1u);
    // With one channel chosen there is one trace; its element 3 is frame 3's right sample, index 2
    // × 3 + 1 = 7.
    EXPECT_FLOAT_EQ(scope.Traces()[0][3], s[7] / 32768.0f);
}

/// The plain DFT of the mixed, Hann-windowed frames in dB, as the spectrum
/// should read them.
std::vector<double> plainDft(const std::vector<int16_t>& stereo, size_t n) {
    std::vector<double> x(n), w(n);
    double wsum = 0;
    for (size_t i = 0; i < n; ++i) {
        // Hann window; the channels are averaged and scaled by 1/32768 before windowing.
        w[i] = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * double(i) / double(n));
        wsum += w[i];
        x[i] = (stereo[2 * i] + stereo[2 * i + 1]) / 2.0 / 32768.0 * w[i];
    }
    std::vector<double> db(n / 2);
    for (size_t k = 0; k < n / 2; ++k) {
        std::complex<double> sum = 0;
        for (size_t i = 0; i < n; ++i)
            sum += x[i] * std::polar(1.0, -2 * std::numbers::pi * double(k * i) / double(n));
        // Scaling by 2 / window sum makes a full-scale sine centred in a bin read 0 dB; the -200
        // floor stops log10(0) giving minus infinity.
        db[k] = std::max(-200.0, 20 * std::log10(std::abs(sum) * 2 / wsum));
    }
    return db;
}

TEST(Spectrum, ASinePeaksInItsBinAndMatchesAPlainDft) {
    const TWaveFormatEx f = pcm(16, 2, 44100);
    for (int32_t length : {64, 256, 1024}) {
        TMMSpectrumDisplay spectrum;
        spectrum.SetFFTLength(length);
        spectrum.SetPCMWaveFormat(&f);
        // Length × 4 bytes is one stereo 16-bit frame per FFT point, so one refresh fills one
        // transform.
        EXPECT_EQ(spectrum.NumBytes(), length * 4);
        // A sine in the middle of bin 5, at -6 dB.
        const double hz = 5.0 * 44100 / length;
        const auto s = stereoSines(size_t(length), hz, 16384, hz, 16384);
        spectrum.RefreshPCMData(s.data());
        const std::vector<float>& levels = spectrum.Levels();
        ASSERT_EQ(levels.size(), size_t(length / 2));
        EXPECT_EQ(std::max_element(levels.begin(), levels.end()) - levels.begin(), spectrum.BinOf(hz));
        EXPECT_NEAR(levels[5], -6.02, 0.05) << length;
        const std::vector<double> reference = plainDft(s, size_t(length));
        for (size_t k = 0; k < levels.size(); ++k) {
            // Bins the reference puts below -90 dB are skipped: there tiny absolute differences
            // are large in dB.
            if (reference[k] > -90) {
                ASSERT_NEAR(levels[k], reference[k], 0.05) << length << " bin " << k;
            }
        }
    }
}

TEST(Spectrum, LengthsBarsAndDecay) {
    TMMSpectrumDisplay spectrum;
    // These expectations show the default of 64, lengths rounded down to a power of two, and
    // limits of 64 and 4096.
    EXPECT_EQ(spectrum.FFTLength(), 64);
    spectrum.SetFFTLength(100);
    EXPECT_EQ(spectrum.FFTLength(), 64);
    spectrum.SetFFTLength(5000);
    EXPECT_EQ(spectrum.FFTLength(), 4096);
    spectrum.SetFFTLength(16);
    EXPECT_EQ(spectrum.FFTLength(), 64);

    const TWaveFormatEx f = pcm(16, 2, 44100);
    spectrum.SetPCMWaveFormat(&f);
    spectrum.SetVerticalScale(40);
    spectrum.SetDecay(1);
    const double hz = 8.0 * 44100 / 64;
    const auto loud = stereoSines(64, hz, 32767, hz, 32767);
    // A full-scale sine in bin 8 fills the bar (1.0) on a 40 dB scale; 128 silent values are one
    // 64-point stereo frame, and decay 1 halves the bar to 0.5.
    spectrum.RefreshPCMData(loud.data());
    EXPECT_NEAR(spectrum.Bars()[8], 1.0, 0.01);
    const std::vector<int16_t> silence(128, 0);
    spectrum.RefreshPCMData(silence.data());
    EXPECT_NEAR(spectrum.Bars()[8], 0.5, 0.01);
    spectrum.ResetData();
    EXPECT_EQ(spectrum.Bars()[8], 0.0);
}

TEST(Spectrogram, KeepsItsColumnsOldestFirst) {
    const TWaveFormatEx f = pcm(16, 2, 44100);
    TMMSpectrogramDisplay gram;
    gram.SetFFTLength(64);
    gram.SetColumns(8);
    gram.SetPCMWaveFormat(&f);
    // Frame i has its sine in bin i; with 8 columns only frames 3 to 10 remain, oldest first, so
    // column c peaks in bin c + 3.
    for (int i = 1; i <= 10; ++i) {
        const double hz = double(i) * 44100 / 64;
        const auto s = stereoSines(64, hz, 16384, hz, 16384);
        gram.RefreshPCMData(s.data());
    }
    ASSERT_EQ(gram.History().size(), 8u);
    for (size_t c = 0; c < 8; ++c) {
        const std::vector<float>& col = gram.History()[c];
        EXPECT_EQ(std::max_element(col.begin(), col.end()) - col.begin(), long(c + 3)) << c;
    }
}

} // namespace
