// The waveform overview cache: the ".SDD" layout (sox's "stat" reads the
// whole-wave extremes, a naive scan in the test the finest level), where the
// file goes, when it is stale, generation with progress and cancel, the 25
// open files, and the per-pixel reads from the pyramid and from the wave.
#include "engine/mm_enhanced_wave.h"
#include "engine/mm_files.h"
#include "engine/tests/acm_fixtures.h"
#include "engine/tests/wave_fixtures.h"
#include "engine/wave_display_data.h"

#include "platform/paths.h"
#include "platform/testing/run_program.h"
#include "platform/volume.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace engine {
// Found by argument-dependent lookup when a comparison fails.
inline void PrintTo(const TDisplayPoint& p, std::ostream* os) {
    *os << "(" << p.LeftFirst << ", " << p.RightFirst << ", " << p.LeftSecond << ", "
        << p.RightSecond << ")";
}
} // namespace engine

namespace {
using namespace engine;
using namespace wavetest;
using platform::testsupport::runProgram;
using platform::testsupport::runProgramWithErrors;
namespace fs = std::filesystem;

fs::path dir() {
    return scratchDir("Overview Waves");
}

/// The volumes of the tests are fixed disks unless a test says otherwise.
class DisplayDataTest : public ::testing::Test {
protected:
    void SetUp() override { onVolume(platform::VolumeKind::Fixed); }
    void TearDown() override { platform::setVolumeHooks({}); }
    static void onVolume(platform::VolumeKind Kind) {
        platform::setVolumeHooks({{}, [Kind](const fs::path&) { return Kind; }});
    }
};

int16_t s16(const Bytes& data, size_t at) {
    int16_t v;
    std::memcpy(&v, &data[at], 2);
    return v;
}

/// Per channel the extremes of frames [from, to) in the order they occur,
/// found the plain way.
TDisplayPoint naivePoint(const Bytes& data, int channels, int64_t from, int64_t to) {
    int16_t out[2][2] = {};
    for (int ch = 0; ch < 2; ++ch) {
        const int c = ch < channels ? ch : 0;
        int64_t lo = from, hi = from;
        for (int64_t f = from; f < to; ++f) {
            const int16_t v = s16(data, size_t(f * channels + c) * 2);
            if (v < s16(data, size_t(lo * channels + c) * 2))
                lo = f;
            if (v > s16(data, size_t(hi * channels + c) * 2))
                hi = f;
        }
        out[ch][0] = s16(data, size_t(std::min(lo, hi) * channels + c) * 2);
        out[ch][1] = s16(data, size_t(std::max(lo, hi) * channels + c) * 2);
    }
    return {out[0][0], out[1][0], out[0][1], out[1][1]};
}

/// Point i of level k of a stereo display file.
TDisplayPoint storedPoint(const Bytes& sdd, int level, int64_t i) {
    const size_t at = size_t(24 + ((int64_t{1} << level) + i) * 8);
    return {s16(sdd, at), s16(sdd, at + 2), s16(sdd, at + 4), s16(sdd, at + 6)};
}

/// sox's extreme of one channel as a 16-bit value.
int soxExtreme(const fs::path& wave, int channel, const char* which) {
    const auto result = runProgramWithErrors(
        {"sox", wave.string(), "-n", "remix", std::to_string(channel), "stat"});
    const size_t at = result.out.find(which);
    if (result.exitCode != 0 || at == std::string::npos)
        return INT32_MIN;
    return int(std::lround(std::stod(result.out.substr(result.out.find(':', at) + 1)) * 32768));
}

// ---------------------------------------------------------------------------
// A three-minute wave

class LongWave : public DisplayDataTest {
protected:
    static fs::path wave;
    static Bytes samples;

    static void SetUpTestSuite() {
        wave = dir() / "three minutes.wav";
        ASSERT_EQ(runProgram({"sox", "-R", "-D", "-n", "-r", "44100", "-c", "2", "-b", "16", wave.string(),
                              "synth", "180", "sine", "200:2000", "sine", "330", "gain", "-4"})
                      .exitCode,
                  0);
        samples = samplesOf(wave);
    }
};
fs::path LongWave::wave;
Bytes LongWave::samples;

TEST_F(LongWave, HasSeventeenLevelsAndMatchesSoxAndANaiveScan) {
    TMMEnhancedWave w;
    w.SetFileName(wave.string());
    ASSERT_EQ(w.SampleCount(), 180 * 44100);
    std::vector<int> reported;
    GenerateDisplayData(w, [&](TMMWave*, int32_t percent, bool&) { reported.push_back(percent); });
    ASSERT_TRUE(DisplayDataValid(w));
    const fs::path sdd = GetDisplayFileName(wave.string());
    EXPECT_EQ(sdd, dir() / "THREE MINUTES.SDD");
    const Bytes file = readBytes(sdd);
    ASSERT_EQ(file.size(), 24u + 262144u * 8u);
    EXPECT_EQ(get32(file, 0), 2000u);
    EXPECT_EQ(get32(file, 4), uint32_t(180 * 44100));
    EXPECT_EQ(int32_t(get32(file, 8)), FileAge(wave));
    EXPECT_EQ(get32(file, 12), 131072u * 8u);
    EXPECT_EQ(get32(file, 16), 1u);
    EXPECT_EQ(get32(file, 20), 0u);
    ASSERT_FALSE(reported.empty());
    EXPECT_EQ(reported.back(), 100);
    EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));

    // Level 0 is the whole wave's extremes, which sox finds too.
    const TDisplayPoint whole = storedPoint(file, 0, 0);
    EXPECT_EQ(std::max(whole.LeftFirst, whole.LeftSecond), soxExtreme(wave, 1, "Maximum amplitude"));
    EXPECT_EQ(std::min(whole.LeftFirst, whole.LeftSecond), soxExtreme(wave, 1, "Minimum amplitude"));
    EXPECT_EQ(std::max(whole.RightFirst, whole.RightSecond), soxExtreme(wave, 2, "Maximum amplitude"));
    EXPECT_EQ(std::min(whole.RightFirst, whole.RightSecond), soxExtreme(wave, 2, "Minimum amplitude"));

    // The finest level, point for point.
    const int64_t n = 180 * 44100;
    const int64_t points = 131072;
    for (int64_t i = 0; i < points; ++i)
        ASSERT_EQ(storedPoint(file, 17, i), naivePoint(samples, 2, i * n / points, (i + 1) * n / points))
            << "point " << i;
    // A coarser level holds the extremes of its span in their order too.
    for (int64_t i = 0; i < 1024; ++i)
        ASSERT_EQ(storedPoint(file, 10, i),
                  naivePoint(samples, 2, i * 128 * n / points, (i + 1) * 128 * n / points))
            << "level 10 point " << i;
}

// ---------------------------------------------------------------------------
// Small waves

/// A 16-bit stereo wave of `frames` frames at 44100 Hz whose left channel
/// rises and falls and whose right channel is a different saw.
fs::path stereoWave(const std::string& name, int frames) {
    Bytes b;
    for (int i = 0; i < frames; ++i) {
        put16(b, uint16_t(int16_t((i * 37) % 20000 - 10000)));
        put16(b, uint16_t(int16_t(12000 - (i * 91) % 24000)));
    }
    const fs::path p = dir() / name;
    EXPECT_EQ(writeWave(p, 16, 2, 44100, b), WaveIOOk);
    return p;
}

struct OpenWave {
    TMMEnhancedWave wave;
    explicit OpenWave(const fs::path& p) { wave.SetFileName(p.string()); }
};

TEST_F(DisplayDataTest, OnlyTheFileNameIsUpperCasedBesideTheWave) {
    const fs::path folder = dir() / "Mixed Case";
    fs::create_directories(folder);
    EXPECT_EQ(MakeDisplayFileName((folder / "song.wav").string()), (folder / "SONG.SDD").string());
    EXPECT_EQ(MakeDisplayFileName((folder / "song.mp3").string()), (folder / "SONGMP3.SDD").string());
    EXPECT_EQ(MakeDisplayFileName((folder / "Take.Wave").string()), (folder / "TAKEWAV.SDD").string());
    EXPECT_EQ(MakeDisplayFileName(""), "");
}

/// The largest magnitude the overview shows for the whole wave.
int overviewPeak(const TMMWave& Wave) {
    std::vector<TDisplayPoint> points(22);
    EXPECT_EQ(ReadDisplayData(Wave, 0, 2, points, 2, 0), 0) << "read from the pyramid";
    int peak = 0;
    for (const TDisplayPoint& p : points)
        for (const int v : {p.LeftFirst, p.RightFirst, p.LeftSecond, p.RightSecond})
            peak = std::max(peak, std::abs(v));
    return peak;
}

TEST_F(DisplayDataTest, WavesWhoseNamesDifferOnlyInCaseKeepOverviewsOfTheirOwn) {
    const fs::path folder = dir() / "cases";
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path sine = folder / "Take.wav";
    const fs::path noise = folder / "take.wav";
    const auto synth = [](const fs::path& File, std::vector<std::string> Sound) {
        std::vector<std::string> command = {"sox", "-R", "-D", "-n", "-r", "44100", "-c", "2", "-b", "16",
                                            File.string(), "synth", "1"};
        command.insert(command.end(), Sound.begin(), Sound.end());
        ASSERT_EQ(runProgram(command).exitCode, 0);
    };
    const auto generations = [](TMMWave& Wave) {
        int started = 0;
        UpdateDisplayData(Wave, [&](TMMWave*, int32_t, bool&) { ++started; });
        return started;
    };

    // take.wav alone: its overview has the upper-cased name overview files
    // have always had, and keeps it.
    synth(noise, {"whitenoise", "gain", "-1"});
    {
        OpenWave w(noise);
        EXPECT_GT(generations(w.wave), 0);
        EXPECT_EQ(GetDisplayFileName(noise.string()), (folder / "TAKE.SDD").string());
        ReleaseWaveDisplayFile(w.wave, false);
        AddWaveDisplayFile(w.wave); // the project opened again
        EXPECT_EQ(generations(w.wave), 0) << "the existing overview file is used";
        ReleaseWaveDisplayFile(w.wave, false);
    }

    // Take.wav beside it, of the same length and time stamp: TAKE.SDD would
    // pass for its overview too, so neither reads it.
    synth(sine, {"sine", "440", "gain", "-20"});
    fs::last_write_time(sine, fs::last_write_time(noise));
    OpenWave a(sine);
    OpenWave b(noise);
    AddWaveDisplayFile(a.wave);
    AddWaveDisplayFile(b.wave);
    EXPECT_GT(generations(a.wave), 0);
    EXPECT_GT(generations(b.wave), 0);
    const std::string sineFile = GetDisplayFileName(sine.string());
    const std::string noiseFile = GetDisplayFileName(noise.string());
    EXPECT_EQ(sineFile, (folder / "Take.wav.sdd").string());
    EXPECT_EQ(noiseFile, (folder / "take.wav.sdd").string());
    EXPECT_FALSE(fs::exists(folder / "TAKE.SDD")) << "nobody can tell whose it is";
    EXPECT_LT(overviewPeak(a.wave), 4000) << "the sine at -20 dB";
    EXPECT_GT(overviewPeak(b.wave), 20000) << "the noise";

    // Releasing one, with its file, keeps the other's.
    ReleaseWaveDisplayFile(a.wave, true);
    EXPECT_FALSE(fs::exists(sineFile));
    ASSERT_TRUE(fs::exists(noiseFile));
    EXPECT_TRUE(DisplayDataValid(b.wave));
    EXPECT_GT(overviewPeak(b.wave), 20000);
    // Shown again, the sine gets its own overview back.
    AddWaveDisplayFile(a.wave);
    EXPECT_GT(generations(a.wave), 0);
    EXPECT_LT(overviewPeak(a.wave), 4000);
    EXPECT_GT(overviewPeak(b.wave), 20000);
    DeleteDisplayFile(sine.string());
    DeleteDisplayFile(noise.string());
}

TEST_F(DisplayDataTest, CdRomNetworkAndReadOnlyFoldersUseThePrivateCache) {
    const fs::path a = dir() / "a";
    const fs::path b = dir() / "b";
    fs::create_directories(a);
    fs::create_directories(b);
    const fs::path first = stereoWave("a/song.wav", 4410);
    const fs::path second = stereoWave("b/song.wav", 4410);
    const fs::path cache = platform::cacheDir() / "overview";
    for (const auto kind : {platform::VolumeKind::CdRom, platform::VolumeKind::Remote,
                            platform::VolumeKind::Removable, platform::VolumeKind::RamDisk}) {
        onVolume(kind);
        const fs::path name = MakeDisplayFileName(first.string());
        EXPECT_EQ(name.parent_path(), cache);
        EXPECT_TRUE(name.filename().string().starts_with("SONG-")) << name;
        EXPECT_EQ(name.extension(), ".SDD");
        // Two "song.wav" of different folders never share a display file.
        EXPECT_NE(MakeDisplayFileName(second.string()), name.string());
    }
    struct stat st {};
    ASSERT_EQ(::stat(cache.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    OpenWave w(first);
    GenerateDisplayData(w.wave);
    EXPECT_TRUE(fs::exists(GetDisplayFileName(first.string())));
    EXPECT_EQ(fs::path(GetDisplayFileName(first.string())).parent_path(), cache);
    EXPECT_TRUE(DisplayDataValid(w.wave));
    EXPECT_FALSE(fs::exists(a / "SONG.SDD"));

    // A fixed volume without write access for us goes to the cache as well.
    onVolume(platform::VolumeKind::Fixed);
    fs::permissions(b, fs::perms::owner_write, fs::perm_options::remove);
    if (::access(b.c_str(), W_OK) != 0) { // root may write anyway
        EXPECT_EQ(fs::path(MakeDisplayFileName(second.string())).parent_path(), cache);
    }
    fs::permissions(b, fs::perms::owner_write, fs::perm_options::add);
}

TEST_F(DisplayDataTest, ATouchedWaveIsStaleAndUpdateBuildsItAgain) {
    const fs::path p = stereoWave("touched.wav", 44100);
    OpenWave w(p);
    GenerateDisplayData(w.wave);
    ASSERT_TRUE(DisplayDataValid(w.wave));
    int generations = 0;
    UpdateDisplayData(w.wave, [&](TMMWave*, int32_t, bool&) { ++generations; });
    EXPECT_EQ(generations, 0) << "a valid display file is kept";

    struct stat st {};
    ASSERT_EQ(::stat(p.c_str(), &st), 0);
    const timespec later[2] = {{st.st_atime, 0}, {st.st_mtime + 10, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), later, 0), 0);
    EXPECT_FALSE(DisplayDataValid(w.wave));
    UpdateDisplayData(w.wave, [&](TMMWave*, int32_t, bool&) { ++generations; });
    EXPECT_GT(generations, 0);
    EXPECT_TRUE(DisplayDataValid(w.wave));
}

TEST_F(DisplayDataTest, ACancelledGenerationLeavesNoFileAndReportsNoHundred) {
    const fs::path p = stereoWave("cancelled.wav", 5 * 44100);
    OpenWave w(p);
    std::vector<int> reported;
    GenerateDisplayData(w.wave, [&](TMMWave* wave, int32_t percent, bool& cancel) {
        EXPECT_EQ(wave, &w.wave);
        reported.push_back(percent);
        cancel = percent >= 50;
    });
    ASSERT_FALSE(reported.empty());
    EXPECT_EQ(reported.back(), 50);
    EXPECT_FALSE(fs::exists(GetDisplayFileName(p.string())));
    EXPECT_FALSE(DisplayDataValid(w.wave));
}

TEST_F(DisplayDataTest, AWaveThatCannotBeConvertedGetsNoDisplayFile) {
    const fs::path p = dir() / "unknown.wav";
    writeBytes(p, riff(concat({chunk("fmt ", fmtData(0x1234, 2, 44100, 16, 4, 176400)),
                               chunk("data", randomBytes(40000, 5))})));
    OpenWave w(p);
    try {
        GenerateDisplayData(w.wave);
        ADD_FAILURE() << "no error";
    } catch (const EMMWaveError& e) {
        EXPECT_STREQ(e.what(), "Unable to create Display Data");
    }
    EXPECT_FALSE(fs::exists(GetDisplayFileName(p.string())));
}

// A header that claims 2 Hz: the wave's 100000 frames would last 14 hours,
// a millisecond pyramid of 2^25 points; the file holds only 100000 pairs.
TEST_F(DisplayDataTest, TheOverviewOfAHostileRateIsNoLargerThanItsSamplesNeed) {
    const int32_t frames = 100000;
    const fs::path p = dir() / "two hertz.wav";
    writeBytes(p, riff(concat({chunk("fmt ", fmtData(1, 2, 2, 16, 4, 8)),
                               chunk("data", randomBytes(size_t(frames) * 4, 7))})));
    const int64_t needed = 24 + 2 * int64_t(frames) * 8; // two levels' worth at most
    ASSERT_GT(GetDisplayDataSize(p.string()), 0);
    ASSERT_LE(GetDisplayDataSize(p.string()), needed - 24);
    OpenWave w(p);
    GenerateDisplayData(w.wave);
    ASSERT_TRUE(DisplayDataValid(w.wave));
    EXPECT_LE(int64_t(fs::file_size(GetDisplayFileName(p.string()))), needed);
    // Every pixel still gets its point.
    std::vector<TDisplayPoint> points(1000 + 20);
    ReadDisplayData(w.wave, 0, 1000, points, 1000, 0);
    EXPECT_NE(points[500], TDisplayPoint{});
}

TEST_F(DisplayDataTest, TheTwentySixthOpenFileClosesTheLeastRecentlyUsed) {
    std::vector<std::unique_ptr<OpenWave>> waves;
    for (int i = 0; i < 26; ++i) {
        waves.push_back(std::make_unique<OpenWave>(stereoWave("lru" + std::to_string(i) + ".wav", 4410)));
        GenerateDisplayData(waves.back()->wave);
    }
    std::vector<TDisplayPoint> points(32);
    const int before = OpenDisplayFileCount();
    for (int i = 0; i < 25; ++i)
        ReadDisplayData(waves[size_t(i)]->wave, 0, 32, points, 32, 0);
    EXPECT_EQ(OpenDisplayFileCount(), std::min(before + 25, 25));
    ReadDisplayData(waves[25]->wave, 0, 32, points, 32, 0);
    EXPECT_EQ(OpenDisplayFileCount(), 25);
    EXPECT_FALSE(FindDisplayFile(waves[0]->wave.FileName())->IsOpen());
    EXPECT_TRUE(FindDisplayFile(waves[25]->wave.FileName())->IsOpen());
    // Reading the first again reopens it and closes the next oldest.
    ReadDisplayData(waves[0]->wave, 0, 32, points, 32, 0);
    EXPECT_TRUE(FindDisplayFile(waves[0]->wave.FileName())->IsOpen());
    EXPECT_FALSE(FindDisplayFile(waves[1]->wave.FileName())->IsOpen());
    EXPECT_NE(points[5], TDisplayPoint{});
    for (const auto& w : waves)
        DeleteDisplayFile(w->wave.FileName());
}

TEST_F(DisplayDataTest, ThePyramidGivesOnePointPerPixelAndNothingOutsideTheWave) {
    const int frames = 44100; // G = 9: 512 finest points
    const fs::path p = stereoWave("pyramid.wav", frames);
    OpenWave w(p);
    GenerateDisplayData(w.wave);
    const Bytes sdd = readBytes(GetDisplayFileName(p.string()));
    const Bytes data = samplesOf(p);
    // 300 pixels: level l = 8 gives 512 points; pixel x shows point 512 * x / 300.
    std::vector<TDisplayPoint> points(340);
    EXPECT_EQ(ReadDisplayData(w.wave, -20, 320, points, 300, 0), 0);
    for (int x = -20; x < 320; ++x) {
        const TDisplayPoint& got = points[size_t(x + 20)];
        if (x < 0 || x >= 300)
            EXPECT_EQ(got, TDisplayPoint{}) << "pixel " << x << " lies outside the wave";
        else
            EXPECT_EQ(got, storedPoint(sdd, 9, 512 * x / 300)) << "pixel " << x;
    }
    // A view of no width shows nothing.
    EXPECT_EQ(ReadDisplayData(w.wave, 0, 10, points, 5, 5), 0);
    EXPECT_EQ(points[3], TDisplayPoint{});
}

TEST_F(DisplayDataTest, ZoomedInPastTheFinestLevelAPcmWaveIsReadDirectly) {
    const int frames = 44100;
    const fs::path p = stereoWave("direct.wav", frames);
    OpenWave w(p);
    GenerateDisplayData(w.wave);
    const Bytes data = samplesOf(p);
    // 4410 pixels for the wave (more than its 512 finest points), 100 shown from pixel 2000.
    std::vector<TDisplayPoint> points(130, TDisplayPoint{7, 7, 7, 7});
    EXPECT_EQ(ReadDisplayData(w.wave, 2000, 2100, std::span(points).first(100), 4410, 0), 1);
    for (int i = 0; i < 100; ++i) {
        const int64_t from = int64_t(2000 + i) * frames / 4410;
        EXPECT_EQ(points[size_t(i)], naivePoint(data, 2, from, std::max(from + 1, int64_t(2001 + i) * frames / 4410)))
            << "pixel " << 2000 + i;
    }
    for (size_t i = 100; i < points.size(); ++i)
        EXPECT_EQ(points[i], (TDisplayPoint{7, 7, 7, 7})) << "written past the span at " << i;
    // Beyond the wave's end nothing is read.
    EXPECT_EQ(ReadDisplayData(w.wave, 4400, 4420, points, 4410, 0), 1);
    EXPECT_NE(points[9], TDisplayPoint{});
    EXPECT_EQ(points[10], TDisplayPoint{});
}

/// The saw of stereoWave as wider samples: 24-bit integers (their low byte
/// noise the conversion drops), 32-bit floats, or 16 bits in an extensible
/// record; Tag is the record's, SubTag the extensible record's samples.
fs::path wideWave(const std::string& name, int frames, uint16_t Tag, uint16_t SubTag, uint16_t Bits) {
    const Bytes plain = samplesOf(stereoWave(name + ".s16.wav", frames));
    Bytes data;
    for (size_t i = 0; i + 1 < plain.size(); i += 2) {
        const int16_t v = int16_t(uint16_t(plain[i] | plain[i + 1] << 8));
        const uint16_t samples = Tag == WAVE_FORMAT_EXTENSIBLE ? SubTag : Tag;
        if (samples == WAVE_FORMAT_IEEE_FLOAT) {
            const float f = float(v) / 32768.0f;
            uint32_t bits;
            std::memcpy(&bits, &f, 4);
            put32(data, bits);
        } else {
            if (Bits == 24)
                data.push_back(uint8_t(i * 7));
            put16(data, uint16_t(v));
        }
    }
    const auto align = uint16_t(2 * Bits / 8);
    Bytes format = fmtData(Tag, 2, 44100, Bits, align, align * 44100u);
    if (Tag == WAVE_FORMAT_EXTENSIBLE) {
        put16(format, 22);   // cbSize
        put16(format, Bits); // valid bits
        put32(format, 3);    // front left and right
        put16(format, SubTag);
        for (const uint8_t b : {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71})
            format.push_back(b);
    }
    const fs::path p = dir() / (name + ".wav");
    writeBytes(p, riff(concat({chunk("fmt ", format), chunk("data", data)})));
    return p;
}

TEST_F(DisplayDataTest, ZoomedInWideFloatAndExtensibleSamplesShowTheirWave) {
    struct Case {
        const char* name;
        uint16_t tag, subTag, bits;
    };
    const int frames = 44100; // 512 finest points
    OpenWave reference(stereoWave("wide reference.wav", frames));
    GenerateDisplayData(reference.wave);
    std::vector<TDisplayPoint> coarse(300);
    ReadDisplayData(reference.wave, 0, 300, coarse, 300, 0);
    const Bytes expected = samplesOf(reference.wave.FileName());
    for (const Case& c : {Case{"pcm24", WAVE_FORMAT_PCM, 0, 24},
                          Case{"extensible24", WAVE_FORMAT_EXTENSIBLE, WAVE_FORMAT_PCM, 24},
                          Case{"extensible16", WAVE_FORMAT_EXTENSIBLE, WAVE_FORMAT_PCM, 16},
                          Case{"float32", WAVE_FORMAT_IEEE_FLOAT, 0, 32}}) {
        SCOPED_TRACE(c.name);
        OpenWave w(wideWave(c.name, frames, c.tag, c.subTag, c.bits));
        ASSERT_EQ(w.wave.SampleCount(), frames);
        GenerateDisplayData(w.wave);
        // The levels hold what the 16-bit wave's do.
        std::vector<TDisplayPoint> levels(300);
        EXPECT_EQ(ReadDisplayData(w.wave, 0, 300, levels, 300, 0), 0);
        EXPECT_EQ(levels, coarse);
        // 4410 pixels for the wave, 100 shown from pixel 2000, as the PCM wave above.
        std::vector<TDisplayPoint> points(130, TDisplayPoint{7, 7, 7, 7});
        EXPECT_EQ(ReadDisplayData(w.wave, 2000, 2100, std::span(points).first(100), 4410, 0), 1);
        for (int i = 0; i < 100; ++i) {
            const int64_t from = int64_t(2000 + i) * frames / 4410;
            ASSERT_EQ(points[size_t(i)],
                      naivePoint(expected, 2, from, std::max(from + 1, int64_t(2001 + i) * frames / 4410)))
                << "pixel " << 2000 + i;
        }
        EXPECT_EQ(points[100], (TDisplayPoint{7, 7, 7, 7})) << "written past the span";
        // The wave's last pixels, and nothing beyond its end.
        EXPECT_EQ(ReadDisplayData(w.wave, 4400, 4420, points, 4410, 0), 1);
        EXPECT_EQ(points[9], naivePoint(expected, 2, int64_t(4409) * frames / 4410, frames));
        EXPECT_EQ(points[10], TDisplayPoint{});
        DeleteDisplayFile(w.wave.FileName());
    }
}

TEST_F(DisplayDataTest, ReadingTheLevelsOfAWaveNobodyShowsTakesNoEntry) {
    const fs::path p = stereoWave("unshown.wav", 44100);
    OpenWave w(p);
    GenerateDisplayData(w.wave);
    ReleaseDisplayFile(p.string(), false); // the generation's entry; the file stays
    ASSERT_EQ(FindDisplayFile(p.string()), nullptr);
    ASSERT_TRUE(fs::exists(MakeDisplayFileName(p.string())));
    std::vector<TDisplayPoint> points(300);
    EXPECT_EQ(ReadDisplayData(w.wave, 0, 300, points, 300, 0), 0);
    EXPECT_EQ(FindDisplayFile(p.string()), nullptr);
    EXPECT_EQ(points[150], TDisplayPoint{});
    // A wave that is shown reads its levels and keeps its one user.
    AddWaveDisplayFile(w.wave);
    ReadDisplayData(w.wave, 0, 300, points, 300, 0);
    EXPECT_NE(points[150], TDisplayPoint{});
    EXPECT_EQ(FindDisplayFile(p.string())->References, 1);
    ReleaseWaveDisplayFile(w.wave, true);
    EXPECT_EQ(FindDisplayFile(p.string()), nullptr);
}

TEST_F(DisplayDataTest, ZoomedInACompressedWaveShowsNothing) {
    OpenWave w(acmtest::fixturePath("acm_ima_22k_mono.wav"));
    std::vector<TDisplayPoint> points(100, TDisplayPoint{3, 3, 3, 3});
    EXPECT_EQ(ReadDisplayData(w.wave, 0, 100, points, 10000, 0), 1);
    for (const TDisplayPoint& p : points)
        EXPECT_EQ(p, TDisplayPoint{});
}

TEST_F(DisplayDataTest, MonoEightBitValuesAreWidenedAndShownOnBothChannels) {
    Bytes data;
    for (int i = 0; i < 22050; ++i)
        data.push_back(uint8_t(i % 2 ? 255 : 1));
    const fs::path p = dir() / "mono8.wav";
    ASSERT_EQ(writeWave(p, 8, 1, 22050, data), WaveIOOk);
    OpenWave w(p);
    GenerateDisplayData(w.wave);
    const Bytes sdd = readBytes(GetDisplayFileName(p.string()));
    // G = 9, 4-byte points: level 0 holds (1, 255) widened.
    ASSERT_EQ(sdd.size(), 24u + 1024u * 4u);
    EXPECT_EQ(s16(sdd, 24 + 4), 1 * 256 - 32768);
    EXPECT_EQ(s16(sdd, 24 + 6), 255 * 256 - 32768);
    std::vector<TDisplayPoint> points(10);
    ReadDisplayData(w.wave, 0, 10, points, 10, 0);
    EXPECT_EQ(points[4], (TDisplayPoint{-32512, -32512, 32512, 32512}));
    // Zoomed in, the wave itself is read and widened the same way.
    EXPECT_EQ(ReadDisplayData(w.wave, 0, 10, points, 2000, 0), 1);
    EXPECT_EQ(points[4], (TDisplayPoint{-32512, -32512, 32512, 32512}));
}

TEST_F(DisplayDataTest, EntriesCountTheirUsersAndTheLastReleaseMayDeleteTheFile) {
    const fs::path p = stereoWave("released.wav", 4410);
    OpenWave w(p);
    AddWaveDisplayFile(w.wave);
    AddWaveDisplayFile(w.wave);
    GenerateDisplayData(w.wave);
    const std::string sdd = GetDisplayFileName(p.string());
    ASSERT_TRUE(fs::exists(sdd));
    EXPECT_EQ(FindDisplayFile(p.string())->References, 2);
    ReleaseWaveDisplayFile(w.wave, true);
    EXPECT_TRUE(fs::exists(sdd));
    ReleaseWaveDisplayFile(w.wave, true);
    EXPECT_EQ(FindDisplayFile(p.string()), nullptr);
    EXPECT_FALSE(fs::exists(sdd));
}

// ---------------------------------------------------------------------------
// Plain 8- and 16-bit PCM: the lower levels are made in runs on several
// threads. Every level, point for point, against a plain scan of its frames.

struct RunsCase {
    const char* name;
    int bits;
    int channels;
    int rate;
    int frames; ///< none of them a multiple of the points, so point lengths vary
    int levels; ///< G
};

// Points per run: the largest power of two whose points fit in 256 KB.
const RunsCase runsCases[] = {
    {"Stereo16", 16, 2, 44100, 441001, 13}, // 8 runs of 1024 points
    {"Mono16", 16, 1, 48000, 500003, 13},   // 4 runs of 2048
    {"Stereo8", 8, 2, 22050, 300007, 13},   // 4 runs of 2048
    {"Mono8", 8, 1, 8000, 300001, 15},      // 2 runs of 16384
    {"OneRun", 16, 2, 44100, 88211, 10},    // one run, made by the builder itself
};

void PrintTo(const RunsCase& c, std::ostream* os) {
    *os << c.name;
}

class OverviewRuns : public DisplayDataTest, public ::testing::WithParamInterface<RunsCase> {};

/// The sample of frame f, channel c, widened as the overview stores it.
int16_t sampleAt(const Bytes& data, const RunsCase& w, int64_t f, int c) {
    const size_t at = size_t(f * w.channels + c) * size_t(w.bits / 8);
    return w.bits == 8 ? int16_t(data[at] * 256 - 32768) : s16(data, at);
}

/// The stored point of frames [from, to): per channel the first minimum
/// and the first maximum in their order.
Bytes plainPoint(const Bytes& data, const RunsCase& w, int64_t from, int64_t to) {
    Bytes stored;
    int16_t values[2][2] = {};
    for (int c = 0; c < w.channels; ++c) {
        int64_t lo = from, hi = from;
        for (int64_t f = from; f < to; ++f) {
            if (sampleAt(data, w, f, c) < sampleAt(data, w, lo, c))
                lo = f;
            if (sampleAt(data, w, f, c) > sampleAt(data, w, hi, c))
                hi = f;
        }
        values[c][0] = sampleAt(data, w, std::min(lo, hi), c);
        values[c][1] = sampleAt(data, w, std::max(lo, hi), c);
    }
    const std::vector<int16_t> order =
        w.channels == 2
            ? std::vector<int16_t>{values[0][0], values[1][0], values[0][1], values[1][1]}
            : std::vector<int16_t>{values[0][0], values[0][1]};
    for (const int16_t v : order)
        put16(stored, uint16_t(v));
    return stored;
}

TEST_P(OverviewRuns, EveryLevelMatchesAPlainScanOfItsFrames) {
    const RunsCase& w = GetParam();
    // Values repeat often, so extremes tie within and across points; no
    // 16-bit sample is -32768 and no 8-bit one 0, which a scan starting at
    // the far ends of the range would not take as a maximum.
    Bytes data;
    uint32_t state = 12345;
    for (int64_t i = 0; i < int64_t(w.frames) * w.channels; ++i) {
        state = state * 1103515245u + 12345u;
        const int step = int(state >> 16) % 201;
        if (w.bits == 8)
            data.push_back(uint8_t(1 + step * 254 / 200));
        else
            put16(data, uint16_t(int16_t((step - 100) * 327)));
    }
    const fs::path p = dir() / (std::string("runs ") + w.name + ".wav");
    ASSERT_EQ(writeWave(p, w.bits, w.channels, w.rate, data), WaveIOOk);
    OpenWave wave(p);
    ASSERT_EQ(wave.wave.SampleCount(), w.frames);
    GenerateDisplayData(wave.wave);
    ASSERT_TRUE(DisplayDataValid(wave.wave));

    const Bytes sdd = readBytes(GetDisplayFileName(p.string()));
    const size_t size = w.channels == 2 ? 8 : 4;
    ASSERT_EQ(sdd.size(), 24 + (size_t{2} << w.levels) * size);
    const auto startOf = [&](int64_t point) { return point * w.frames >> w.levels; };
    for (int k = 0; k <= w.levels; ++k) {
        const int64_t span = int64_t{1} << (w.levels - k);
        for (int64_t i = 0; i < (int64_t{1} << k); ++i) {
            const Bytes expected = plainPoint(data, w, startOf(i * span), startOf((i + 1) * span));
            const size_t at = 24 + size_t((int64_t{1} << k) + i) * size;
            ASSERT_EQ(Bytes(sdd.begin() + ptrdiff_t(at), sdd.begin() + ptrdiff_t(at + size)),
                      expected)
                << "level " << k << " point " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, OverviewRuns, ::testing::ValuesIn(runsCases),
                         [](const ::testing::TestParamInfo<RunsCase>& info) {
                             return std::string(info.param.name);
                         });

// ---------------------------------------------------------------------------
// Fade scaling

TEST(DisplayFades, GainsFollowTheListAndScaleEachSide) {
    TMMFadeList list;
    for (const auto& [position, left, right] :
         std::vector<std::tuple<int32_t, int32_t, int32_t>>{{100, 0, 16384}, {200, 16384, 8192}, {200, 4096, 4096}}) {
        TMMFadePoint p;
        p.Position = position;
        p.LeftGain = left;
        p.RightGain = right;
        list.Add(p);
    }
    struct Case {
        int32_t position, left, right;
    };
    for (const Case& c : {Case{50, 16384, 16384}, Case{100, 0, 16384}, Case{150, 8192, 12288},
                          Case{200, 16384, 8192}, Case{300, 16384, 8192}}) {
        int32_t left = 0, right = 0;
        GetFadeGainAt(c.position, &list, left, right);
        EXPECT_EQ(left, c.left) << c.position;
        EXPECT_EQ(right, c.right) << c.position;
    }
    std::vector<TDisplayPoint> points(4, TDisplayPoint{1000, -1000, -30000, 30000});
    ApplyFadesToDisplay(100, 200, 2, points, &list); // positions 100 and 150
    EXPECT_EQ(points[0], (TDisplayPoint{0, -1000, 0, 30000}));
    EXPECT_EQ(points[1], (TDisplayPoint{500, -750, -15000, 22500}));
    EXPECT_EQ(points[2], (TDisplayPoint{1000, -1000, -30000, 30000})) << "beyond Count";
    // A span of no length, or none at all, changes nothing.
    ApplyFadesToDisplay(200, 200, 2, points, &list);
    ApplyFadesToDisplay(300, 200, 2, points, &list);
    ApplyFadesToDisplay(100, 200, 2, points, nullptr);
    EXPECT_EQ(points[3], (TDisplayPoint{1000, -1000, -30000, 30000}));
    EXPECT_EQ(points[0], (TDisplayPoint{0, -1000, 0, 30000}));
}

} // namespace
