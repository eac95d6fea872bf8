// The wave file component as source, sink and pass-through: files pumped
// through a trigger come out identical (sox reads both), looping follows the
// buffer header, silence while disabled, and a recording that runs out of
// room stops with a finished, readable file.
#include "engine/mm_trigger.h"
#include "engine/mm_wave_file.h"
#include "engine/tests/dsp_fakes.h"
#include "engine/tests/wave_fixtures.h"

#include "platform/clock.h"
#include "platform/main_thread.h"
#include "platform/testing/run_program.h"
#include "platform/volume.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sstream>

namespace {
using namespace engine;
using namespace dsptest;
using platform::testsupport::ProgramResult;
using platform::testsupport::runProgram;
using wavetest::Bytes;
namespace fs = std::filesystem;

// Every test in the file writes into this one scratch directory, and distinct file names keep the
// tests apart.
fs::path dir() {
    return wavetest::scratchDir("wave_file_component");
}

/// sox's description of a wave file: "type rate channels bits samples".
std::string soxHeader(const fs::path& wave) {
    // Each soxi flag prints one field, joined in the order type, rate, channels, bits, samples. A
    // refused query returns a text that names the file and cannot equal a real header, so the
    // comparison fails visibly.
    std::string text;
    for (const char* what : {"-t", "-r", "-c", "-b", "-s"}) {
        const ProgramResult r = runProgram({"soxi", what, wave.string()});
        if (r.exitCode != 0)
            return "sox refused " + wave.string();
        std::string line = r.out;
        // Trailing newline and carriage return are cut off so the fields compare equal whatever
        // line ending soxi emits.
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        text += (text.empty() ? "" : " ") + line;
    }
    return text;
}

/// The sample bytes of a wave file as sox decodes them.
Bytes soxSamples(const fs::path& wave) {
    // The raw file takes the wave's stem, so the -src and -out files of a round trip decode to
    // different raw files. An empty result on failure is caught by the round-trip's ASSERT_FALSE.
    const fs::path raw = dir() / (wave.stem().string() + ".raw");
    if (runProgram({"sox", wave.string(), "-t", "raw", raw.string()}).exitCode != 0)
        return {};
    return wavetest::readBytes(raw);
}

// Waits for posted main-thread tasks between checks of done, which lets events posted from the
// chain threads reach the test. There is no time limit, so a chain that never stops hangs the
// test.
void pumpMainUntil(const std::function<bool()>& done) {
    while (!done())
        platform::waitForPostedTasks(50);
}

class WaveFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Marks the test thread as the main thread, so events the components post run here, and
        // drains anything left from before.
        platform::setMainThread();
        platform::processPostedTasks();
    }
    void TearDown() override {
        // Restores the default volume hooks, which the full-volume test replaces, before draining
        // the remaining tasks.
        platform::setVolumeHooks({});
        platform::processPostedTasks();
    }

    /// A target that need not exist yet.
    static void target(TMMCustomWaveFile& file, const fs::path& p) {
        // Must-exist is switched off before the name is given, so naming a file that is not there
        // yet makes it a recording target.
        file.Wave()->SetFileMustExist(false);
        file.Wave()->SetFileName(p.string());
    }

    /// source file -> trigger -> target file.
    struct FileChain {
        // Members are built in declaration order and destroyed in reverse, so the trigger goes
        // before the two files it links.
        TMMWaveFile source, sink;
        TMMTrigger trigger;
        bool stopped = false;

        FileChain(const fs::path& from, const fs::path& to, int32_t bufferSize) {
            source.Wave()->SetFileName(from.string());
            target(sink, to);
            trigger.SetInput(&source);
            trigger.SetOutput(&sink);
            trigger.SetBufferSize(bufferSize);
            // The handler captures this, so a chain must stay where it was built.
            trigger.OnStop = [this](TObject*) { stopped = true; };
        }
    };

    /// Runs a file chain to the end; the owner closes the chain when the
    /// trigger stops, as the render windows do.
    static void pumpFile(const fs::path& from, const fs::path& to, int32_t bufferSize) {
        FileChain chain(from, to, bufferSize);
        // This replacement handler also closes the trigger from within OnStop. That finishes the
        // target file before the test reads it, which the IsOpen check confirms.
        chain.trigger.OnStop = [&](TObject*) {
            chain.stopped = true;
            chain.trigger.Close();
        };
        chain.trigger.Start();
        pumpMainUntil([&] { return chain.stopped; });
        EXPECT_FALSE(chain.sink.IsOpen());
    }

    // While the test runs, the ScopedClock makes the platform clock read this manual clock.
    platform::ManualClock clock;
    platform::ScopedClock scopedClock{clock};
};

// seconds is the duration text handed to sox synth, and bufferSize is the trigger's buffer size in
// bytes. Stereo16's 35280 bytes is 0.2 s at 44100 Hz with 4 bytes per frame. ShorterThanABuffer's
// 0.01 s at 8000 Hz, 16-bit mono, is 160 bytes, less than one 4096 buffer.
struct RoundTrip {
    const char* name;
    int rate;
    int channels;
    int bits;
    const char* seconds;
    int32_t bufferSize;
};

class WaveFileRoundTrip : public WaveFileTest, public ::testing::WithParamInterface<RoundTrip> {};

TEST_P(WaveFileRoundTrip, APumpedFileIsIdenticalToItsSource) {
    const RoundTrip c = GetParam();
    const fs::path from = dir() / (std::string(c.name) + "-src.wav");
    const fs::path to = dir() / (std::string(c.name) + "-out.wav");
    // sox generates white noise of the given format, so every byte value is exercised rather than
    // a pattern.
    ASSERT_EQ(
        runProgram({"sox", "-n", "-r", std::to_string(c.rate), "-c", std::to_string(c.channels),
                    "-b", std::to_string(c.bits), from.string(), "synth", c.seconds, "whitenoise"})
            .exitCode,
        0);
    pumpFile(from, to, c.bufferSize);
    const Bytes expected = soxSamples(from);
    ASSERT_FALSE(expected.empty());
    // The output is checked three ways: by the fixture's own data-chunk reader, by sox's decoding,
    // and by sox's header fields.
    EXPECT_EQ(wavetest::samplesOf(to), expected);
    EXPECT_EQ(soxSamples(to), expected);
    EXPECT_EQ(soxHeader(to), soxHeader(from));
}

// The name field becomes each instance's test name suffix.
INSTANTIATE_TEST_SUITE_P(
    Cases, WaveFileRoundTrip,
    ::testing::Values(RoundTrip{"Stereo16", 44100, 2, 16, "1.3", 35280},
                      RoundTrip{"Mono8", 22050, 1, 8, "0.77", 2048},
                      RoundTrip{"Mono16SmallBuffers", 48000, 1, 16, "0.25", 1000},
                      RoundTrip{"ShorterThanABuffer", 8000, 1, 16, "0.01", 4096}),
    [](const auto& info) { return std::string(info.param.name); });

// Open, Start and Close with no buffer ever arriving must still leave a finished file. Its data is
// four zero bytes, which at 16-bit stereo is one frame, hence the trailing 1 in the sox header.
TEST_F(WaveFileTest, ARecordingThatReceivesNothingIsAValidFileWithFourBytes) {
    const fs::path to = dir() / "empty-recording.wav";
    CallLog log;
    Element input(log, "In");
    const WaveFormatBlock format = pcmBlock(16, 2, 44100);
    input.SetPWaveFormat(&format);
    TMMWaveFile sink;
    target(sink, to);
    sink.SetInput(&input);
    sink.Open();
    sink.Start();
    sink.Close();
    EXPECT_EQ(wavetest::samplesOf(to), Bytes(4, 0));
    EXPECT_EQ(soxHeader(to), "wav 44100 2 16 1");
}

TEST_F(WaveFileTest, AnExistingTargetIsReplaced) {
    const fs::path to = dir() / "replaced.wav";
    // The old target is 8-bit mono and must be replaced entirely, header included.
    ASSERT_EQ(wavetest::writeWave(to, 8, 1, 8000, wavetest::ramp(5000)), WaveIOOk);
    const fs::path from = dir() / "replacement.wav";
    ASSERT_EQ(wavetest::writeWave(from, 16, 2, 44100, wavetest::ramp(4000)), WaveIOOk);
    pumpFile(from, to, 1024);
    EXPECT_EQ(wavetest::samplesOf(to), wavetest::ramp(4000));
    // 4000 bytes of 16-bit stereo are 1000 frames, the sample count soxi reports.
    EXPECT_EQ(soxHeader(to), "wav 44100 2 16 1000");
}

// The volume reports less room after every buffer; the recording stops at
// the last buffer that fitted with its reserve and is finished in the main
// thread, readable by sox.
TEST_F(WaveFileTest, ARecordingOnAFullingVolumeStopsWithAFinishedFile) {
    const fs::path from = dir() / "long-src.wav";
    const fs::path to = dir() / "full-out.wav";
    const Bytes source = wavetest::randomBytes(100 * 4096, 7);
    ASSERT_EQ(wavetest::writeWave(from, 16, 2, 44100, source), WaveIOOk);
    constexpr int64_t needed = 32768 + 4096 + 10240; // I/O buffer + buffer + reserve
    std::atomic<int64_t> asked{0};
    platform::setVolumeHooks({[&](const fs::path&) {
                                  // Each query lowers the free space by 4096. The first query
                                  // (asked 0) sees needed plus 36864, the tenth (asked 9) sees
                                  // exactly needed, and the eleventh falls short. That is why ten
                                  // 4096-byte buffers are expected. std::max keeps the value from
                                  // going negative before the unsigned conversion.
                                  const int64_t free = needed + 9 * 4096 - asked++ * 4096;
                                  return std::optional<platform::DiskSpace>(platform::DiskSpace{
                                      static_cast<uint64_t>(std::max<int64_t>(free, 0)), 1 << 30});
                              },
                              {}});
    FileChain chain(from, to, 4096);
    bool closedOnMain = false;
    // The close happens after the volume runs short, and the test requires it to be reported in
    // the main thread.
    chain.sink.OnClose = [&](TObject*) { closedOnMain = platform::isMainThread(); };
    chain.trigger.Start();
    // Stop and close are separate events, so the wait holds until both have been seen.
    pumpMainUntil([&] { return chain.stopped && !chain.sink.IsOpen(); });
    EXPECT_TRUE(closedOnMain);
    // 10 buffers of 4096 bytes are 40960 bytes, or 10240 frames of 4 bytes, matching the sox
    // sample count.
    EXPECT_EQ(wavetest::samplesOf(to), Bytes(source.begin(), source.begin() + 10 * 4096));
    EXPECT_EQ(soxHeader(to), "wav 44100 2 16 10240");
    // This chain's OnStop only sets the flag, so the trigger is closed here.
    chain.trigger.Close();
}

TEST_F(WaveFileTest, APassThroughRecordsWhatItHandsOn) {
    const fs::path to = dir() / "pass-through.wav";
    CallLog log;
    // 10 * 1024 + 300 bytes through 1024-byte buffers are ten full buffers and a 300-byte tail, so
    // the short last buffer must be recorded and passed on too.
    CountingSource source(log, "Src", 10 * 1024 + 300);
    TMMWaveFile through;
    CollectingSink sink(log, "Sink");
    TMMTrigger trigger;
    // The wave file sits between the source and the trigger: it takes its input from the source
    // and is itself the trigger's input.
    target(through, to);
    through.SetInput(&source);
    trigger.SetInput(&through);
    trigger.SetOutput(&sink);
    const WaveFormatBlock format = pcmBlock(16, 2, 44100);
    source.SetPWaveFormat(&format);
    trigger.SetBufferSize(1024);
    bool stopped = false;
    trigger.OnStop = [&](TObject*) {
        stopped = true;
        trigger.Close();
    };
    trigger.Start();
    pumpMainUntil([&] { return stopped; });
    EXPECT_EQ(sink.data(), countingBytes(10 * 1024 + 300));
    EXPECT_EQ(wavetest::samplesOf(to), countingBytes(10 * 1024 + 300));
    through.SetInput(nullptr);
}

// ---------------------------------------------------------------------------
// The source seen from a driving element

/// Loads buffers the way a driving element does, with the loop fields in the
/// header kept between loads, until the source reports no more.
struct LoopDriver {
    // One 1000-byte header is reused for every load and freed when the driver goes.
    PWaveHdr header = AllocWaveHdr(1000);
    Bytes data;
    std::vector<int> loopedBuffers;
    ~LoopDriver() { FreeWaveHdr(header); }

    // Before each load the length and loop fields are reset, but LoopsLeft carries over whatever
    // the source left in it. Indices of buffers the source marked Looped are recorded. The run
    // ends on an empty buffer or when the source reports no more, and maxBuffers bounds endless
    // looping.
    void run(TMMDSPComponent& source, int32_t loopCount, int maxBuffers = 10000) {
        int32_t loopsLeft = loopCount;
        for (int i = 0; i < maxBuffers; ++i) {
            header->dwBufferLength = 1000;
            header->dwBytesRecorded = 0;
            header->Looping = 1;
            header->LoopCount = loopCount;
            header->LoopsLeft = loopsLeft;
            header->Looped = 0;
            bool more = false;
            source.BufferLoad(header, more);
            loopsLeft = header->LoopsLeft;
            data.insert(data.end(), header->lpData, header->lpData + header->dwBytesRecorded);
            if (header->Looped)
                loopedBuffers.push_back(i);
            if (header->dwBytesRecorded == 0 || !more)
                return;
        }
    }
};

class WaveFileSourceTest : public WaveFileTest {
protected:
    void SetUp() override {
        WaveFileTest::SetUp();
        // 2600 bytes of 16-bit stereo at 8000 Hz are 650 frames, so 1000-byte loads split each
        // pass into 1000, 1000 and 600.
        ASSERT_EQ(wavetest::writeWave(file, 16, 2, 8000, wavetest::ramp(2600)), WaveIOOk);
        source.Wave()->SetFileName(file.string());
        // Counts OnLooping so the tests can compare it with the number of passes that restarted.
        source.OnLooping = [this](TObject*) { ++loops; };
    }

    fs::path file = dir() / "loop-src.wav";
    TMMWaveFile source;
    int loops = 0;
};

TEST_F(WaveFileSourceTest, ALoopCountOfTwoPlaysThePlayListThreeTimes) {
    source.Open();
    source.Start();
    LoopDriver driver;
    driver.run(source, 2);
    const Bytes once = wavetest::ramp(2600);
    Bytes thrice;
    for (int i = 0; i < 3; ++i)
        thrice.insert(thrice.end(), once.begin(), once.end());
    EXPECT_EQ(driver.data, thrice);
    // Passes end at buffers 2, 5 and 8, but only the first two restart. After two loops the source
    // reports no more, and 7800 bytes come through in all.
    EXPECT_EQ(driver.loopedBuffers, (std::vector<int>{2, 5})); // 1000 + 1000 + 600 bytes per pass
    EXPECT_EQ(loops, 2);
}

TEST_F(WaveFileSourceTest, ALoopCountOfZeroLoopsEndlessly) {
    source.Open();
    source.Start();
    LoopDriver driver;
    driver.run(source, 0, 30);
    // With endless looping, 30 loads make ten passes, each ending with a 600-byte buffer: 30000 -
    // 10 * 400 = 26000 bytes and ten loop events.
    EXPECT_EQ(driver.data.size(), 30u * 1000 - 10 * 400); // every third buffer ends a pass
    EXPECT_EQ(loops, 10);
}

TEST_F(WaveFileSourceTest, WithoutLoopingTheLastBufferEndsTheData) {
    source.Open();
    source.Start();
    PWaveHdr h = AllocWaveHdr(4096);
    h->dwBufferLength = 4096;
    // more starts false, and a buffer large enough for all 2600 bytes must leave it false because
    // the data ends there.
    bool more = false; // the driving element's start value
    source.BufferLoad(h, more);
    EXPECT_EQ(h->dwBytesRecorded, 2600u);
    EXPECT_FALSE(more);
    FreeWaveHdr(h);
}

// 8-bit PCM is unsigned, with silence at 128; 16-bit is signed, with silence at 0.
struct SilenceCase {
    int bits;
    uint8_t silence;
};

class WaveFileSilence : public WaveFileTest, public ::testing::WithParamInterface<SilenceCase> {};

TEST_P(WaveFileSilence, ADisabledOrIdleSourceDeliversSilenceAndKeepsTheChainRunning) {
    const fs::path p = dir() / ("silence" + std::to_string(GetParam().bits) + ".wav");
    ASSERT_EQ(wavetest::writeWave(p, GetParam().bits, 1, 8000, wavetest::ramp(3000, 1)), WaveIOOk);
    TMMWaveFile source;
    source.Wave()->SetFileName(p.string());
    EXPECT_EQ(source.SilenceByte(), GetParam().silence);
    source.Open();
    PWaveHdr h = AllocWaveHdr(512);
    // Each load must fill the whole 512 bytes and report more, so a disabled or idle source keeps
    // the chain running with silence instead of ending it.
    const auto load = [&] {
        h->dwBufferLength = 512;
        h->dwBytesRecorded = 0;
        bool more = false;
        source.BufferLoad(h, more);
        EXPECT_TRUE(more);
        EXPECT_EQ(h->dwBytesRecorded, 512u);
        return Bytes(h->lpData, h->lpData + h->dwBytesRecorded);
    };
    EXPECT_EQ(load(), Bytes(512, GetParam().silence)); // open but not started
    source.Start();
    source.SetEnabled(false);
    EXPECT_EQ(load(), Bytes(512, GetParam().silence));
    source.SetEnabled(true);
    // The silent loads did not advance the read position, so the data resumes at the ramp's start.
    EXPECT_EQ(load(), wavetest::ramp(512, 1)); // reading resumes where it stood
    FreeWaveHdr(h);
}

INSTANTIATE_TEST_SUITE_P(Cases, WaveFileSilence,
                         ::testing::Values(SilenceCase{8, 128}, SilenceCase{16, 0}));

TEST_F(WaveFileTest, ASourceWithAnEmptyWaveDeliversNothing) {
    const fs::path p = dir() / "no-samples.wav";
    ASSERT_EQ(wavetest::writeWave(p, 16, 2, 8000, {}), WaveIOOk);
    TMMWaveFile source;
    source.Wave()->SetFileName(p.string());
    source.Open();
    source.Start();
    // A wave without samples leaves the source closed even after Open and Start.
    EXPECT_FALSE(source.IsOpen());
    PWaveHdr h = AllocWaveHdr(64);
    h->dwBufferLength = 64;
    // The header is preset to 7 recorded bytes to show that the load clears it to 0.
    h->dwBytesRecorded = 7;
    bool more = false;
    source.BufferLoad(h, more);
    EXPECT_EQ(h->dwBytesRecorded, 0u);
    EXPECT_FALSE(more);
    FreeWaveHdr(h);
}

// The cutter stops, moves the wave and starts again: the position kept at
// the open applies to the first start only.
TEST_F(WaveFileTest, OnlyTheFirstStartAfterAnOpenGoesToThePositionKeptAtOpen) {
    const fs::path p = dir() / "restart.wav";
    ASSERT_EQ(wavetest::writeWave(p, 16, 1, 8000, wavetest::ramp(800)), WaveIOOk);
    TMMWaveFile source;
    source.Wave()->SetFileName(p.string());
    // Position counts samples, and at 16-bit mono a sample is 2 bytes, so 100 is byte 200.
    source.Wave()->SetPosition(100); // samples: byte 200
    source.Open();
    PWaveHdr h = AllocWaveHdr(100);
    // Only the length is reset: dwBytesRecorded comes back from the source.
    const auto next = [&] {
        h->dwBufferLength = 100;
        bool more = false;
        source.BufferLoad(h, more);
        return Bytes(h->lpData, h->lpData + h->dwBytesRecorded);
    };
    source.Wave()->SetPosition(300); // moved between the open and the first start
    source.Start();
    // The move to 300 before the first start is ignored, and reading starts at the byte 200 kept
    // at the open.
    EXPECT_EQ(next(), wavetest::ramp(100, 200));
    EXPECT_EQ(next(), wavetest::ramp(100, 300));
    source.Stop();
    source.Start();
    EXPECT_EQ(next(), wavetest::ramp(100, 400)) << "a restart reads on where the wave stands";
    source.Stop();
    source.Wave()->SetPosition(25); // byte 50
    source.Start();
    EXPECT_EQ(next(), wavetest::ramp(100, 50)) << "a restart reads from where the owner moved the wave";
    source.Close();
    source.Wave()->SetPosition(150);
    source.Open();
    source.Wave()->SetPosition(10);
    source.Start();
    // The reopen keeps 150 samples, byte 300, and the move to 10 before its first start is
    // ignored.
    EXPECT_EQ(next(), wavetest::ramp(100, 300)) << "a new open keeps its own start position";
    FreeWaveHdr(h);
}

// While the source is closed, each SetFileName fires OnChange and OnChanged once and passes the
// new format to the linked element at once. After two files that makes two of each, and FreeWave
// leaves the next element with no format.
TEST_F(WaveFileTest, ChangingTheWavesFileWhileClosedPassesItsFormatDownAtOnce) {
    const fs::path mono = dir() / "format-mono.wav";
    const fs::path stereo = dir() / "format-stereo.wav";
    ASSERT_EQ(wavetest::writeWave(mono, 8, 1, 11025, wavetest::ramp(100)), WaveIOOk);
    ASSERT_EQ(wavetest::writeWave(stereo, 16, 2, 44100, wavetest::ramp(400)), WaveIOOk);
    CallLog log;
    TMMWaveFile source;
    Element next(log, "Next");
    next.SetInput(&source);
    int changes = 0, changed = 0;
    source.OnChange = [&](TObject*) { ++changes; };
    source.OnChanged = [&](TObject*) { ++changed; };
    source.Wave()->SetFileName(mono.string());
    ASSERT_NE(next.GetPWaveFormat(), nullptr);
    EXPECT_EQ(next.GetPWaveFormat()->Format.nChannels, 1);
    EXPECT_EQ(source.SilenceByte(), 128);
    source.Wave()->SetFileName(stereo.string());
    EXPECT_EQ(next.GetPWaveFormat()->Format.nSamplesPerSec, 44100u);
    EXPECT_EQ(source.SilenceByte(), 0);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(changed, 2);
    source.Wave()->FreeWave();
    EXPECT_EQ(next.GetPWaveFormat(), nullptr);
}

// Open runs on a separate thread, yet both OnOpen and OnClose must fire in the main thread, in
// that order. WaitFor(-1) waits with no time limit.
TEST_F(WaveFileTest, OpenAndCloseAreReportedInTheMainThreadFromAChainThread) {
    const fs::path p = dir() / "events.wav";
    ASSERT_EQ(wavetest::writeWave(p, 16, 2, 8000, wavetest::ramp(400)), WaveIOOk);
    TMMWaveFile source;
    source.Wave()->SetFileName(p.string());
    std::vector<std::string> events;
    source.OnOpen = [&](TObject*) {
        events.push_back(platform::isMainThread() ? "open on main" : "open elsewhere");
    };
    source.OnClose = [&](TObject*) {
        events.push_back(platform::isMainThread() ? "close on main" : "close elsewhere");
    };
    BodyThread opener(&source, [&] { source.Open(); });
    opener.Resume();
    EXPECT_TRUE(opener.WaitFor(-1));
    source.Close();
    EXPECT_EQ(events, (std::vector<std::string>{"open on main", "close on main"}));
}

// SetWave copies into the file's own wave object rather than taking the pointer. The file name
// matches, and the format is derived from the named file.
TEST_F(WaveFileTest, SetWaveCopiesIntoTheOwnedWave) {
    const fs::path p = dir() / "assigned.wav";
    ASSERT_EQ(wavetest::writeWave(p, 16, 2, 8000, wavetest::ramp(400)), WaveIOOk);
    TMMWave other;
    other.SetFileName(p.string());
    TMMWaveFile file;
    file.SetWave(&other);
    EXPECT_NE(file.Wave(), &other);
    EXPECT_EQ(file.Wave()->FileName(), other.FileName());
    ASSERT_NE(file.GetPWaveFormat(), nullptr);
    EXPECT_EQ(file.GetPWaveFormat()->Format.nChannels, 2);
}

} // namespace
