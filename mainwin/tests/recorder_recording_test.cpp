// The recorder recording: the virtual input plays WAV files made by sox (or
// written here) on a ManualClock; the files are compared byte for byte with
// the source and read back with soxi. Lost audio (a stalled writer, input
// overruns) is counted and reported, a full volume ends the recording with a
// finished file, and another rate starts an empty file over.
#include "mainwin/recorder_model.h"
#include "mainwin/tests/recorder_fixtures.h"

#include "platform/temp_file.h"
#include "platform/user_message.h"
#include "platform/volume.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace {
using namespace mainwin;
using namespace recordertest;
using wavetest::Bytes;

// 16-bit stereo at 44100 Hz is 4 bytes a frame, so one second is 176400 bytes; every millisecond
// figure in these tests is bytes / 4 * 1000 / 44100.
constexpr int64_t BytesPerSecond = 44100 * 4;
// One input buffer; it is the search key in sliceOffset and the step to which source offsets are
// rounded.
constexpr int64_t Buffer = RecorderBench::BufferBytes;

/// Where File's samples lie in Source: the one place its first buffer is
/// found, and the whole file must continue from there without a gap.
int64_t sliceOffset(const Bytes& Source, const Bytes& File) {
    // A file shorter than one buffer has no key to search with, so it never counts as a slice.
    if (File.size() < size_t(Buffer))
        return -1;
    // All places where the file's first buffer occurs in the source; with noise or two unlike
    // sweeps there should be exactly one.
    const std::vector<size_t> at = findAll(Source, Bytes(File.begin(), File.begin() + Buffer));
    // A key found twice is ambiguous, and a file running past the end of the source cannot be a
    // slice of it.
    if (at.size() != 1 || at[0] + File.size() > Source.size())
        return -1;
    // The whole file is compared from the found offset, so a dropped or repeated buffer anywhere
    // after the first makes this -1.
    return std::equal(File.begin(), File.end(), Source.begin() + std::ptrdiff_t(at[0])) ? int64_t(at[0]) : -1;
}

/// A gate a test closes to hold a thread of the chain and opens again.
class Gate {
public:
    // Closing only sets the flag; a thread already waiting stays blocked and the next caller of
    // pass() will block.
    void close() {
        std::lock_guard lock(m_mutex);
        m_closed = true;
    }
    void open() {
        {
            std::lock_guard lock(m_mutex);
            m_closed = false;
        }
        m_changed.notify_all();
    }
    /// In the held thread.
    void pass() {
        // m_waiting counts the threads inside pass(), so holding() tells the test that the hooked
        // thread has really reached the gate and is not merely late.
        std::unique_lock lock(m_mutex);
        ++m_waiting;
        // The predicate re-checks the flag after every wakeup, and a gate that is already open
        // lets the caller through at once.
        m_changed.wait(lock, [this] { return !m_closed; });
        --m_waiting;
    }
    bool holding() {
        std::lock_guard lock(m_mutex);
        return m_waiting > 0;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_closed = false;
    int m_waiting = 0;
};

/// The recorder with its automatic start armed at Level dB, its input
/// running into Target.
TRecorderModel& armed(RecorderBench& Bench, int32_t Level, const fs::path& Target) {
    // The remembered level and the armed box are set before the recorder is opened, and the target
    // is chosen afterwards; the first test expects -72 dB to give the threshold 8.
    Bench.memory = {Level, true};
    TRecorderModel& model = Bench.open();
    Bench.target(Target);
    return model;
}

/// A folder of its own and noise as the input's WAV source (every buffer
/// unlike any other), with the recorder's bench on it.
struct NoiseRun {
    // The members are built in declaration order, dir, then source, then bench, and the bench's
    // initializer uses dir and source, so bench must stay the last field.
    NoiseRun(const char* Name, double Seconds, unsigned Seed)
        : dir(wavetest::scratchDir(Name)),
          source(wavetest::randomBytes(size_t(Seconds * BytesPerSecond), Seed)),
          bench("virtual:source=" + writeSource(dir, source).string()) {}

    // Writes the samples as a 16-bit stereo 44100 Hz wave and returns the path that goes into the
    // bench's source spec.
    static fs::path writeSource(const fs::path& Dir, const Bytes& Samples) {
        wavetest::writeWave(Dir / "source.wav", 16, 2, 44100, Samples);
        return Dir / "source.wav";
    }

    fs::path dir;
    Bytes source;
    RecorderBench bench;
};

// The source is one second of silence, then three seconds peaking at 8, then three seconds peaking
// at 9, seven seconds in all; the level asserts below check these peaks from the samples rather
// than trusting the vol factors given to sox.
TEST(RecorderRecording, StartsOnTheNinePeakNeverTheEightAndRecordsOneGapFreeSlice) {
    const fs::path dir = wavetest::scratchDir("recorder-level");
    // Silence, then sweeps peaking at 8 and at 9 (two channels unalike, so
    // that every stretch of the source is found in one place only).
    soxMake(dir / "silence.wav", {"trim", "0", "1"});
    soxMake(dir / "eight.wav", {"synth", "3", "sine", "300-3000", "sine", "500-4000", "vol", "0.00025634765625"});
    soxMake(dir / "nine.wav", {"synth", "3", "sine", "350-3300", "sine", "550-4400", "vol", "0.000286865234375"});
    ASSERT_EQ(platform::testsupport::runProgram({"sox", (dir / "silence.wav").string(), (dir / "eight.wav").string(),
                                                 (dir / "nine.wav").string(), (dir / "source.wav").string()})
                  .exitCode,
              0);
    const Bytes source = wavetest::samplesOf(dir / "source.wav");
    ASSERT_EQ(source.size(), size_t(7 * BytesPerSecond));
    // Reads every little-endian 16-bit sample in the range, both channels alike, and keeps the
    // largest absolute value.
    const auto peakOf = [&](int64_t From, int64_t To) {
        int peak = 0;
        for (int64_t i = From; i < To; i += 2)
            peak = std::max(peak, std::abs(int(int16_t(source[size_t(i)] | source[size_t(i) + 1] << 8))));
        return peak;
    };
    ASSERT_EQ(peakOf(0, BytesPerSecond), 0);
    ASSERT_EQ(peakOf(BytesPerSecond, 4 * BytesPerSecond), 8);
    ASSERT_EQ(peakOf(4 * BytesPerSecond, 7 * BytesPerSecond), 9);

    RecorderBench bench("virtual:source=" + (dir / "source.wav").string());
    TRecorderModel& model = armed(bench, -72, dir / "take.wav");
    // A threshold of 8 means the level must be above 8, so a peak of exactly 8 must not start the
    // recording while a peak of 9 must.
    ASSERT_EQ(model.RecordThreshold(), 8);
    // With one second of silence first, 4000 ms ends exactly where the 9-peak part begins.
    bench.run(4000); // through the whole 8-peak part
    EXPECT_FALSE(model.Recording()) << "a peak of 8 is not above the threshold";
    bench.run(100);
    ASSERT_TRUE(model.Recording()) << "the 9-peak starts it";
    EXPECT_TRUE(model.AutoTriggered());
    // The meters' next refresh shows it, before the window's tick comes.
    EXPECT_TRUE(pollFor([&] {
        platform::processPostedTasks();
        return model.Buttons().Rec;
    }));
    EXPECT_EQ(model.Buttons(), (TRecorderButtons{false, true, true, false, false, false, true, false}));

    bench.run(1400);
    model.BtnStopClick();
    // The input's byte position at the moment of the stop; the file must end exactly here.
    const int64_t stopAt = model.Switch().OfferedBytes();
    // A further second with the level still above the threshold must not start a new recording.
    bench.run(1000);
    EXPECT_FALSE(model.Recording()) << "the level goes on above the threshold, but it has fired";
    model.BtnExitClick(false);
    model.FormClose();

    const Bytes file = wavetest::samplesOf(dir / "take.wav");
    const int64_t at = sliceOffset(source, file);
    ASSERT_GE(at, 0) << "the file is one gap-free slice of the source";
    EXPECT_EQ(at + int64_t(file.size()), stopAt) << "it ends where the stop was pressed";
    // It takes what was queued when the level fired (at most the queue),
    // from within the 8-peak part up to the 9-peak's first buffer or so.
    const int64_t firstNine = 4 * BytesPerSecond / Buffer * Buffer;
    EXPECT_LE(at, firstNine + Buffer);
    // At most the queue's buffers from before the trigger may be in the file, so it cannot start
    // earlier than this.
    EXPECT_GE(at, firstNine - TRecorderModel::QueueEntries * Buffer);
    // The frame count in the header (bytes / 4) must agree with the data actually on disk.
    EXPECT_EQ(soxi(dir / "take.wav").samples, int64_t(file.size()) / 4);
    EXPECT_TRUE(bench.dialogs.warnings.empty());
}

// The source is 0.5 s of silence followed by a loud tone, so -24 dB fires soon after the silence
// ends.
TEST(RecorderRecording, ALaterCrossingStartsNothingUntilTheBoxOrANewFileArmsIt) {
    const fs::path dir = wavetest::scratchDir("recorder-arm");
    soxMake(dir / "silence.wav", {"trim", "0", "0.5"});
    soxMake(dir / "loud.wav", {"synth", "5", "sine", "440", "vol", "0.5"});
    ASSERT_EQ(platform::testsupport::runProgram({"sox", (dir / "silence.wav").string(), (dir / "loud.wav").string(),
                                                 (dir / "source.wav").string()})
                  .exitCode,
              0);
    RecorderBench bench("virtual:source=" + (dir / "source.wav").string());
    TRecorderModel& model = armed(bench, -24, dir / "a.wav");
    // 700 ms passes the 0.5 s of silence, so the tone has fired the armed start.
    bench.run(700);
    ASSERT_TRUE(model.Recording());
    model.BtnStopClick();
    bench.run(500);
    EXPECT_FALSE(model.Recording());

    // Unticking the box while the level is high must not start anything; only ticking it again
    // re-arms the start.
    model.CBAutoStartClick(false); // a click takes the tick away: still nothing
    bench.run(100);
    EXPECT_FALSE(model.Recording());
    model.CBAutoStartClick(true);
    bench.run(100);
    EXPECT_TRUE(model.Recording()) << "the box armed it again";
    model.BtnStopClick();
    bench.run(300);
    EXPECT_FALSE(model.Recording());

    bench.dialogs.names = {(dir / "b.wav").string()};
    model.BtnFileClick();
    // Choosing a new file restarts the input, which plays its source from the beginning again.
    bench.inputRestarted();
    ASSERT_EQ(model.FileName(), (dir / "b.wav").string());
    // 300 ms still lies within the 0.5 s of silence, so nothing may start yet.
    bench.run(300); // the input starts the source over: silence first
    EXPECT_FALSE(model.Recording());
    bench.run(400);
    EXPECT_TRUE(model.Recording()) << "a new file is armed";
    model.BtnStopClick();
    model.FormClose();
    EXPECT_GT(soxi(dir / "a.wav").samples, 0) << "the first file stays as it was written";
    EXPECT_GT(soxi(dir / "b.wav").samples, 0);
}

TEST(RecorderRecording, ANegativePeakStartsItToo) {
    // The loudest sample of each buffer is negative: the level is its size.
    const fs::path dir = wavetest::scratchDir("recorder-negative");
    // Two seconds of stereo silence; from frame 44100 (1 s) on, every hundredth frame gets -9 in
    // its left channel.
    Bytes samples(size_t(2 * BytesPerSecond), 0);
    for (size_t frame = 44100; frame < samples.size() / 4; frame += 100) {
        // These two bytes are -9 as little-endian 16 bits, 0xF7 then 0xFF; its size of 9 is above
        // the threshold of 8.
        samples[frame * 4] = uint8_t(-9 & 0xFF);
        samples[frame * 4 + 1] = uint8_t((-9 >> 8) & 0xFF);
    }
    wavetest::writeWave(dir / "source.wav", 16, 2, 44100, samples);
    RecorderBench bench("virtual:source=" + (dir / "source.wav").string());
    TRecorderModel& model = armed(bench, -72, dir / "take.wav");
    // The first 900 ms are all silence, before the first -9 at 1 s.
    bench.run(900);
    EXPECT_FALSE(model.Recording());
    bench.run(300);
    EXPECT_TRUE(model.Recording());
    model.FormClose();
}

TEST(RecorderRecording, ByHandTheFileTakesWhatWasQueuedAtTheStartAndAllUpToTheStop) {
    // Five seconds of noise with seed 21, so each buffer of it occurs in one place only.
    NoiseRun run("recorder-hand", 5, 21);
    auto& [dir, source, bench] = run;
    TRecorderModel& model = bench.open();
    bool closeAsked = false;
    model.OnCloseRequest = [&] { closeAsked = true; };
    bench.target(dir / "take.wav");
    // A second of input runs before the start, so the queue holds older buffers at the moment
    // Start is clicked.
    bench.run(1000);
    model.BtnStartClick();
    const int64_t startAt = model.Switch().OfferedBytes();
    EXPECT_EQ(model.Buttons(), (TRecorderButtons{false, true, true, false, false, false, true, false}));
    bench.run(1000);
    model.BtnStopClick();
    const int64_t stopAt = model.Switch().OfferedBytes();
    // The writer runs behind the input, so the test waits until it has written everything up to
    // the stop.
    bench.run(1500); // the writer reaches the stop meanwhile
    // The tick refreshes the time panel and the button states that are read below.
    model.Timer1Timer();
    const int64_t dataMs = model.DataSizeMs();
    EXPECT_EQ(model.PanelTime(), TRecorderModel::TimeText(dataMs));
    EXPECT_TRUE(model.Buttons().Insert);
    EXPECT_FALSE(model.Buttons().SampleRate) << "the file holds audio";
    // Exit with true asks the window to close and leaves the take as the file to insert.
    model.BtnExitClick(true);
    EXPECT_TRUE(closeAsked);
    EXPECT_EQ(model.InsertFileName(), (dir / "take.wav").string());
    model.FormClose();

    const Bytes file = wavetest::samplesOf(dir / "take.wav");
    const int64_t at = sliceOffset(source, file);
    ASSERT_GE(at, 0);
    EXPECT_LE(at, startAt) << "what was queued at the start goes in";
    // Queued audio reaches back at most QueueEntries buffers before the start.
    EXPECT_GE(at, startAt - TRecorderModel::QueueEntries * Buffer);
    EXPECT_EQ(at + int64_t(file.size()), stopAt) << "everything before the stop goes in, nothing after";
    // For example, 176400 bytes make 44100 frames, which shows as 1000 ms.
    EXPECT_EQ(dataMs, (stopAt - at) / 4 * 1000 / 44100) << "the time shown is the file's";
    EXPECT_EQ(soxi(dir / "take.wav").samples, int64_t(file.size()) / 4);
}

/// The samples sox reads from a wave as it stands on disk; empty when sox
/// refuses it.
Bytes soxSamples(const fs::path& Wave) {
    // The raw copy is written beside the wave under a fixed name, so each call overwrites the
    // previous one.
    const fs::path raw = Wave.parent_path() / (Wave.stem().string() + "-sox.raw");
    const auto r = platform::testsupport::runProgram(
        {"sox", "-D", "-V1", Wave.string(), "-t", "raw", "-e", "signed", "-b", "16", raw.string()});
    // A refusal gives empty bytes, so the comparisons that follow fail instead of the test
    // throwing.
    return r.exitCode == 0 ? wavetest::readBytes(raw) : Bytes{};
}

TEST(RecorderRecording, EachStopLeavesAWholeWaveThatSoxReadsWhileTheRecorderStaysOpen) {
    NoiseRun run("recorder-whole-at-stop", 6, 27);
    auto& [dir, source, bench] = run;
    const fs::path take = dir / "take.wav";
    TRecorderModel& model = bench.open();
    bench.target(take);
    bench.run(500);
    model.BtnStartClick();
    bench.run(1200);
    model.BtnStopClick();
    const int64_t firstStop = model.Switch().OfferedBytes();
    // Read at once, the recorder still open and its input running.
    const Bytes first = soxSamples(take);
    const int64_t at = sliceOffset(source, first);
    ASSERT_GE(at, 0) << "sox reads the take up to the stop right after Stop (" << first.size()
                     << " bytes)";
    EXPECT_EQ(at + int64_t(first.size()), firstStop);
    EXPECT_EQ(soxi(take).samples, int64_t(first.size()) / 4);
    // More input after the stop must leave what sox reads unchanged.
    bench.run(1500);
    EXPECT_EQ(soxSamples(take), first) << "nothing after the stop goes in";

    // A second start on the same file appends to it, so the first take must stay at the front.
    model.BtnStartClick();
    bench.run(700);
    model.BtnStopClick();
    const Bytes both = soxSamples(take);
    ASSERT_GT(both.size(), first.size());
    EXPECT_TRUE(std::equal(first.begin(), first.end(), both.begin()))
        << "the second take is appended";
    // The data sox reads equals everything the writer has written across both takes.
    EXPECT_EQ(int64_t(both.size()), model.Switch().WrittenBytes());
    EXPECT_EQ(both, wavetest::samplesOf(take));
    model.FormClose();
    EXPECT_EQ(soxSamples(take), both) << "closing finishes the same samples";
}

/// The frequency of the left channel's tone in 16-bit stereo Samples at
/// Rate: upward zero crossings over the time they span.
double toneHz(const Bytes& Samples, int32_t Rate) {
    // Counts upward zero crossings of the left channel and remembers the frames of the first and
    // the last.
    int64_t crossings = 0;
    int64_t first = -1, last = -1;
    int16_t previous = 0;
    // The loop stops before a partial frame; only the first two bytes of each four-byte frame are
    // read.
    for (size_t i = 0, frame = 0; i + 3 < Samples.size(); i += 4, ++frame) {
        const auto v = int16_t(Samples[i] | Samples[i + 1] << 8);
        if (frame > 0 && previous < 0 && v >= 0) {
            if (first < 0)
                first = int64_t(frame);
            last = int64_t(frame);
            ++crossings;
        }
        previous = v;
    }
    // Between the first and the last crossing lie crossings - 1 periods; for example, a 1000 Hz
    // tone at 44100 Hz spanning 44100 frames with 1001 crossings gives 1000. Fewer than two
    // crossings give 0.
    return crossings > 1 ? double(crossings - 1) * Rate / double(last - first) : 0;
}

// The virtual input records its source file in the format it was opened
// with: a 48000 Hz tone recorded at 44100 Hz keeps its pitch (recorded
// sample for sample it came out 9 % low), and a source that nothing
// converts is refused as a sound card that sends nothing.
TEST(RecorderRecording, ASourceOfAnotherRateIsRecordedAtTheInputsRateOrRefused) {
    const fs::path dir = wavetest::scratchDir("recorder-source-rate");
    const fs::path tone = dir / "tone48k.wav";
    // A 48000 Hz, four-second, 1000 Hz stereo tone, one rate that the input has to convert.
    ASSERT_EQ(platform::testsupport::runProgram({"sox", "-D", "-n", "-r", "48000", "-c", "2", "-b",
                                                 "16", tone.string(), "synth", "4", "sine", "1000",
                                                 "vol", "0.5"})
                  .exitCode,
              0);
    {
        RecorderBench bench("virtual:source=" + tone.string());
        TRecorderModel& model = bench.open();
        bench.target(dir / "take.wav");
        ASSERT_TRUE(model.InputRunning());
        model.BtnStartClick();
        bench.run(2000);
        model.BtnStopClick();
        model.FormClose();
        const SoxiInfo info = soxi(dir / "take.wav");
        EXPECT_EQ(info.rate, 44100);
        // Two seconds of recording at 44100 Hz must give more than 44100 frames.
        EXPECT_GT(info.samples, 44100);
        // Within 5 Hz of 1000; a tone recorded sample for sample, without conversion, would fall
        // far outside this range.
        EXPECT_NEAR(toneHz(wavetest::samplesOf(dir / "take.wav"), 44100), 1000.0, 5.0);
    }
    // A format no converter knows (tag 0x1234).
    const fs::path unknown = dir / "unknown.wav";
    // A two-channel 48000 Hz 16-bit header whose byte rate is 48000 * 4, followed by one second of
    // data, under the unknown tag.
    wavetest::writeBytes(
        unknown, wavetest::riff(wavetest::concat(
                     {wavetest::chunk("fmt ", wavetest::fmtData(0x1234, 2, 48000, 16, 4, 192000)),
                      wavetest::chunk("data", Bytes(192000, 1))})));
    RecorderBench bench("virtual:source=" + unknown.string());
    TRecorderModel& model = bench.open();
    bench.target(dir / "refused.wav");
    EXPECT_FALSE(model.InputRunning());
    // The refusal shows exactly one warning, the no-data text.
    EXPECT_EQ(bench.dialogs.warnings, std::vector<std::string>{TRecorderModel::NoDataText});
    model.FormClose();
}

TEST(RecorderRecording, AStalledWriterMakesTheQueueDropAndTheLostTimeIsReported) {
    // Eight seconds of noise, long enough for a stalled writer to overfill the queue.
    NoiseRun run("recorder-stall", 8, 22);
    auto& [dir, source, bench] = run;
    TRecorderModel& model = bench.open();
    Gate writer;
    // The writer calls the gate before each write, so closing the gate stalls it.
    model.RecWaveFile().BeforeWrite = [&] { writer.pass(); };
    bench.target(dir / "take.wav");
    // Starting before any input has run makes the file begin at the source's first byte.
    model.BtnStartClick(); // from the input's first byte
    bench.run(500);
    writer.close();
    // Four seconds pass with RecorderBench::Input while the writer is held, far more than the
    // queue can hold.
    bench.run(4000, RecorderBench::Input);
    // Waits until the writer is actually blocked at the gate, so the drops come from the stall.
    EXPECT_TRUE(pollFor([&] { return writer.holding(); }));
    writer.open();
    bench.run(1000);
    model.Timer1Timer();
    const int64_t dropped = model.Switch().DroppedBytes();
    ASSERT_GT(dropped, 0) << "the queue was full";
    // The recording began at byte 0, so every dropped byte falls within it.
    EXPECT_EQ(model.Switch().LostBytes(), dropped) << "every drop lies inside the recording";
    EXPECT_EQ(model.PanelLost(), TRecorderModel::LostText(dropped / 4 * 1000 / 44100, 0));
    model.BtnStopClick();
    const int64_t stopAt = model.Switch().OfferedBytes();
    ASSERT_EQ(bench.dialogs.warnings.size(), 1u);
    // The warning gives the loss in whole milliseconds, computed the same way as for the panel.
    EXPECT_NE(bench.dialogs.warnings[0].find(std::to_string(dropped / 4 * 1000 / 44100) +
                                             " ms that the file could not take in time"),
              std::string::npos)
        << bench.dialogs.warnings[0];
    model.FormClose();
    // Closing must not show the loss warning a second time.
    EXPECT_EQ(bench.dialogs.warnings.size(), 1u) << "a loss is told once";

    const Bytes file = wavetest::samplesOf(dir / "take.wav");
    // From byte 0 to the stop, the file plus the dropped bytes account for every byte offered.
    EXPECT_EQ(int64_t(file.size()) + dropped, stopAt) << "the file lacks exactly what was dropped";
    EXPECT_TRUE(std::equal(file.begin(), file.begin() + Buffer, source.begin()));
    // The last buffer of the file is the one that ends exactly at the stop.
    EXPECT_TRUE(std::equal(file.end() - Buffer, file.end(), source.begin() + (stopAt - Buffer)));
    EXPECT_EQ(soxi(dir / "take.wav").samples, int64_t(file.size()) / 4);
}

TEST(RecorderRecording, InputOverrunsWhileRecordingAreCountedAndReported) {
    NoiseRun run("recorder-overrun", 10, 23);
    auto& [dir, source, bench] = run;
    TRecorderModel& model = bench.open();
    Gate input;
    // The hook runs for each input buffer, so closing the gate holds the input thread.
    model.OnInputBuffer = [&] { input.pass(); };
    bench.target(dir / "take.wav");
    model.BtnStartClick();
    bench.run(300);
    input.close();
    // 3500 ms pass with RecorderBench::Writer while the input is held.
    bench.run(3500, RecorderBench::Writer); // more than the input's 50 buffers
    EXPECT_TRUE(pollFor([&] { return input.holding(); }));
    input.open();
    bench.run(500, RecorderBench::Writer);
    // Overruns are counted by the input itself and may show up only after the gate opens.
    ASSERT_TRUE(pollFor([&] { return model.RecWaveIn().Overruns() > 0; }));
    model.Timer1Timer();
    EXPECT_GE(model.LostOverruns(), 1);
    EXPECT_NE(model.PanelLost().find("overrun"), std::string::npos);
    model.BtnStopClick();
    ASSERT_EQ(bench.dialogs.warnings.size(), 1u);
    EXPECT_NE(bench.dialogs.warnings[0].find("of the sound card's input"), std::string::npos)
        << bench.dialogs.warnings[0];
    model.FormClose();
}

TEST(RecorderRecording, AFullVolumeEndsTheRecordingWithAMessageAndAFinishedFile) {
    // The destructor removes the volume hooks even when an ASSERT leaves the test early.
    struct HooksGone {
        ~HooksGone() { platform::setVolumeHooks({}); }
    } hooksGone;
    NoiseRun run("recorder-full", 6, 24);
    auto& [dir, source, bench] = run;
    const fs::path take = dir / "take.wav";
    // The hook reports a disk that is nearly full once the take passes 400000 bytes, about 2.3 s
    // of audio.
    platform::setVolumeHooks({[take](const fs::path&) -> std::optional<platform::DiskSpace> {
                                  // The take grows beside its name until it takes it.
                                  std::error_code ec;
                                  // The take may still be growing under a part-file name, so the
                                  // largest of the target and its part files is used.
                                  uintmax_t size = fs::exists(take) ? fs::file_size(take, ec) : 0;
                                  for (fs::directory_iterator it(take.parent_path(), ec), end; !ec && it != end;
                                       it.increment(ec))
                                      if (platform::PartFileTarget(it->path().filename().string()) == "take.wav")
                                          size = std::max(size, fs::file_size(it->path(), ec));
                                  // 65536 is the free-space figure the panel is expected to show
                                  // below.
                                  if (size > 400000)
                                      return platform::DiskSpace{65536, uint64_t(1) << 40};
                                  return platform::DiskSpace{uint64_t(1) << 40, uint64_t(1) << 40};
                              },
                              {}});
    TRecorderModel& model = bench.open();
    bench.target(take);
    model.BtnStartClick();
    // Four seconds of input, well past the 400000-byte limit.
    bench.run(4000);
    // The writer runs behind the input; its end reaches the main thread.
    ASSERT_TRUE(pollFor([&] {
        platform::processPostedTasks();
        return model.Ended();
    })) << "the file ran out of room";
    EXPECT_FALSE(model.Recording());
    ASSERT_EQ(bench.dialogs.warnings.size(), 1u);
    // rfind from position 0 checks that the warning begins with this text.
    EXPECT_EQ(bench.dialogs.warnings[0].rfind("The recording has ended", 0), 0u) << bench.dialogs.warnings[0];
    EXPECT_EQ(model.Buttons(), (TRecorderButtons{false, false, false, true, true, true, false, false}));
    model.Timer1Timer();
    EXPECT_EQ(model.PanelFree(), TRecorderModel::FreeText(platform::mountPoint(take), 65536));

    const SoxiInfo info = soxi(take);
    const Bytes file = wavetest::samplesOf(take);
    // The header agrees with the data, which shows the file was finished and not left open.
    EXPECT_EQ(info.samples, int64_t(file.size()) / 4) << "the file is finished";
    EXPECT_EQ(int64_t(file.size()), model.Switch().WrittenBytes());
    EXPECT_GT(file.size(), 300000u);
    // The recording started at byte 0 with no losses, so the file is the very beginning of the
    // source.
    EXPECT_TRUE(std::equal(file.begin(), file.end(), source.begin()));
    model.BtnExitClick(true);
    EXPECT_EQ(model.InsertFileName(), take.string());
    model.FormClose();
    // Closing after the end must not rewrite the file.
    EXPECT_EQ(soxi(take).samples, info.samples) << "closing leaves it as it was";
}

TEST(RecorderRecording, AnInputThatStopsByItselfEndsTheRecordingVisibly) {
    NoiseRun run("recorder-input-stops", 4, 26);
    auto& [dir, source, bench] = run;
    std::vector<std::string> engineMessages;
    // Keeps the previous handler so it can be put back; the input's own error messages are
    // collected here.
    const auto previous = platform::setUserMessageHandler(
        [&](std::string_view Text) { engineMessages.emplace_back(Text); });
    TRecorderModel& model = bench.open();
    bench.target(dir / "take.wav");
    model.BtnStartClick();
    bench.run(1000);
    // From now on the device's Write step fails, so the input stops by itself.
    bench.device().setStep(platform::WaveStep::Write, platform::WaveStepAction::fail());
    // 200 ms pass with RecorderBench::Writer after the failure is set.
    bench.run(200, RecorderBench::Writer);
    ASSERT_TRUE(pollFor([&] {
        platform::processPostedTasks();
        return model.Ended();
    }));
    // The handler is restored before the checks, since the collected vector belongs to this test.
    platform::setUserMessageHandler(previous);
    EXPECT_FALSE(model.Recording());
    EXPECT_EQ(bench.dialogs.warnings, std::vector<std::string>{TRecorderModel::InputStoppedText});
    EXPECT_EQ(engineMessages.size(), 1u) << "the input's own error is shown too";
    EXPECT_EQ(model.Buttons(), (TRecorderButtons{false, false, false, true, true, true, false, false}));
    model.FormClose();
    const Bytes file = wavetest::samplesOf(dir / "take.wav");
    // About a second of input came in before the failure, and more than 0.9 s of it must be kept.
    EXPECT_GT(file.size(), size_t(BytesPerSecond) * 9 / 10);
    EXPECT_TRUE(std::equal(file.begin(), file.end(), source.begin())) << "what came in is kept";
}

TEST(RecorderRecording, AnotherRateStartsAnEmptyFileOverAtThatRate) {
    NoiseRun run("recorder-rate", 4, 25);
    auto& [dir, source, bench] = run;
    TRecorderModel& model = bench.open();
    bench.target(dir / "take.wav");
    bench.run(200);
    // Before any take the file is empty, so the rate may still change.
    ASSERT_TRUE(model.Buttons().SampleRate);
    // Item 1 selects 48000 Hz, and the input restarts at that rate.
    model.SampleRateGroupClick(1);
    bench.inputRestarted();
    EXPECT_EQ(model.RecordRate(), 48000);
    EXPECT_EQ(model.RateItem(), 1);
    EXPECT_TRUE(model.InputRunning());
    EXPECT_EQ(model.RecWaveIn().SampleRate(), 48000);
    model.BtnStartClick();
    EXPECT_FALSE(model.Buttons().SampleRate) << "not while recording";
    bench.run(2000);
    model.BtnStopClick();
    // The writer needs time to catch up before the tick re-evaluates the buttons.
    bench.run(1500);
    model.Timer1Timer();
    ASSERT_FALSE(model.Buttons().SampleRate) << "the file holds audio now";
    // The file now holds audio, so this click must not change the rate.
    model.SampleRateGroupClick(0);
    EXPECT_EQ(model.RecordRate(), 48000) << "the recording is kept";
    model.FormClose();
    const SoxiInfo info = soxi(dir / "take.wav");
    EXPECT_EQ(info.rate, 48000);
    // Two seconds of recording at 48000 Hz must give more than 48000 frames.
    EXPECT_GT(info.samples, 48000);
}

} // namespace
