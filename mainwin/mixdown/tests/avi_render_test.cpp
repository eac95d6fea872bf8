// AVI renders read back by ffprobe and ffmpeg: the picture stream at the
// frame source's size and the chosen rate, every frame the picture of its
// time, the sound equal to the wave mixdown, frames that keep to the sound
// at any rate, the OpenDML file past a lowered part size, the options
// dialog's cancel, a stop and a failed write; compressed pictures and
// sound, and compressors that are missing, fail or refuse a picture.
#include "mainwin/mixdown/tests/mixdown_fixture.h"

#include "engine/tests/avi_fixtures.h"
#include "platform/testing/wait_cap.h"
#include "show/av_picture.h"
#include "show/slide_pictures.h"

#include <QImage>

#include <gtest/gtest.h>

#include <fstream>

namespace {
using namespace mixdowntest;

class AviRenders : public RenderTest {
protected:
    // Every options request is recorded; when a test sets no Options the dialog accepts, and
    // TearDown restores the handler that was installed before.
    void SetUp() override {
        RenderTest::SetUp();
        m_saved = engine::SetAVISaveOptionsHandler([this](engine::TAVISaveOptionsRequest& R) {
            Requests.push_back(R);
            return Options ? Options(R) : true;
        });
    }
    void TearDown() override {
        engine::SetAVISaveOptionsHandler(m_saved);
        RenderTest::TearDown();
    }

    /// Two samples and slides up to 1000 ms: the show ends at 6000.
    void layShow() {
        // The samples start at 300 and 2250 ms and end near 3300 and 4250, so the render's end
        // comes from ShowEndMs: 1000 plus 5000 gives 6000.
        mixtest::addSample(host->Lanes[0], mixtest::noiseWave(3 * 44100 + 17, 6000, 21), 300);
        mixtest::addSample(host->Lanes[5], mixtest::noiseWave(2 * 44100 + 5, 6000, 22), 2250);
        host->ShowEndMs = 1000;
    }

    fs::path renderAvi(const char* Name) {
        const fs::path out = dir() / Name;
        // The answer is queued before the click because the save dialog is answered during the
        // click.
        host->SaveAnswers.push_back(out);
        host->Mixdowns->MergetoAVIClick();
        // The path is returned whether or not a file was written; tests that expect no file check
        // that themselves.
        host->WaitForRenders();
        return out;
    }

    /// The pictures of the frame source at the frames' times, top-down.
    std::vector<uint8_t> picturesAt(const std::vector<int32_t>& Times) const {
        std::vector<uint8_t> all;
        for (const int32_t t : Times) {
            const std::vector<uint8_t> p = host->Frames.Pixels(t);
            all.insert(all.end(), p.begin(), p.end());
        }
        return all;
    }

    static std::vector<int32_t> framesTimes(int32_t Count, int32_t Fps) {
        // The integer division rounds each time down, so at 7 fps frame 2 is at 285 ms, not 285.7.
        std::vector<int32_t> t;
        for (int32_t k = 0; k < Count; ++k)
            t.push_back(k * 1000 / Fps);
        return t;
    }

    std::vector<engine::TAVISaveOptionsRequest> Requests;
    std::function<bool(engine::TAVISaveOptionsRequest&)> Options;

private:
    engine::TAVISaveOptionsHandler m_saved;
};

TEST_F(AviRenders, HoldTheShowsPicturesAtTheirTimesAndTheWaveMixdownsSound) {
    show::Settings.TcBit16 = true; // time code as in the wave mixdown of mode 0
    layShow();
    const fs::path avi = renderAvi("show.avi");
    ASSERT_TRUE(host->Errors.empty()) << host->Errors.front();
    ASSERT_EQ(Requests.size(), 1u);
    // The options dialog is asked to offer both key-frame and data-rate choices.
    EXPECT_EQ(Requests[0].Flags, engine::ICMF_CHOOSE_KEYFRAME | engine::ICMF_CHOOSE_DATARATE);
    ASSERT_EQ(Requests[0].Streams.size(), 2u);
    EXPECT_EQ(Requests[0].Streams[0].Info.fccType, engine::streamtypeVIDEO);
    // The rate 5 comes from the fixture's AviRate.
    EXPECT_EQ(Requests[0].Streams[0].Info.dwRate, 5u);
    EXPECT_EQ(Requests[0].Streams[1].Info.fccType, engine::streamtypeAUDIO);

    auto v = avitest::probe(avi, "v:0", "codec_name,pix_fmt,width,height,r_frame_rate,nb_read_frames", true);
    EXPECT_EQ(v["codec_name"], "rawvideo");
    EXPECT_EQ(v["pix_fmt"], "bgr24");
    EXPECT_EQ(v["width"], "24");
    EXPECT_EQ(v["height"], "16");
    EXPECT_EQ(v["r_frame_rate"], "5/1");
    // 6000 ms at 5 pictures a second gives 30 frames.
    EXPECT_EQ(v["nb_read_frames"], "30");
    auto a = avitest::probe(avi, "a:0", "codec_name,sample_rate,channels");
    EXPECT_EQ(a["codec_name"], "pcm_s16le");
    EXPECT_EQ(a["sample_rate"], "44100");
    EXPECT_EQ(a["channels"], "2");
    EXPECT_EQ(avitest::decodeErrors(avi), "");
    EXPECT_EQ(host->Frames.Times, framesTimes(30, 5)); // one frame a buffer
    EXPECT_TRUE(avitest::decodePictures(avi) == picturesAt(host->Frames.Times));
    EXPECT_EQ(host->FrameHolds, 0);
    // unwind moved the locator to the render's stop at 6000.
    EXPECT_EQ(host->Locator, 6000);
    EXPECT_EQ(host->Done, std::vector<bool>{true});
    EXPECT_FALSE(host->AviRender());

    host->SaveAnswers.push_back(dir() / "show.wav");
    // A wave mixdown of the same show, rendered afterwards, gives the samples the AVI's sound must
    // equal byte for byte.
    host->Mixdowns->MergeAllClick();
    host->WaitForRenders();
    EXPECT_TRUE(avitest::decodeSound(avi, "s16le") == wavetest::samplesOf(dir() / "show.wav"));
}

TEST_F(AviRenders, Rate25WritesFiveFramesABuffer40MsApart) {
    show::Settings.AviRate = 25;
    layShow();
    const fs::path avi = renderAvi("rate25.avi");
    auto v = avitest::probe(avi, "v:0", "r_frame_rate,nb_read_frames", true);
    EXPECT_EQ(v["r_frame_rate"], "25/1");
    // 6 s at 25 fps gives 150 frames.
    EXPECT_EQ(v["nb_read_frames"], "150");
    EXPECT_EQ(host->Frames.Times, framesTimes(150, 25));
    EXPECT_TRUE(avitest::decodePictures(avi) == picturesAt(host->Frames.Times));
}

TEST_F(AviRenders, Rate7At48000HzKeepsPicturesAndSoundWithinOneFrame) {
    show::Settings.AviRate = 7;
    show::Settings.SampleFreq = 48000;
    host->Mixer.SetSampleRate(48000);
    layShow();
    const fs::path avi = renderAvi("rate7.avi");
    ASSERT_TRUE(host->Errors.empty()) << host->Errors.front();
    // Each 16-bit stereo sample is 4 bytes.
    const int64_t samples = int64_t(avitest::decodeSound(avi, "s16le").size() / 4);
    EXPECT_EQ(samples, 6 * 48000);
    const int64_t frames = std::stoll(avitest::probe(avi, "v:0", "nb_read_frames", true)["nb_read_frames"]);
    // 6 s at 7 fps gives 42 frames, so 42 / 7 equals 288000 / 48000 exactly and the gap is 0.
    EXPECT_EQ(frames, 42);
    EXPECT_LE(std::abs(double(frames) / 7 - double(samples) / 48000), 1.0 / 7);
    EXPECT_EQ(host->Frames.Times, framesTimes(42, 7));
    EXPECT_EQ(avitest::probe(avi, "a:0", "sample_rate")["sample_rate"], "48000");
}

TEST_F(AviRenders, AnotherSoundFormatChosenInTheDialogIsConvertedIntoTheFile) {
    layShow();
    Options = [](engine::TAVISaveOptionsRequest& R) {
        engine::WaveFormatBlock f{};
        engine::InitPCMFormat(f.Format, 8, 1, 22050);
        // The dialog swaps the sound for 8-bit mono at 22050 Hz, which the render must convert to.
        R.Streams[1].Options->Format = engine::WaveFormatToBytes(f);
        return true;
    };
    const fs::path avi = renderAvi("u8.avi");
    auto a = avitest::probe(avi, "a:0", "codec_name,sample_rate,channels");
    EXPECT_EQ(a["codec_name"], "pcm_u8");
    EXPECT_EQ(a["sample_rate"], "22050");
    EXPECT_EQ(a["channels"], "1");
    // 6 s x 22050 one-byte samples is 132300 bytes, within one byte.
    EXPECT_NEAR(double(avitest::decodeSound(avi, "u8").size()), 6 * 22050, 1);
    EXPECT_EQ(avitest::probe(avi, "v:0", "nb_read_frames", true)["nb_read_frames"], "30");
    EXPECT_EQ(avitest::decodeErrors(avi), "");
}

TEST_F(AviRenders, ACancelInTheOptionsDialogLeavesNoFile) {
    layShow();
    Options = [](engine::TAVISaveOptionsRequest&) { return false; };
    const fs::path avi = renderAvi("cancelled.avi");
    EXPECT_FALSE(fs::exists(avi));
    // No start shows the cancel came before any render began, not during one.
    EXPECT_EQ(host->Starts, 0);
    EXPECT_EQ(host->FrameHolds, 0);
    EXPECT_FALSE(host->AviRender());
    EXPECT_TRUE(host->Done.empty());
    EXPECT_TRUE(host->Errors.empty());
}

TEST_F(AviRenders, SlidesThatWouldShowBlackAreNamedFirstAndNoExportsNothing) {
    layShow();
    show::TDia::SetPicFolder((dir() / "pictures").string());
    show::PicturedSlideIDs.clear();
    QImage scan(192, 128, QImage::Format_RGB32);
    scan.fill(qRgb(200, 120, 40));
    const fs::path bitmap = dir() / "scan.bmp";
    ASSERT_TRUE(scan.save(QString::fromStdString(bitmap.string()), "BMP"));
    std::vector<show::TDiaRef> slides;
    for (const char* title : {"FINE", "GARBLED", "FINE TOO"}) {
        // Each slide gets its own ID, 0x7000 plus its index.
        auto dia = std::make_shared<show::TDia>(uint32_t(0x7000 + slides.size()));
        dia->Title = title;
        ASSERT_TRUE(dia->ImportPicture(bitmap));
        slides.push_back(dia);
    }
    // The second slide's picture is made garbage; the first is shown twice.
    std::ofstream(slides[1]->GetPictureFileName(), std::ios::binary | std::ios::trunc)
        << std::string(size_t(show::SlidePictureFileSize), 'x');
    // The slide with the garbled picture appears once in the list, and the question must name it
    // without naming the readable ones.
    host->Slides = {slides[0], slides[1], slides[0], slides[2]};

    // A No comes before the save dialog, so the queued file name stays unused and nothing is
    // rendered.
    host->YesNoAnswers = {false};
    const fs::path declined = renderAvi("declined.avi");
    ASSERT_EQ(host->Questions.size(), 1u);
    const std::string& asked = host->Questions.front();
    EXPECT_NE(asked.find("X 000  GARBLED: the picture cannot be read (" +
                         slides[1]->GetPictureFileName().string() + ": not a slide picture file)"),
              std::string::npos)
        << asked;
    EXPECT_EQ(asked.find("FINE"), std::string::npos) << asked;
    EXPECT_TRUE(host->DialogFilters.empty()) << "asked before the file's name";
    // The unused answer is dropped so the next render takes anyway.avi.
    host->SaveAnswers.clear();
    EXPECT_FALSE(fs::exists(declined));
    EXPECT_EQ(host->Starts, 0);
    EXPECT_FALSE(host->AviRender());

    host->YesNoAnswers = {true};
    const fs::path anyway = renderAvi("anyway.avi");
    EXPECT_EQ(host->Questions.size(), 2u);
    EXPECT_TRUE(fs::exists(anyway));
    EXPECT_EQ(host->Starts, 1);
    show::TDia::SetPicFolder("");
    show::PicturedSlideIDs.clear();
}

TEST_F(AviRenders, PastALoweredPartSizeTheFileIsOpenDMLAndReadsWhole) {
    show::Settings.AviRate = 25;
    // A 192 x 128 bgr24 picture is 73728 bytes, so 150 frames come to about 11 MB, far beyond the
    // 512 KiB part limit; the writer must therefore start further RIFF parts, which the AVIX
    // search looks for.
    host->Frames.Width = 192;
    host->Frames.Height = 128;
    layShow();
    Options = [this](engine::TAVISaveOptionsRequest&) {
        // The limit is set inside the options dialog, that is, after the file is opened and before
        // any frame is written.
        host->Mixdowns->AviFile().GetHandle()->SetRiffSizeLimit(512 * 1024);
        return true;
    };
    const fs::path avi = renderAvi("odml.avi");
    EXPECT_EQ(avitest::probe(avi, "v:0", "nb_read_frames", true)["nb_read_frames"], "150");
    EXPECT_EQ(avitest::decodeErrors(avi), "");
    EXPECT_TRUE(avitest::decodePictures(avi) == picturesAt(host->Frames.Times));
    const std::vector<uint8_t> bytes = wavetest::readBytes(avi);
    const std::string_view avix = "AVIX";
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), avix.begin(), avix.end()), bytes.end());
}

TEST_F(AviRenders, AStopLeavesAReadableFileWithPicturesAndSoundTogether) {
    // A show end of 600000 makes the render long enough to stop partway through.
    host->ShowEndMs = 600000;
    host->SaveAnswers.push_back(dir() / "stopped.avi");
    host->Mixdowns->MergetoAVIClick();
    // Posted tasks are pumped until 20 pictures have been asked for, so the stop comes during the
    // render.
    platform::testsupport::untilDone([&] { return host->Frames.Times.size() >= 20; }, [] {
        platform::waitForPostedTasks(5);
        platform::processPostedTasks();
    });
    host->BtnStopClick(); // in the middle of the render
    host->WaitForRenders();
    const fs::path avi = dir() / "stopped.avi";
    EXPECT_EQ(avitest::decodeErrors(avi), "");
    const int64_t samples = int64_t(avitest::decodeSound(avi, "s16le").size() / 4);
    const int64_t frames = std::stoll(avitest::probe(avi, "v:0", "nb_read_frames", true)["nb_read_frames"]);
    EXPECT_GE(frames, 20);
    EXPECT_LT(frames, 3000); // stopped early
    // Pictures and sound must agree to within one frame at 5 fps, which is 0.2 s.
    EXPECT_LE(std::abs(double(frames) / 5 - double(samples) / 44100), 1.0 / 5);
    EXPECT_EQ(host->Done, std::vector<bool>{false});
    EXPECT_EQ(host->FrameHolds, 0);
    EXPECT_TRUE(host->Errors.empty());
}

/// Pictures that change their size at 1000 ms: the file takes only one.
class ResizingFrames : public TClockFrames {
public:
    engine::TPackedDIB FrameAt(int32_t TimeMs) override {
        // Width stays 30 once changed, so every frame from 1000 ms onward differs in size from the
        // stream's first frame.
        if (TimeMs >= 1000)
            Width = 30;
        return TClockFrames::FrameAt(TimeMs);
    }
};

TEST_F(AviRenders, AFailedWriteStopsTheRenderWithItsMessage) {
    host->ShowEndMs = 600000;
    ResizingFrames frames;
    // The local source outlives the render because renderAvi waits for the render to end.
    host->FrameSourceOverride = &frames;
    const fs::path avi = renderAvi("failed.avi");
    ASSERT_EQ(host->Errors.size(), 1u);
    EXPECT_EQ(host->Errors[0], "AVI error (80044065): Unsupported");
    EXPECT_EQ(host->Done, std::vector<bool>{false});
    // A position before the end shows the write failure stopped the render rather than letting it
    // run to the end.
    EXPECT_LT(host->Mixer.Position(), host->Mixer.EndPosition());
    EXPECT_FALSE(fs::exists(avi)) << "a failed export took the name";
}

/// The options dialog's choice: a compressor with the record's defaults
/// and, when given, a sound format of the conversion layer.
std::function<bool(engine::TAVISaveOptionsRequest&)> choose(const char* Compressor, uint16_t SoundTag = 0) {
    // With SoundTag 0 only the compressor changes; otherwise, among the conversion choices for the
    // stream's format, the last 44100 Hz stereo one with that tag is kept.
    return [=](engine::TAVISaveOptionsRequest& R) {
        R.Streams[0].Options->fccHandler = engine::StringToFOURCC(Compressor);
        if (SoundTag != 0) {
            const auto choices = engine::AVIAudioFormatChoices(engine::WaveFormatFromBytes(R.Streams[1].StreamFormat));
            for (const engine::WaveFormatBlock& f : choices)
                if (f.Format.wFormatTag == SoundTag && f.Format.nChannels == 2 && f.Format.nSamplesPerSec == 44100)
                    R.Streams[1].Options->Format = engine::WaveFormatToBytes(f);
        }
        return true;
    };
}

TEST_F(AviRenders, CompressedPicturesAndSoundDecodeToTheShowsPicturesAndItsMixdown) {
    show::Settings.TcBit16 = true;
    layShow();
    Options = choose("MJPG", engine::WAVE_FORMAT_IMA_ADPCM);
    const fs::path avi = renderAvi("compressed.avi");
    ASSERT_TRUE(host->Errors.empty()) << host->Errors.front();
    EXPECT_EQ(host->Done, std::vector<bool>{true});
    auto v = avitest::probe(avi, "v:0", "codec_name,codec_tag_string,width,height,nb_read_frames", true);
    EXPECT_EQ(v["codec_name"], "mjpeg");
    EXPECT_EQ(v["codec_tag_string"], "MJPG");
    EXPECT_EQ(v["width"], "24");
    EXPECT_EQ(v["nb_read_frames"], "30");
    auto a = avitest::probe(avi, "a:0", "codec_name,sample_rate,channels,duration");
    EXPECT_EQ(a["codec_name"], "adpcm_ima_wav");
    EXPECT_EQ(a["sample_rate"], "44100");
    EXPECT_EQ(a["channels"], "2");
    EXPECT_EQ(avitest::decodeErrors(avi), "");
    // MJPG is lossy, so the pictures are compared by PSNR (at least 30 dB) rather than byte for
    // byte.
    EXPECT_GE(avitest::psnr(picturesAt(host->Frames.Times), avitest::decodePictures(avi)), 30.0);

    // The sound is the wave mixdown through the conversion layer's encoder
    // and decoder, which ffmpeg decodes alike, sample for sample.
    host->SaveAnswers.push_back(dir() / "compressed.wav");
    host->Mixdowns->MergeAllClick();
    host->WaitForRenders();
    const std::vector<uint8_t> mix = wavetest::samplesOf(dir() / "compressed.wav");
    const engine::WaveFormatBlock pcm = avitest::pcmFormat(16, 2, 44100);
    engine::WaveFormatBlock ima = pcm;
    ima.Format.wFormatTag = engine::WAVE_FORMAT_IMA_ADPCM;
    // A suggestion result of 0 means the conversion layer has filled in a complete IMA ADPCM
    // format for this PCM format.
    ASSERT_EQ(engine::acm::acmFormatSuggest(pcm, ima, engine::acm::ACM_FORMATSUGGESTF_WFORMATTAG), 0u);
    const std::vector<uint8_t> expected =
        avitest::convertedSound(ima, pcm, avitest::convertedSound(pcm, ima, mix));
    EXPECT_TRUE(avitest::decodeSound(avi, "s16le") == expected);
    EXPECT_GE(expected.size(), mix.size());
}

TEST_F(AviRenders, ALosslessCompressorKeepsEveryPictureOfTheShow) {
    show::Settings.AviRate = 25;
    layShow();
    Options = choose("FFV1");
    const fs::path avi = renderAvi("lossless.avi");
    ASSERT_TRUE(host->Errors.empty()) << host->Errors.front();
    auto v = avitest::probe(avi, "v:0", "codec_name,nb_read_frames", true);
    EXPECT_EQ(v["codec_name"], "ffv1");
    EXPECT_EQ(v["nb_read_frames"], "150");
    // FFV1 is lossless, so every picture must match exactly.
    EXPECT_TRUE(avitest::decodePictures(avi) == picturesAt(host->Frames.Times));
    // 6 s x 44100 samples x 4 bytes.
    EXPECT_TRUE(avitest::decodeSound(avi, "s16le").size() == size_t(6 * 44100 * 4));
}

// One case per compressor: its name doubles as the test name, and the picture size is what makes
// it fail.
struct FailingCompressor {
    const char* Name;
    const char* Compressor;
    int32_t Width;
    int32_t Height;
    const char* Error;
};

class AviFailingCompressors : public AviRenders, public ::testing::WithParamInterface<FailingCompressor> {};

TEST_P(AviFailingCompressors, EndTheExportWithTheAviTextAndLeaveNoFile) {
    const FailingCompressor c = GetParam();
    layShow();
    host->Frames.Width = c.Width;
    host->Frames.Height = c.Height;
    Options = choose(c.Compressor);
    const fs::path avi = renderAvi(c.Name);
    EXPECT_EQ(host->Errors, std::vector<std::string>{c.Error});
    EXPECT_FALSE(fs::exists(avi));
    // These failures arrive from the options or from opening the file, so no render starts and no
    // frame source is still held.
    EXPECT_EQ(host->Starts, 0);
    EXPECT_EQ(host->FrameHolds, 0);
    EXPECT_FALSE(host->AviRender());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AviFailingCompressors,
    ::testing::Values(
        // Chosen, then gone from the machine: reported, not replaced.
        FailingCompressor{"Missing", "cvid", 24, 16, "AVI error (80044071): No compressor"},
        // MPEG-4 takes pictures up to 8191 pixels wide only.
        FailingCompressor{"Refusing", "FMP4", 8200, 2, "AVI error (80044070): Compressor error"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// The same resizing source as in the failed write, but here it is the MJPG compressor that refuses
// the larger picture.
TEST_F(AviRenders, APictureTheCompressorRefusesStopsTheRenderAndRemovesTheFile) {
    host->ShowEndMs = 600000;
    ResizingFrames frames;
    host->FrameSourceOverride = &frames;
    Options = choose("MJPG");
    const fs::path avi = renderAvi("refused.avi");
    EXPECT_EQ(host->Errors, std::vector<std::string>{"AVI error (80044075): Can't compress"});
    EXPECT_EQ(host->Done, std::vector<bool>{false});
    // The mixer stopping short shows the refusal ended the render early.
    EXPECT_LT(host->Mixer.Position(), host->Mixer.EndPosition());
    EXPECT_FALSE(fs::exists(avi));
    EXPECT_EQ(host->FrameHolds, 0);
}

} // namespace
