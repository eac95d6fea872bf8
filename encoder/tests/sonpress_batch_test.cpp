// The batch: encoding, copying and indexing by the work list's rules, and
// the failures that must leave no finished-looking file behind.
#include "encoder/sonpress_batch.h"

#include "encoder/kodra_binding.h"
#include "encoder/tests/mpeg_fixtures.h"

#include "platform/clock.h"
#include "platform/main_thread.h"
#include "platform/testing/file_contents.h"
#include "platform/testing/part_files.h"
#include "platform/volume.h"

#include <chrono>
#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>

namespace encoder {
namespace {

namespace fs = std::filesystem;

struct RecordingView : SonpressView {
    void SetStatus(int32_t Panel, const std::string& Text) override {
        status[Panel] = Text;
        statusLog.push_back(Text);
    }
    void SetProgress(int32_t File, int32_t Total) override {
        fileBar = File;
        totalBar = Total;
        fileBars.push_back(File);
    }
    void SelectItem(int32_t Index) override { selected = Index; }
    void ShowError(const std::string& Text) override { errors.push_back(Text); }
    void EnableTimer() override { timer = true; }
    void ProcessMessages() override { ++messagePumps; }
    void BatchFinished(bool Cancelled) override {
        finished = true;
        cancelled = Cancelled;
    }

    std::string status[2];
    std::vector<std::string> statusLog; // both panels, in order
    std::vector<int32_t> fileBars;      // every file bar value, in order
    int32_t fileBar = -1, totalBar = -1, selected = -2, messagePumps = 0;
    std::vector<std::string> errors;
    bool timer = false, finished = false, cancelled = false;
};

class SonpressBatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = mpegtest::scratchDir();
        dest = dir / "card";
        fs::create_directory(dest);
        SetCodecLibraryFile(KODRA_LIBRARY_FILE);
        const fs::path lan = dir / "sonpress.lan";
        std::ofstream(lan) << "[IntMsgs]\nLLFILE=File\nLLOF=of\nLLSUCCESS=Done\n"
                              "LLCANCELED=Stopped\nLLINDEX=Index\n";
        texts = SonpressTexts(lan);
    }
    void TearDown() override {
        platform::setVolumeHooks({});
        SetCodecLibraryFile({});
    }

    // Plays the 50 ms timer: a tick whenever the batch armed it, else the
    // main thread's queue (the trigger's stop and progress arrive there).
    // Stops when the batch ended or waits for the user after an error.
    void run(SonpressBatch& batch) {
        for (int i = 0; i < 100000 && batch.Running(); ++i) {
            if (view.timer) {
                view.timer = false;
                batch.Tick();
            } else if (!view.errors.empty() && view.errors.size() > seenErrors) {
                seenErrors = view.errors.size();
                return;
            } else {
                platform::waitForPostedTasks(20);
                platform::processPostedTasks();
            }
        }
    }

    fs::path wav(const std::string& name, int64_t frames = 44100) {
        const fs::path file = dir / name;
        mpegtest::writeWav(file, frames, 44100, 2);
        return file;
    }

    fs::path dir, dest;
    RecordingView view;
    SonpressTexts texts;
    std::size_t seenErrors = 0;
};

TEST_F(SonpressBatchTest, WavIsEncodedIntoAnMp3AndItsIndexBesideIt) {
    SonpressBatch batch(view, texts);
    const fs::path in = wav("temp.wav");
    SonpressSettings settings;
    ASSERT_TRUE(batch.Start({in.string()}, dest.string(), settings));
    run(batch);
    ASSERT_TRUE(view.errors.empty()) << view.errors.front();
    EXPECT_TRUE(view.finished);
    EXPECT_FALSE(view.cancelled);
    EXPECT_EQ(view.status[1], "Done");
    EXPECT_EQ(view.status[0], "");
    EXPECT_EQ(view.selected, -1);
    const fs::path mp3 = dest / "temp.mp3";
    ASSERT_TRUE(fs::exists(mp3));
    const mpegtest::Mfi mfi = mpegtest::readMfi(dest / "temp.mfi");
    EXPECT_TRUE(mfi.complete);
    EXPECT_EQ(std::size_t(mfi.frames), mpegtest::ffprobeFramePositions(mp3).size());
    EXPECT_EQ(mpegtest::runProgram({"mpg123", "-q", "-t", mp3.string()}).exitCode, 0);
}

TEST_F(SonpressBatchTest, MakeMfiOffWritesNoIndex) {
    SonpressBatch batch(view, texts);
    SonpressSettings settings;
    settings.MakeMFI = false;
    ASSERT_TRUE(batch.Start({wav("temp.wav").string()}, dest.string(), settings));
    run(batch);
    EXPECT_TRUE(view.finished);
    EXPECT_TRUE(fs::exists(dest / "temp.mp3"));
    EXPECT_FALSE(fs::exists(dest / "temp.mfi"));
}

TEST_F(SonpressBatchTest, ExtensionsDecideCopyIndexAndEncode) {
    SonpressBatch batch(view, texts);
    const fs::path upper = wav("loud.WAV", 1000);
    const fs::path mp3 =
        mpegtest::lameMp3(dir, "song", mpegtest::samplesForFrames(20), 44100, {"-t"});
    const fs::path bat = dir / "run.bat";
    std::ofstream(bat) << "echo\n";
    ASSERT_TRUE(batch.Start({upper.string(), mp3.string(), bat.string()}, dest.string(), {}));
    run(batch);
    ASSERT_TRUE(view.errors.empty()) << view.errors.front();
    EXPECT_EQ(mpegtest::readBytes(dest / "loud.WAV"), mpegtest::readBytes(upper))
        << "copied, not encoded";
    EXPECT_FALSE(fs::exists(dest / "loud.mp3"));
    EXPECT_EQ(mpegtest::readBytes(dest / mp3.filename()), mpegtest::readBytes(mp3));
    EXPECT_EQ(mpegtest::readMfi(dest / "song.mfi").frames, 20);
    EXPECT_EQ(mpegtest::readBytes(dest / "run.bat"), mpegtest::readBytes(bat));
    EXPECT_FALSE(fs::exists(dest / "run.mfi"));
}

TEST_F(SonpressBatchTest, CopyGoesInBlocksOfOneHundredThousandBytes) {
    SonpressBatch batch(view, texts);
    const fs::path file = dir / "data.bin";
    mpegtest::writeBytes(file, mpegtest::Bytes(250000, 7));
    ASSERT_TRUE(batch.Start({file.string()}, dest.string(), {}));
    run(batch);
    EXPECT_EQ(view.messagePumps, 3);
    EXPECT_EQ(fs::file_size(dest / "data.bin"), 250000u);
}

TEST_F(SonpressBatchTest, FileCopiedOntoItselfIsLeftWhole) {
    SonpressBatch batch(view, texts);
    const fs::path file = dest / "data.bin";
    mpegtest::writeBytes(file, mpegtest::Bytes(1000, 7));
    ASSERT_TRUE(batch.Start({file.string()}, dest.string(), {}));
    run(batch);
    EXPECT_TRUE(view.finished);
    EXPECT_EQ(fs::file_size(file), 1000u);
}

TEST_F(SonpressBatchTest, CancelDuringEncodingIndexesThePartDoneAndEndsTheBatch) {
    SonpressBatch batch(view, texts);
    const fs::path first = wav("first.wav", 44100 * 30);
    const fs::path second = wav("second.wav", 1000);
    ASSERT_TRUE(batch.Start({first.string(), second.string()}, dest.string(), {}));
    view.timer = false;
    batch.Tick(); // starts encoding the first file
    ASSERT_EQ(batch.PendingIndex(), (dest / "first.mp3").string());
    batch.Cancel();
    run(batch);
    ASSERT_TRUE(view.errors.empty()) << view.errors.front();
    EXPECT_TRUE(view.finished);
    EXPECT_TRUE(view.cancelled);
    EXPECT_TRUE(mpegtest::readMfi(dest / "first.mfi").complete);
    EXPECT_LT(fs::file_size(dest / "first.mp3"), 30u * 14000u) << "stopped early";
    EXPECT_FALSE(fs::exists(dest / "second.mp3"));
}

// The encoding thread hands the bars to the window and goes on: it never
// waits for the main thread, which here runs nothing until the whole file
// is encoded (the flush at the close aside).
TEST_F(SonpressBatchTest, EncodingGoesOnWhileTheWindowIsBusy) {
    SonpressBatch batch(view, texts);
    const fs::path in = wav("temp.wav", 44100 * 5);
    ASSERT_TRUE(batch.Start({in.string()}, dest.string(), {}));
    view.timer = false;
    batch.Tick(); // starts encoding
    const fs::path mp3 = dest / "temp.mp3";
    // 5 s at 112 kbit/s are 70,000 bytes; the encoder holds back a few frames.
    std::error_code ec;
    for (int i = 0; i < 60000 && fs::file_size(mp3, ec) < 60000u; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_GE(fs::file_size(mp3, ec), 60000u) << "the encoding waited for the window";
    EXPECT_TRUE(view.fileBars.empty());
    run(batch);
    ASSERT_TRUE(view.errors.empty()) << view.errors.front();
    EXPECT_TRUE(view.finished);
    EXPECT_NE(std::find(view.fileBars.begin(), view.fileBars.end(), FileBarMaximum),
              view.fileBars.end());
}

// The wave object keeps a file whose name and size did not change; a mixdown
// written again under the same name must still be encoded from its new data.
TEST_F(SonpressBatchTest, FileRewrittenWithTheSameSizeIsEncodedFromItsNewContents) {
    SonpressBatch batch(view, texts);
    const fs::path in = dir / "temp.wav";
    const fs::path mp3 = dest / "temp.mp3";
    mpegtest::writeWav(in, 44100, 44100, 2); // one second of stereo
    ASSERT_TRUE(batch.Start({in.string()}, dest.string(), {}));
    run(batch);
    const std::size_t oneSecond = mpegtest::ffprobeFramePositions(mp3).size();
    mpegtest::writeWav(in, 88200, 44100, 1); // the same bytes: two seconds of mono
    ASSERT_TRUE(batch.Start({in.string()}, dest.string(), {}));
    run(batch);
    ASSERT_TRUE(view.errors.empty()) << view.errors.front();
    EXPECT_GT(mpegtest::ffprobeFramePositions(mp3).size(), oneSecond + oneSecond / 2);
}

// The language file is Windows-1252; file names and the texts built from
// them reach the window as UTF-8, untouched.
TEST_F(SonpressBatchTest, StatusTextsJoinLanguageTextsAndFileNamesInUtf8) {
    const fs::path lan = dir / "german.lan";
    std::ofstream(lan) << "[IntMsgs]\nLLFILE=Datei\nLLOF=von\nLLENCODE=Kodiere f\xFCr\n"
                       << "LLINDEX=Indiziere\nLLSUCCESS=Alles \xFC" "bertragen\n";
    const SonpressTexts german(lan);
    SonpressBatch batch(view, german);
    ASSERT_TRUE(batch.Start({wav("Sch\u00f6ne.wav", 4410).string()}, dest.string(), {}));
    run(batch);
    ASSERT_TRUE(view.errors.empty()) << view.errors.front();
    EXPECT_EQ(view.statusLog, (std::vector<std::string>{"Datei 1 von 1", "Kodiere f\u00fcr Sch\u00f6ne.wav",
                                                        "Indiziere Sch\u00f6ne.mp3", "",
                                                        "Alles \u00fc" "bertragen"}));
}

// Writing a frame index moves the file bar with the scan's percent.
TEST_F(SonpressBatchTest, IndexScanMovesTheFileBar) {
    const fs::path mp3 =
        mpegtest::lameMp3(dir, "long", mpegtest::samplesForFrames(400), 44100, {"-t"});
    SonpressBatch batch(view, texts);
    ASSERT_TRUE(batch.Start({mp3.string()}, dest.string(), {}));
    run(batch);
    ASSERT_TRUE(view.errors.empty()) << view.errors.front();
    // The copy leaves the bar full; the scan starts it again from 0.
    const auto scanStart = std::find(view.fileBars.begin(), view.fileBars.end(), 0);
    ASSERT_NE(scanStart, view.fileBars.end());
    const std::vector<int32_t> scan(scanStart, view.fileBars.end() - 1); // the last one is the finish
    EXPECT_GT(scan.size(), 50u) << "one step per percent at least";
    EXPECT_TRUE(std::is_sorted(scan.begin(), scan.end()));
    EXPECT_GE(scan.back(), 980);
    EXPECT_LE(scan.back(), 1000);
    EXPECT_EQ(mpegtest::readMfi(dest / "long.mfi").frames, 400);
}

// A long scan keeps the window alive: it handles pending events (Cancel, the
// bar's painting) every 50 ms of scanning, not more often, and never waits.
// Here every showing of the bar stands for 10 ms of scanning, and Cancel is
// pressed at the first chance: the index is still written whole, then the
// batch ends as cancelled.
TEST_F(SonpressBatchTest, IndexScanLetsTheWindowHandleEventsEveryFiftyMilliseconds) {
    const fs::path mp3 =
        mpegtest::lameMp3(dir, "long", mpegtest::samplesForFrames(400), 44100, {"-t"});
    platform::ManualClock clock;
    platform::ScopedClock useClock(clock);
    struct ScanView : RecordingView {
        platform::ManualClock* clock = nullptr;
        std::vector<int64_t> pumpedAt; // clock readings of the pumps during the scan
        void SetProgress(int32_t File, int32_t Total) override {
            RecordingView::SetProgress(File, Total);
            clock->advance(10000);
        }
        SonpressBatch* batch = nullptr;
        void ProcessMessages() override {
            RecordingView::ProcessMessages();
            if (!status[1].starts_with("Index "))
                return;
            pumpedAt.push_back(clock->microseconds());
            batch->Cancel();
        }
    } scanView;
    scanView.clock = &clock;
    SonpressBatch batch(scanView, texts);
    scanView.batch = &batch;
    ASSERT_TRUE(batch.Start({mp3.string()}, dest.string(), {}));
    for (int i = 0; i < 1000 && batch.Running(); ++i) {
        ASSERT_TRUE(scanView.timer);
        scanView.timer = false;
        batch.Tick();
    }
    ASSERT_TRUE(scanView.errors.empty()) << scanView.errors.front();
    EXPECT_TRUE(scanView.cancelled);
    EXPECT_EQ(mpegtest::readMfi(dest / "long.mfi").frames, 400);
    // About 100 showings of the bar: 1 s of scanning, 20 pumps.
    ASSERT_GE(scanView.pumpedAt.size(), 15u);
    EXPECT_LE(scanView.pumpedAt.size(), 21u);
    for (std::size_t i = 1; i < scanView.pumpedAt.size(); ++i)
        EXPECT_GE(scanView.pumpedAt[i] - scanView.pumpedAt[i - 1], 50000) << i;
}

// The codec takes 16-bit samples: wider or narrower ones read as 16-bit
// would encode noise of the wrong length (24-bit input 1.5 times too long).
// Each is one second at 44100 Hz, so the MP3 holds 39 frames of audio plus
// the encoder's delay and padding.
TEST_F(SonpressBatchTest, PcmOfOtherWidthsIsEncodedAtItsTrueLength) {
    struct Case {
        const char* encoding;
        int bits;
        int channels;
    };
    for (const Case& c : {Case{"unsigned-integer", 8, 2}, Case{"signed-integer", 24, 2},
                          Case{"signed-integer", 32, 1}, Case{"floating-point", 32, 2},
                          Case{"floating-point", 64, 1}}) {
        const std::string name = std::to_string(c.bits) + c.encoding;
        SCOPED_TRACE(name);
        const fs::path in = dir / (name + ".wav");
        ASSERT_EQ(mpegtest::runProgram({"sox", "-n", "-r", "44100", "-c",
                                        std::to_string(c.channels), "-e", c.encoding, "-b",
                                        std::to_string(c.bits), in.string(), "synth", "1", "sine",
                                        "440", "vol", "0.5"})
                      .exitCode,
                  0);
        view = RecordingView{};
        SonpressBatch batch(view, texts);
        ASSERT_TRUE(batch.Start({in.string()}, dest.string(), {}));
        run(batch);
        ASSERT_TRUE(view.errors.empty()) << view.errors.front();
        EXPECT_EQ(view.fileBars.back(), 0) << "bars reset at the end";
        const fs::path mp3 = dest / (name + ".mp3");
        const std::size_t frames = mpegtest::ffprobeFramePositions(mp3).size();
        EXPECT_GE(frames, 39u);
        EXPECT_LE(frames, 42u);
        EXPECT_EQ(mpegtest::readMfi(dest / (name + ".mfi")).frames, int(frames));
        // mpg123 hears the tone, not noise: its decode is as loud as the input.
        const std::string pcm = mpegtest::runProgram({"mpg123", "-q", "-s", mp3.string()}).out;
        ASSERT_GT(pcm.size(), 44100u * 2);
        double sum = 0;
        for (std::size_t i = 0; i + 1 < pcm.size(); i += 2) {
            const double v = int16_t(uint8_t(pcm[i]) | uint8_t(pcm[i + 1]) << 8) / 32768.0;
            sum += v * v;
        }
        EXPECT_NEAR(std::sqrt(sum / double(pcm.size() / 2)), 0.5 / std::sqrt(2.0), 0.03);
    }
}

// The MP3 takes the tool's settings whatever the wave's rate and channels:
// left to itself the codec keeps a rate below the setting's (8000 Hz makes
// an MPEG 2.5 stream at 8 kbit/s, which its own frame index cannot read).
// ffprobe names the stream, the index reads every frame, mpg123 hears two
// seconds of the tone.
TEST_F(SonpressBatchTest, AnyWaveBecomesAnMp3OfTheSettingsThatItsIndexReads) {
    struct Case {
        const char* name;
        int rate, channels;
        SonpressSettings settings;
        int mp3Rate, mp3Channels, kbits;
    };
    SonpressSettings lowMono;
    lowMono.SampleRate = 22050;
    lowMono.numChannels = 1;
    lowMono.BitRate = 56000;
    SonpressSettings unoffered; // values the options dialog does not offer
    unoffered.SampleRate = 8000;
    unoffered.numChannels = 0;
    unoffered.BitRate = 8000;
    for (const Case& c : {Case{"mono8000", 8000, 1, {}, 44100, 2, 112},
                          Case{"stereo11025", 11025, 2, {}, 44100, 2, 112},
                          Case{"stereo8000AtLowMonoSettings", 8000, 2, lowMono, 22050, 1, 56},
                          Case{"mono8000AtUnofferedSettings", 8000, 1, unoffered, 44100, 2, 112}}) {
        SCOPED_TRACE(c.name);
        const fs::path in = dir / (std::string(c.name) + ".wav");
        ASSERT_EQ(mpegtest::runProgram({"sox", "-n", "-r", std::to_string(c.rate), "-c",
                                        std::to_string(c.channels), "-b", "16", in.string(),
                                        "synth", "2", "sine", "440", "vol", "0.5"})
                      .exitCode,
                  0);
        view = RecordingView{};
        seenErrors = 0;
        SonpressBatch batch(view, texts);
        ASSERT_TRUE(batch.Start({in.string()}, dest.string(), c.settings));
        run(batch);
        ASSERT_TRUE(view.errors.empty()) << view.errors.front();
        const fs::path mp3 = dest / (std::string(c.name) + ".mp3");
        const auto probe = mpegtest::runProgram({"ffprobe", "-v", "error", "-show_entries",
                                                 "stream=sample_rate,channels,bit_rate", "-of",
                                                 "default=noprint_wrappers=1", mp3.string()});
        ASSERT_EQ(probe.exitCode, 0);
        EXPECT_NE(probe.out.find("sample_rate=" + std::to_string(c.mp3Rate)), std::string::npos)
            << probe.out;
        EXPECT_NE(probe.out.find("channels=" + std::to_string(c.mp3Channels)), std::string::npos)
            << probe.out;
        EXPECT_NE(probe.out.find("bit_rate=" + std::to_string(c.kbits * 1000)), std::string::npos)
            << probe.out;
        const mpegtest::Mfi mfi = mpegtest::readMfi(dest / (std::string(c.name) + ".mfi"));
        ASSERT_TRUE(mfi.complete) << "the tool's own index reads what it wrote";
        EXPECT_EQ(std::size_t(mfi.frames), mpegtest::ffprobeFramePositions(mp3).size());
        EXPECT_EQ(mfi.sampleRate, 44100) << "the MPEG-1 value of the rate's index";
        EXPECT_EQ(mfi.bitRate, c.kbits);
        EXPECT_EQ(mfi.mode == 3, c.mp3Channels == 1);
        const std::string pcm = mpegtest::runProgram({"mpg123", "-q", "-s", mp3.string()}).out;
        const double seconds = double(pcm.size()) / (2.0 * c.mp3Channels * c.mp3Rate);
        EXPECT_GT(seconds, 1.99);
        EXPECT_LT(seconds, 2.2);
    }
}

// A format with no route to 16-bit PCM is named in a message; nothing is
// written for it and the next file is still encoded.
TEST_F(SonpressBatchTest, FormatWithoutRouteIsRefusedAndTheBatchGoesOn) {
    const fs::path quad = dir / "quad.wav";
    ASSERT_EQ(mpegtest::runProgram({"sox", "-n", "-r", "44100", "-c", "4", "-b", "24",
                                    quad.string(), "synth", "0.5", "sine", "440"})
                  .exitCode,
              0);
    const fs::path good = wav("good.wav", 4410);
    SonpressBatch batch(view, texts);
    ASSERT_TRUE(batch.Start({quad.string(), good.string()}, dest.string(), {}));
    run(batch);
    ASSERT_EQ(view.errors.size(), 1u);
    EXPECT_EQ(view.errors[0], "Cannot encode \"" + quad.string() +
                                  "\": extensible, 24 bit, 4 channels, 44100 Hz does not convert "
                                  "to 16-bit PCM");
    run(batch);
    EXPECT_TRUE(view.finished);
    EXPECT_FALSE(view.cancelled);
    EXPECT_EQ(view.errors.size(), 1u);
    EXPECT_FALSE(fs::exists(dest / "quad.mp3"));
    EXPECT_FALSE(fs::exists(dest / "quad.mfi"));
    EXPECT_TRUE(mpegtest::readMfi(dest / "good.mfi").complete);
}

TEST_F(SonpressBatchTest, EmptyWorkListStartsNothing) {
    SonpressBatch batch(view, texts);
    EXPECT_FALSE(batch.Start({}, dest.string(), {}));
    EXPECT_FALSE(batch.Running());
    EXPECT_FALSE(view.timer);
}

// Each failure shows one error, leaves no output that looks finished, and
// the batch waits until Cancel, which ends it as cancelled.
TEST_F(SonpressBatchTest, FailuresShowAnErrorAndLeaveNoFinishedLookingFile) {
    enum class Fault { NoCodecLibrary, UnreadableFile, FullDestination };
    for (const Fault fault :
         {Fault::NoCodecLibrary, Fault::UnreadableFile, Fault::FullDestination}) {
        view = RecordingView{};
        seenErrors = 0;
        fs::remove_all(dest);
        fs::create_directory(dest);
        fs::path in = wav("temp.wav");
        FreeCodecLibrary();
        SetCodecLibraryFile(KODRA_LIBRARY_FILE);
        if (fault == Fault::NoCodecLibrary)
            SetCodecLibraryFile(dir / "gone" / "libkodra.so");
        if (fault == Fault::UnreadableFile)
            in = dir / "missing.wav";
        if (fault == Fault::FullDestination)
            platform::setVolumeHooks(
                {[](const fs::path&) {
                     return std::optional<platform::DiskSpace>(platform::DiskSpace{5000, 1u << 30});
                 },
                 {}});
        SonpressBatch batch(view, texts);
        ASSERT_TRUE(batch.Start({in.string()}, dest.string(), {}));
        run(batch);
        ASSERT_EQ(view.errors.size(), 1u) << int(fault);
        if (fault == Fault::NoCodecLibrary) {
            EXPECT_EQ(view.errors[0], "Unable to create \"" + (dest / "temp.mp3").string() + "\"");
        }
        if (fault == Fault::UnreadableFile) {
            EXPECT_EQ(view.errors[0], "Error reading wave file \"" + in.string() + "\"");
        }
        EXPECT_TRUE(batch.Running()) << "waits for the user";
        EXPECT_FALSE(fs::exists(dest / "temp.mp3")) << int(fault);
        EXPECT_FALSE(fs::exists(dest / "temp.mfi")) << int(fault);
        batch.Cancel();
        run(batch);
        EXPECT_TRUE(view.finished);
        EXPECT_TRUE(view.cancelled);
        EXPECT_EQ(view.status[1], "Stopped");
        EXPECT_EQ(view.errors.size(), 1u) << "the pending index of the failed file is dropped";
        platform::setVolumeHooks({});
    }
    FreeCodecLibrary();
}

// An MP3 and a copy written over files the card holds take their place
// only when whole: a full volume leaves the old ones byte for byte, says
// which file and why, and leaves no part file.
TEST_F(SonpressBatchTest, AFullVolumeLeavesTheMp3AndTheCopyThatWereThere) {
    const fs::path in = wav("temp.wav");
    const fs::path klx = dir / "show.klx";
    platform::testsupport::writeFile(klx, std::string(300000, 'k'));
    platform::testsupport::writeFile(dest / "temp.mp3", "the earlier mp3");
    platform::testsupport::writeFile(dest / "show.klx", "the earlier exchange file");
    for (const fs::path& Source : {in, klx}) {
        view = RecordingView{};
        seenErrors = 0;
        platform::setVolumeHooks(
            {[](const fs::path&) { return std::optional<platform::DiskSpace>(platform::DiskSpace{5000, 1u << 30}); },
             {}});
        SonpressBatch batch(view, texts);
        ASSERT_TRUE(batch.Start({Source.string()}, dest.string(), {}));
        run(batch);
        platform::setVolumeHooks({});
        const fs::path Target = dest / (Source == in ? "temp.mp3" : "show.klx");
        ASSERT_EQ(view.errors.size(), 1u) << Source;
        EXPECT_EQ(view.errors[0], "Cannot write " + Target.string() +
                                      ": the volume is full (No space left on device). The file of that name is "
                                      "kept as it was.");
        batch.Cancel();
        run(batch);
    }
    EXPECT_EQ(platform::testsupport::readFile(dest / "temp.mp3"), "the earlier mp3");
    EXPECT_EQ(platform::testsupport::readFile(dest / "show.klx"), "the earlier exchange file");
    EXPECT_FALSE(fs::exists(dest / "temp.mfi"));
    EXPECT_TRUE(platform::testsupport::PartFilesOf(dest / "temp.mp3").empty());
    EXPECT_TRUE(platform::testsupport::PartFilesOf(dest / "show.klx").empty());
}

} // namespace
} // namespace encoder
