// The sample-rate converter: its prototype, its rate rules, its output
// length and level, checked against libsoxr's conversion of the same sine
// and read back by soxi.
#include "engine/resample_wave_file.h"
#include "engine/tests/wave_fixtures.h"

#include "platform/main_thread.h"
#include "platform/temp_file.h"
#include "platform/testing/run_program.h"

#include <gtest/gtest.h>
#include <soxr.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <numbers>

namespace {
using namespace engine;
using namespace wavetest;
using platform::testsupport::runProgram;
namespace fs = std::filesystem;

// Copies the bytes in host order, two per sample, and drops an odd trailing byte. The empty check
// keeps memcpy away from the null data pointer of an empty vector.
std::vector<int16_t> toSamples(const Bytes& b) {
    std::vector<int16_t> s(b.size() / 2);
    if (!s.empty())
        std::memcpy(s.data(), b.data(), s.size() * 2);
    return s;
}
Bytes toBytes(const std::vector<int16_t>& s) {
    Bytes b(s.size() * 2);
    if (!b.empty())
        std::memcpy(b.data(), s.data(), b.size());
    return b;
}

// Sample i is round(amplitude · sin(2π · hz · i / rate)). The amplitude must stay within 32767, or
// the cast to int16_t would not hold the value.
std::vector<int16_t> sine(double hz, int rate, size_t frames, double amplitude) {
    std::vector<int16_t> s(frames);
    for (size_t i = 0; i < frames; ++i)
        s[i] = static_cast<int16_t>(std::lround(amplitude * std::sin(2 * std::numbers::pi * hz * double(i) / rate)));
    return s;
}

// A failing soxi is still recorded by EXPECT_EQ, but std::stoll then parses r.out anyway and
// throws std::invalid_argument if it holds no number.
int64_t soxiNumber(const fs::path& p, const char* option) {
    const auto r = runProgram({"soxi", option, p.string()});
    EXPECT_EQ(r.exitCode, 0);
    return std::stoll(r.out);
}

/// Least-squares fit of a sine of known frequency (plus an offset) to the
/// middle of a signal: its amplitude and the residual's level below it in dB.
struct SineFit {
    double amplitude = 0;
    double residualDb = 0;
};
// Accumulates the normal equations for the basis sin, cos and 1 over samples [skip, size − skip).
// x must hold more than twice skip samples for that range to be non-empty.
SineFit fitSine(const std::vector<double>& x, double hz, int rate, size_t skip) {
    double m[3][3] = {}, v[3] = {};
    const size_t end = x.size() - skip;
    for (size_t i = skip; i < end; ++i) {
        const double w = 2 * std::numbers::pi * hz * double(i) / rate;
        const double basis[3] = {std::sin(w), std::cos(w), 1.0};
        for (int r = 0; r < 3; ++r) {
            v[r] += basis[r] * x[i];
            for (int c = 0; c < 3; ++c)
                m[r][c] += basis[r] * basis[c];
        }
    }
    // Gaussian elimination on the 3 x 3 normal equations.
    for (int c = 0; c < 3; ++c)
        for (int r = c + 1; r < 3; ++r) {
            // There are no row swaps; the diagonal stays nonzero as long as sin, cos and the
            // constant are independent over the fitted range.
            const double f = m[r][c] / m[c][c];
            for (int k = c; k < 3; ++k)
                m[r][k] -= f * m[c][k];
            v[r] -= f * v[c];
        }
    double coef[3];
    // Back-substitution from the last row upward. The results are coef[0] for sin, coef[1] for cos
    // and coef[2] for the offset.
    for (int r = 2; r >= 0; --r) {
        double s = v[r];
        for (int k = r + 1; k < 3; ++k)
            s -= m[r][k] * coef[k];
        coef[r] = s / m[r][r];
    }
    double residual = 0;
    for (size_t i = skip; i < end; ++i) {
        const double w = 2 * std::numbers::pi * hz * double(i) / rate;
        const double e = x[i] - (coef[0] * std::sin(w) + coef[1] * std::cos(w) + coef[2]);
        residual += e * e;
    }
    SineFit fit;
    // The phase does not matter: for example, coefficients 3 and 4 give an amplitude of 5.
    fit.amplitude = std::hypot(coef[0], coef[1]);
    // A sine of amplitude A has a mean square of A²/2. Over N samples its energy is therefore A²/2
    // · N; for A = 16000 that is 1.28e8 per sample.
    const double signal = fit.amplitude * fit.amplitude / 2 * double(end - skip);
    // The residual's energy relative to the sine's, in dB. For example, a residual one millionth
    // of the signal gives −60.
    fit.residualDb = 10 * std::log10(residual / signal);
    return fit;
}

std::vector<double> soxrConvert(const std::vector<int16_t>& in, int from, int to) {
    std::vector<double> inD(in.begin(), in.end());
    // The output buffer is sized to the expected length plus 16 frames of slack. For example,
    // 44100 frames converted from 44100 to 48000 give 48016. soxr reports the count it actually
    // wrote in done, and the resize below trims to it.
    std::vector<double> out(size_t(double(in.size()) * to / from) + 16);
    size_t done = 0;
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT64_I, SOXR_FLOAT64_I);
    const soxr_quality_spec_t q = soxr_quality_spec(SOXR_VHQ, 0);
    const soxr_error_t err =
        soxr_oneshot(from, to, 1, inD.data(), inD.size(), nullptr, out.data(), out.size(), &done, &io, &q, nullptr);
    EXPECT_EQ(err, nullptr);
    out.resize(done);
    return out;
}

// PrototypeTable holds one half of the filter prototype, 4500 values with the peak at the last
// index. Doubling each value and summing therefore covers both mirrored halves, and that sum must
// come to about 1.
TEST(ResamplePrototype, HasThePeakZeroSpacingAndSumOfTheStoredHalf) {
    const std::vector<double>& half = resample::PrototypeTable();
    ASSERT_EQ(half.size(), 4500u);
    EXPECT_NEAR(half[4499], 0.00608951924369, 1e-15);
    for (size_t i = 0; i < 4499; ++i)
        ASSERT_LT(std::fabs(half[i]), half[4499]) << i;
    std::vector<size_t> changes;
    for (size_t i = 1; i < half.size(); ++i)
        if ((half[i] < 0) != (half[i - 1] < 0))
            changes.push_back(i);
    ASSERT_GT(changes.size(), 20u);
    // The last change before the peak, and the spacing of the zeros.
    EXPECT_EQ(changes.back(), 4336u);
    for (size_t k = 1; k < changes.size(); ++k)
        EXPECT_NEAR(double(changes[k] - changes[k - 1]), 164.2, 1.0) << k;
    double sum = 0;
    for (double v : half)
        sum += 2 * v;
    EXPECT_NEAR(sum, 1.0, 0.0015);
}

// BuildIntegerTaps mirrors the 4500-value half into 9000 taps. The two middle taps, 4499 and 4500,
// both reach INT32_MAX. Through its reference parameter it returns the scale that maps the peak
// onto INT32_MAX.
TEST(ResamplePrototype, IntegerTapsPeakAtFullScaleAndMirror) {
    double scale = 0;
    const std::vector<int32_t> taps = resample::BuildIntegerTaps(scale);
    ASSERT_EQ(taps.size(), 9000u);
    EXPECT_EQ(taps[4499], 2147483647);
    EXPECT_EQ(taps[4500], 2147483647);
    for (size_t i = 0; i < 4500; ++i)
        ASSERT_EQ(taps[i], taps[8999 - i]) << i;
    EXPECT_NEAR(scale, 2147483647.0 / 0.00608951924369, 1.0);
}

TEST(ResampleRates, ReduceAndCountTaps) {
    struct Case {
        int32_t from, to, s, t, n;
    } const cases[] = {
        {44100, 48000, 147, 160, 57},
        {48000, 44100, 160, 147, 62},
        {88200, 96000, 147, 160, 57},
        {22050, 44100, 1, 2, 4500},
    };
    for (const Case& c : cases) {
        int32_t s = c.from, t = c.to;
        // ReduceRates divides both rates by their greatest common divisor. For example, 44100 and
        // 48000 share 300, which gives 147 and 160.
        resample::ReduceRates(s, t);
        EXPECT_EQ(s, c.s) << c.from << "->" << c.to;
        EXPECT_EQ(t, c.t) << c.from << "->" << c.to;
        // The expected tap counts equal 9000 / t rounded up. For example, 9000 / 160 = 56.25 gives
        // 57, 9000 / 147 ≈ 61.2 gives 62, and 9000 / 2 gives 4500.
        EXPECT_EQ(resample::TapsPerOutput(t), c.n) << c.from << "->" << c.to;
    }
}

class ResampleFile : public ::testing::Test {
protected:
    fs::path dir = scratchDir("resample");
    fs::path src = dir / "in.wav";
    fs::path dst = dir / "out.wav";

    void writeMono(const std::vector<int16_t>& s, int rate) { ASSERT_EQ(writeWave(src, 16, 1, rate, toBytes(s)), 0); }
    std::vector<int16_t> outSamples() { return toSamples(samplesOf(dst)); }
    // Counts files left in the scratch folder that have a .TMP extension or that PartFileTarget
    // recognises; each bool adds 0 or 1.
    size_t tempFilesLeft() {
        size_t n = 0;
        for (const auto& e : fs::directory_iterator(dir))
            n += e.path().extension() == ".TMP" || platform::PartFileTarget(e.path().filename().string());
        return n;
    }
};

TEST_F(ResampleFile, ConstantInputStaysConstant) {
    writeMono(std::vector<int16_t>(44100, 10000), 44100);
    ASSERT_TRUE(ResampleWaveFile(src.string(), dst.string(), 48000));
    const std::vector<int16_t> out = outSamples();
    // One block of silence leads in, the filter's half length follows it.
    for (size_t i = 400; i < 48000 - 200; ++i)
        ASSERT_NEAR(out[i], 10000, 15) << i;
}

TEST_F(ResampleFile, ShortSourceGivesTwoBlocksAndEmptySourceNoFault) {
    writeMono(std::vector<int16_t>(100, 500), 48000);
    ASSERT_TRUE(ResampleWaveFile(src.string(), dst.string(), 44100));
    // 48000 to 44100 reduces to 160 to 147, so output comes in blocks of 147 frames. 100 input
    // frames fill no whole block of 160, which leaves just the two extra blocks: 2 · 147 = 294.
    EXPECT_EQ(soxiNumber(dst, "-s"), 2 * 147);

    writeMono({}, 44100);
    std::vector<int32_t> progress;
    ASSERT_TRUE(ResampleWaveFile(src.string(), dst.string(), 48000, [&](TObject*, int32_t p) { progress.push_back(p); }));
    // Even an empty source yields two blocks of silence, 2 · 160 frames. Progress is then reported
    // exactly once, as 100.
    EXPECT_EQ(soxiNumber(dst, "-s"), 2 * 160);
    EXPECT_EQ(progress, std::vector<int32_t>{100});
    for (int16_t v : outSamples())
        ASSERT_EQ(v, 0);
}

TEST_F(ResampleFile, FullScaleOvershootIsClipped) {
    // A full-scale square wave rings above full scale after the low-pass.
    std::vector<int16_t> square(44100);
    for (size_t i = 0; i < square.size(); ++i)
        square[i] = (i / 22) % 2 ? int16_t{-32768} : int16_t{32767};
    writeMono(square, 44100);
    ASSERT_TRUE(ResampleWaveFile(src.string(), dst.string(), 48000));
    const std::vector<int16_t> out = outSamples();
    size_t top = 0, bottom = 0;
    for (size_t i = 400; i < out.size() - 400; ++i) {
        top += out[i] == 32767;
        bottom += out[i] == -32768;
        // A wrap-around would put a large value of the other sign between two peaks.
        ASSERT_FALSE(out[i] < -20000 && out[i - 1] > 20000 && out[i + 1] > 20000) << i;
        ASSERT_FALSE(out[i] > 20000 && out[i - 1] < -20000 && out[i + 1] < -20000) << i;
    }
    // More than 100 samples at each rail show that clipping happened rather than merely staying
    // below full scale.
    EXPECT_GT(top, 100u);
    EXPECT_GT(bottom, 100u);
}

struct SineCase {
    int from, to;
    double hz;
};

class ResampleSine : public ResampleFile, public ::testing::WithParamInterface<SineCase> {};

TEST_P(ResampleSine, ResidualFarDownAndLevelAsLibsoxr) {
    const SineCase c = GetParam();
    // One second of input at the source rate, at amplitude 16000, roughly half of full scale.
    const std::vector<int16_t> in = sine(c.hz, c.from, size_t(c.from), 16000.0);
    writeMono(in, c.from);
    ASSERT_TRUE(ResampleWaveFile(src.string(), dst.string(), c.to));
    const std::vector<int16_t> out = outSamples();
    const std::vector<double> ours(out.begin(), out.end());
    // The fit skips 2000 samples at each end, leaving out the lead-in block and the filter's tail.
    // The residual must then sit more than 70 dB below the sine.
    const SineFit fit = fitSine(ours, c.hz, c.to, 2000);
    EXPECT_LT(fit.residualDb, -70.0);

    const SineFit reference = fitSine(soxrConvert(in, c.from, c.to), c.hz, c.to, 2000);
    // Our level and libsoxr's, fitted the same way, must agree to within 0.02 dB, computed as 20 ·
    // log10 of the amplitude ratio.
    EXPECT_NEAR(20 * std::log10(fit.amplitude / reference.amplitude), 0.0, 0.02);
}

INSTANTIATE_TEST_SUITE_P(BothWays, ResampleSine,
                         ::testing::Values(SineCase{44100, 48000, 1000}, SineCase{44100, 48000, 10000},
                                           SineCase{48000, 44100, 1000}, SineCase{48000, 44100, 10000}));

TEST_F(ResampleFile, StereoLengthRateAndChannelsAsSoxiReadsThem) {
    const size_t frames = 10000;
    std::vector<int16_t> interleaved(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
        interleaved[2 * i] = static_cast<int16_t>(i);
        interleaved[2 * i + 1] = static_cast<int16_t>(-int(i));
    }
    ASSERT_EQ(writeWave(src, 16, 2, 44100, toBytes(interleaved)), 0);
    std::vector<int32_t> progress;
    // The progress callback gets a null sender and must report strictly rising percentages that
    // end at 100.
    ASSERT_TRUE(ResampleWaveFile(src.string(), dst.string(), 48000, [&](TObject* sender, int32_t p) {
        EXPECT_EQ(sender, nullptr);
        progress.push_back(p);
    }));
    EXPECT_EQ(soxiNumber(dst, "-r"), 48000);
    EXPECT_EQ(soxiNumber(dst, "-c"), 2);
    EXPECT_EQ(soxiNumber(dst, "-b"), 16);
    // Output comes in blocks of 160 frames, one per 147 input frames, plus two more blocks: 10000
    // / 147 = 68 (integer division), 68 + 2 = 70, and 70 · 160 = 11200 frames.
    EXPECT_EQ(soxiNumber(dst, "-s"), int64_t(frames / 147 + 2) * 160);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 100);
    for (size_t i = 1; i < progress.size(); ++i)
        EXPECT_GT(progress[i], progress[i - 1]);
    EXPECT_EQ(tempFilesLeft(), 0u);
}

TEST_F(ResampleFile, PcmInAnExtensibleRecordIsConvertedAsPlainPcm) {
    std::vector<int16_t> interleaved(2 * 4800, 1234);
    writeExtensibleWave(src, 2, 48000, toBytes(interleaved));
    ASSERT_TRUE(ResampleWaveFile(src.string(), dst.string(), 44100));
    EXPECT_EQ(soxiNumber(dst, "-r"), 44100);
    EXPECT_EQ(soxiNumber(dst, "-c"), 2);
    const std::vector<int16_t> out = outSamples();
    ASSERT_GT(out.size(), 2000u);
    EXPECT_NEAR(out[2000], 1234, 4);

    // The same record around another sub-format (IEEE float) is refused.
    Bytes file = readBytes(src);
    // Offset 20 is the start of the fmt data, following the 12-byte RIFF header and the fmt
    // chunk's 8-byte header. 24 bytes into an extensible fmt record lies the sub-format GUID,
    // whose first byte holds the format code.
    file[20 + 24] = 0x03;
    writeBytes(src, file);
    EXPECT_FALSE(ResampleWaveFile(src.string(), dst.string(), 44100));
}

TEST_F(ResampleFile, PostedTasksRunWhenThePercentageChanges) {
    writeMono(std::vector<int16_t>(44100, 0), 44100);
    bool ran = false;
    int calls = 0;
    ASSERT_TRUE(ResampleWaveFile(src.string(), dst.string(), 48000, [&](TObject*, int32_t) {
        // The first callback posts a main-thread task; the second expects it already ran. This
        // shows that ResampleWaveFile processes posted tasks between progress calls.
        if (++calls == 1) {
            platform::postToMainThread([&] { ran = true; });
        } else if (calls == 2) {
            EXPECT_TRUE(ran);
        }
    }));
    EXPECT_GE(calls, 2);
}

TEST_F(ResampleFile, RefusalsLeaveTheTargetAsItWas) {
    const Bytes before = {'k', 'e', 'e', 'p'};
    writeBytes(dst, before);

    // Rates whose ratio the prototype was not made for.
    writeMono(std::vector<int16_t>(1000, 1), 22050);
    // 22050 to 44100 reduces to 1 to 2, which ReduceRates accepts, yet the conversion is refused.
    // The next call refuses equal rates.
    EXPECT_FALSE(ResampleWaveFile(src.string(), dst.string(), 44100));
    writeMono(std::vector<int16_t>(1000, 1), 44100);
    EXPECT_FALSE(ResampleWaveFile(src.string(), dst.string(), 44100));
    // Not 16-bit PCM.
    ASSERT_EQ(writeWave(src, 8, 1, 44100, Bytes(1000, 128)), 0);
    EXPECT_FALSE(ResampleWaveFile(src.string(), dst.string(), 48000));
    // Missing or unreadable sources, empty names.
    EXPECT_FALSE(ResampleWaveFile((dir / "missing.wav").string(), dst.string(), 48000));
    writeBytes(src, Bytes(100, 'x'));
    EXPECT_FALSE(ResampleWaveFile(src.string(), dst.string(), 48000));
    EXPECT_FALSE(ResampleWaveFile("", dst.string(), 48000));
    EXPECT_FALSE(ResampleWaveFile(src.string(), "", 48000));
    // A target folder that does not exist.
    writeMono(std::vector<int16_t>(1000, 1), 44100);
    EXPECT_FALSE(ResampleWaveFile(src.string(), (dir / "nowhere" / "out.wav").string(), 48000));

    // After every refusal above, the target still holds its original four bytes, and no temporary
    // file is left behind.
    EXPECT_EQ(readBytes(dst), before);
    EXPECT_EQ(tempFilesLeft(), 0u);
}

TEST_F(ResampleFile, TheConvertedWaveFollowsTheUmaskAsEveryOtherNewFile) {
    // A new file: one that an earlier test of this run left keeps its mode.
    fs::remove(dst);
    writeMono(std::vector<int16_t>(4410, 100), 44100);
    // umask 002 clears only the others-write bit, so a plainly created new file ends up 0664. The
    // umask is restored before any assertion, so a failing check cannot leave the process with a
    // changed umask.
    const mode_t old = ::umask(002);
    const bool converted = ResampleWaveFile(src.string(), dst.string(), 48000);
    ::umask(old);
    ASSERT_TRUE(converted);
    struct stat st {};
    ASSERT_EQ(::stat(dst.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0664u) << std::oct << (st.st_mode & 07777);
    EXPECT_EQ(tempFilesLeft(), 0u);
}

TEST_F(ResampleFile, ADiskFullMidwayLeavesTheTargetAsItWas) {
    const Bytes before = {'o', 'l', 'd'};
    writeBytes(dst, before);
    writeMono(sine(1000, 44100, 88200, 8000), 44100);
    // The conversion runs in a child whose files may not grow past 50000
    // bytes, as a full disk would stop it halfway.
    const pid_t pid = ::fork();
    if (pid == 0) {
        // With SIGXFSZ ignored, a write beyond RLIMIT_FSIZE fails with EFBIG instead of killing
        // the child. ResampleWaveFile therefore gets to return its result.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit rl{50000, 50000};
        ::setrlimit(RLIMIT_FSIZE, &rl);
        ::_exit(ResampleWaveFile(src.string(), dst.string(), 48000) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a cut-off conversion was reported as done";
    EXPECT_EQ(readBytes(dst), before);
    EXPECT_EQ(tempFilesLeft(), 0u);
}

} // namespace
