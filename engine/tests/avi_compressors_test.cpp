// AVI files written through the picture compressors and the sound encoders,
// read back by ffprobe and ffmpeg: codec, code, frame count and key frames,
// every picture decoded (equal for a lossless compressor, within 30 dB PSNR
// for a lossy one), the sound decoded as our own conversion layer decodes
// it and no further from the source than ffmpeg's own encoders get; and
// compressors that fail or are missing.
#include "engine/tests/avi_fixtures.h"
#include "engine/tests/wave_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {
using namespace engine;
using namespace avitest;
namespace fs = std::filesystem;

// True when Id occurs anywhere in File as a run of bytes; an empty Id always matches.
bool contains(const Bytes& File, std::string_view Id) {
    return std::search(File.begin(), File.end(), Id.begin(), Id.end()) != File.end();
}

/// One value a line of ffprobe's csv writer for the entries of a stream.
std::vector<std::string> probeList(const fs::path& Path, const std::string& Stream, const std::string& Entries) {
    // csv=p=0 drops the section names, so each line carries only the values of one packet or
    // frame, in ffprobe's order. Empty lines are skipped, so the line count equals the number of
    // entries.
    std::istringstream in(platform::testsupport::runProgram({"ffprobe", "-v", "error", "-select_streams", Stream,
                                                             "-show_entries", Entries, "-of", "csv=p=0",
                                                             Path.string()})
                              .out);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

// Key frames every 4 frames, a data rate of 60000 bytes per second and interleaving every 5, each
// switched on by its dwFlags bit. Tests change dwQuality, dwBytesPerSecond and the keyframe bit on
// copies of these options.
TAVICompressOptions videoOptions(FOURCC Handler) {
    TAVICompressOptions o;
    o.fccType = streamtypeVIDEO;
    o.fccHandler = Handler;
    o.dwKeyFrameEvery = 4;
    o.dwQuality = 0xFFFFFFFF;
    o.dwBytesPerSecond = 60000;
    o.dwFlags = AVICOMPRESSF_VALID | AVICOMPRESSF_KEYFRAMES | AVICOMPRESSF_DATARATE | AVICOMPRESSF_INTERLEAVE;
    o.dwInterleaveEvery = 5;
    return o;
}

struct CompressorCase {
    const char* Code;
    const char* CodecName; ///< as ffprobe names the stream's codec
    bool Lossless;
};

class AviCompressors : public ::testing::TestWithParam<CompressorCase> {};

// The test is skipped when the compressor is absent. Otherwise it writes 2 frames × 8 buffers = 16
// frames at 47×30 and checks codec, tag, rate and frame count. It then compares every decoded
// picture, cropped to 47×30, with the written one, and checks that packet key flags agree with
// frame key flags.
TEST_P(AviCompressors, WriteFilesFfmpegDecodesFrameForFrameWithTheEncodersKeyFrames) {
    const CompressorCase c = GetParam();
    const FOURCC handler = StringToFOURCC(c.Code);
    const std::unique_ptr<TAVIVideoCompressor> present = FindAVIVideoCompressor(handler);
    if (!present)
        GTEST_SKIP() << "no encoder for " << c.Code << " on this machine";
    EXPECT_EQ(present->Lossless, c.Lossless);

    const fs::path p = wavetest::scratchDir("avi") / (std::string(c.Code) + ".avi");
    const TAVICompressOptions options = videoOptions(handler);
    TAviLayout l;
    l.Width = 47; // odd: an encoder of even sizes gets the edges doubled
    l.Height = 30;
    l.Fps = 10;
    l.FramesPerBuffer = 2;
    l.Buffers = 8;
    l.BufferBytes = 17640;
    l.Video = &options;
    l.Picture = slidePicture;
    const TAviWritten w = writeAvi(p, l);

    auto v = probe(p, "v:0", "codec_name,codec_tag_string,width,height,r_frame_rate,nb_frames,nb_read_frames", true);
    EXPECT_EQ(v["codec_name"], c.CodecName);
    EXPECT_EQ(v["codec_tag_string"], c.Code);
    EXPECT_EQ(v["r_frame_rate"], "10/1");
    EXPECT_EQ(v["nb_frames"], "16");
    EXPECT_EQ(v["nb_read_frames"], "16");
    EXPECT_EQ(decodeErrors(p), "");
    // The stream header names the compressor too.
    EXPECT_TRUE(contains(wavetest::readBytes(p), std::string("vids") + c.Code));

    // Pictures at the written size (an encoder of even sizes keeps one
    // more row and column, which are cut off here).
    const int32_t width = std::stoi(v["width"]);
    const int32_t height = std::stoi(v["height"]);
    ASSERT_GE(width, l.Width);
    ASSERT_GE(height, l.Height);
    const Bytes all = decodePictures(p);
    // decodePictures returns every frame at the probed size, 3 bytes per pixel, one after another.
    ASSERT_EQ(all.size(), size_t(width) * height * 3 * w.Frames.size());
    for (size_t f = 0; f < w.Frames.size(); ++f) {
        Bytes picture;
        for (int32_t y = 0; y < l.Height; ++y) {
            // Row y of frame f begins (f × height + y) × width × 3 bytes in. With width 48 and
            // height 30, row 0 of frame 1 begins at 30 × 48 × 3 = 4320; only the first l.Width × 3
            // bytes of each row are kept.
            const auto row = all.begin() + std::ptrdiff_t((f * height + y) * width * 3);
            picture.insert(picture.end(), row, row + l.Width * 3);
        }
        if (c.Lossless)
            EXPECT_TRUE(picture == w.Frames[f]) << "frame " << f;
        else
            EXPECT_GE(psnr(w.Frames[f], picture), 30.0) << "frame " << f;
    }

    // The index flags exactly the frames the encoder made key frames.
    const std::vector<std::string> packets = probeList(p, "v:0", "packet=flags");
    const std::vector<std::string> frames = probeList(p, "v:0", "frame=key_frame");
    ASSERT_EQ(packets.size(), 16u);
    ASSERT_EQ(frames.size(), 16u);
    int32_t keys = 0;
    for (size_t i = 0; i < packets.size(); ++i) {
        // A packet's flags begin with 'K' for a key packet, and a frame's key_frame is '1' for a
        // key frame.
        const bool key = packets[i].front() == 'K';
        EXPECT_EQ(key, frames[i].front() == '1') << "frame " << i;
        keys += key;
    }
    EXPECT_EQ(packets.front().front(), 'K');
    // With key frames every 4, 16 frames need at least 4 keys. A compressor without TakesKeyFrames
    // must make all 16 frames keys.
    EXPECT_GE(keys, present->TakesKeyFrames ? 4 : 16);
}

// Each test is named after its four-letter code.
INSTANTIATE_TEST_SUITE_P(Present, AviCompressors,
                         ::testing::Values(CompressorCase{"MJPG", "mjpeg", false},
                                           CompressorCase{"FMP4", "mpeg4", false},
                                           CompressorCase{"H264", "h264", false},
                                           CompressorCase{"FFV1", "ffv1", true},
                                           CompressorCase{"HFYU", "huffyuv", true}),
                         [](const auto& Info) { return std::string(Info.param.Code); });

// A 256 KB RIFF limit splits the file into more than three parts, with 5 × 20 = 100 frames at 25
// fps. Seeking to 3 s must land on a picture close to frame 75 (3 × 25).
TEST(AviCompressorParts, ACompressedFilePastThePartLimitIsOpenDMLAndSeeksToItsKeyFrames) {
    const fs::path p = wavetest::scratchDir("avi") / "odml-mjpg.avi";
    const TAVICompressOptions options = videoOptions(MakeFOURCC('M', 'J', 'P', 'G'));
    TAviLayout l;
    l.Width = 64;
    l.Height = 48;
    l.Fps = 25;
    l.FramesPerBuffer = 5;
    l.Buffers = 20;
    l.RiffLimit = 256 * 1024;
    l.Video = &options;
    l.Picture = slidePicture;
    const TAviWritten w = writeAvi(p, l);
    ASSERT_GT(w.RiffParts, 3);
    auto v = probe(p, "v:0", "nb_frames,nb_read_frames", true);
    EXPECT_EQ(v["nb_frames"], "100");
    EXPECT_EQ(v["nb_read_frames"], "100");
    EXPECT_EQ(decodeErrors(p), "");
    EXPECT_GE(psnr(w.Frames[75], pictureAfterSeek(p, "3")), 30.0);
}

TEST(AviCompressorSettings, QualityDataRateAndKeyFramesReachTheEncoder) {
    const fs::path dir = wavetest::scratchDir("avi");
    // Writes 20 busy 96×64 frames (2 per buffer × 10 buffers, 2 s at 10 fps) with Options, and
    // returns the total packet bytes together with each packet's flags.
    const auto written = [&](const char* Name, TAVICompressOptions Options) {
        TAviLayout l;
        l.Width = 96;
        l.Height = 64;
        l.Fps = 10;
        l.FramesPerBuffer = 2;
        l.Buffers = 10;
        l.BufferBytes = 17640;
        l.Video = &Options;
        l.Picture = framePicture; // busy pictures: the settings show in the size
        writeAvi(dir / Name, l);
        int64_t bytes = 0;
        for (const std::string& size : probeList(dir / Name, "v:0", "packet=size"))
            bytes += std::stoll(size);
        return std::pair{bytes, probeList(dir / Name, "v:0", "packet=flags")};
    };
    TAVICompressOptions jpeg = videoOptions(MakeFOURCC('M', 'J', 'P', 'G'));
    jpeg.dwQuality = 9500;
    const auto fine = written("fine.avi", jpeg);
    jpeg.dwQuality = 2000;
    const auto coarse = written("coarse.avi", jpeg);
    // At quality 9500 the file must be more than 1.5 times the size it is at quality 2000.
    EXPECT_GT(fine.first * 2, coarse.first * 3);

    TAVICompressOptions h264 = videoOptions(MakeFOURCC('H', '2', '6', '4'));
    h264.dwBytesPerSecond = 12000;
    const auto rich = written("rich.avi", h264);
    h264.dwBytesPerSecond = 4000;
    const auto lean = written("lean.avi", h264);
    EXPECT_GT(rich.first, lean.first * 2);
    // 2 s at 4000 bytes per second is 8000 bytes, with 4000 either way allowed.
    EXPECT_NEAR(double(lean.first), 2 * 4000, 4000); // two seconds at the rate
    // Every 4th frame a key frame when switched on; only the first without.
    for (size_t i = 0; i < lean.second.size(); i += 4)
        EXPECT_EQ(lean.second[i].front(), 'K') << i;
    // Without the keyframe bit, exactly one packet may be a key.
    h264.dwFlags &= ~AVICOMPRESSF_KEYFRAMES;
    const auto once = written("once.avi", h264);
    EXPECT_EQ(std::count_if(once.second.begin(), once.second.end(), [](const std::string& f) { return f.front() == 'K'; }),
              1);
}

TEST(AviCompressorFailures, AMissingFailingOrRefusingCompressorRaisesTheAviTexts) {
    TVideoFile f(wavetest::scratchDir("avi") / "failing.avi", 5);

    // A compressor that is not present is reported, never replaced.
    const TAVICompressOptions missing = videoOptions(MakeFOURCC('c', 'v', 'i', 'd'));
    // A code with no compressor raises the error as early as constructing the worker.
    EXPECT_EQ(raised([&] { TMMAVIVideoWorker w(f.Video.get(), &missing); }), "AVI error (80044071): No compressor");

    // MPEG-4 pictures are at most 8191 pixels wide: the encoder does not open.
    const TAVICompressOptions mpeg4 = videoOptions(MakeFOURCC('F', 'M', 'P', '4'));
    {
        TMMAVIVideoWorker w(f.Video.get(), &mpeg4);
        EXPECT_TRUE(w.Compressed());
        // An 8200-pixel-wide picture makes Prepare fail. The worker then counts as failed, and a
        // later WriteFrame is refused with its own text.
        EXPECT_EQ(raised([&] { w.Prepare(slidePicture(0, 8200, 2).get()); }), "AVI error (80044070): Compressor error");
        EXPECT_TRUE(w.CompressorFailed());
        EXPECT_EQ(raised([&] { w.WriteFrame(0, slidePicture(0, 8200, 2).get()); }),
                  "AVI error (80044075): Can't compress");
    }

    // A picture of another size than the first is refused.
    TMMAVIVideoWorker w(f.Video.get(), &mpeg4);
    // The first picture fixes the size at 32×16, so a 30×16 picture is refused and marks the
    // worker failed.
    w.WriteFrame(0, slidePicture(0, 32, 16).get());
    EXPECT_FALSE(w.CompressorFailed());
    EXPECT_EQ(raised([&] { w.WriteFrame(1, slidePicture(1, 30, 16).get()); }), "AVI error (80044075): Can't compress");
    EXPECT_TRUE(w.CompressorFailed());
    f.File.DiscardFile();
}

// After each WriteFrame the stream's length must already include that frame, for every listed
// compressor. No picture is held back, so the sound written between pictures stays in order.
TEST(AviCompressorFrames, EveryCompressorHandsEachPictureBackAtOnceSoTheSoundStaysInterleaved) {
    const fs::path p = wavetest::scratchDir("avi") / "at-once.avi";
    for (const TAVIVideoCompressor& c : AVIVideoCompressors()) {
        TVideoFile f(p, 25);
        const TAVICompressOptions options = videoOptions(c.Handler);
        TMMAVIVideoWorker w(f.Video.get(), &options);
        for (int32_t k = 0; k < 10; ++k) {
            w.WriteFrame(k, slidePicture(k, 64, 48).get());
            EXPECT_EQ(f.Video->Info().dwLength, uint32_t(k + 1)) << c.Name;
        }
        w.EndWrite();
        EXPECT_EQ(f.Video->Info().dwLength, 10u) << c.Name;
        f.File.DiscardFile();
    }
}

// Frames 0, 1 and 4 are written, and writing frame 4 again is refused. The stream length becomes
// 5, one past the last index, and only three pictures are coded, at times 0, 1 and 4.
TEST(AviCompressorFrames, SkippedFramesStayOnThePictureBefore) {
    const fs::path p = wavetest::scratchDir("avi") / "skipped.avi";
    TVideoFile f(p, 10);
    const TAVICompressOptions options = videoOptions(MakeFOURCC('F', 'F', 'V', '1'));
    {
        TMMAVIVideoWorker w(f.Video.get(), &options);
        w.WriteFrame(0, slidePicture(0, 32, 16).get());
        w.WriteFrame(1, slidePicture(1, 32, 16).get());
        w.WriteFrame(4, slidePicture(4, 32, 16).get());
        EXPECT_EQ(raised([&] { w.WriteFrame(4, slidePicture(5, 32, 16).get()); }),
                  "AVI error (80044075): Can't compress");
    }
    EXPECT_EQ(f.Video->Info().dwLength, 5u);
    f.File.CloseFile();
    EXPECT_EQ(probe(p, "v:0", "nb_frames")["nb_frames"], "5");
    EXPECT_EQ(decodeErrors(p), "");
    // The coded pictures keep their frames' times; frames 2 and 3 bring
    // no change.
    EXPECT_EQ(probeList(p, "v:0", "frame=pts"), (std::vector<std::string>{"0", "1", "4"}));
    // passthrough keeps ffmpeg from filling in frames 2 and 3, so exactly the three coded pictures
    // come back, equal to the sources because FFV1 is lossless.
    const Bytes all = decodePictures(p, {"-vsync", "passthrough"});
    Bytes wanted;
    for (const int32_t f : {0, 1, 4}) {
        const Bytes one = topDownPixels(slidePicture(f, 32, 16).get());
        wanted.insert(wanted.end(), one.begin(), one.end());
    }
    EXPECT_TRUE(all == wanted);
}

// ---------------------------------------------------------------------------
// Compressed sound

/// 16-bit samples of a block.
std::vector<int16_t> samples16(const Bytes& B) {
    // Bytes are read as little-endian pairs; an odd last byte is ignored.
    std::vector<int16_t> s(B.size() / 2);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = int16_t(B[2 * i] | B[2 * i + 1] << 8);
    return s;
}

/// Signal-to-noise ratio of Decoded against Reference over their common
/// length, in dB.
double snr(const std::vector<int16_t>& Reference, const std::vector<int16_t>& Decoded) {
    // For example, signal 100 and noise 1 give 10 × log10(100) = 20 dB. A noise of 0 (identical
    // samples or no common samples) gives 99 in place of a division by zero.
    double signal = 0, noise = 0;
    for (size_t i = 0; i < std::min(Reference.size(), Decoded.size()); ++i) {
        signal += double(Reference[i]) * Reference[i];
        const double d = double(Reference[i]) - Decoded[i];
        noise += d * d;
    }
    return noise == 0 ? 99 : 10 * std::log10(signal / noise);
}

struct SoundCase {
    const char* Name;
    uint16_t Tag;
    uint16_t Channels;
    int32_t Rate;
    const char* CodecName; ///< ffprobe's
    const char* Encoder;   ///< ffmpeg's encoder of the same format, the yardstick
};

class AviCompressedSound : public ::testing::TestWithParam<SoundCase> {};

// The stored format is picked from AVIAudioFormatChoices by tag, channels and rate. The tone is
// then written, and the test checks that ffmpeg's decode equals convertedSound's decode of the
// same coded bytes. It also checks the length bounds, and that the SNR against the source reaches
// ffmpeg's own encoder's within 1 dB and is at least 10 dB.
TEST_P(AviCompressedSound, DecodesAsOurConversionLayerDecodesItAndAsCloseAsFfmpegsEncoderGets) {
    const SoundCase c = GetParam();
    const fs::path dir = wavetest::scratchDir("avi");
    const fs::path p = dir / (std::string(c.Name) + ".avi");
    const WaveFormatBlock source = pcmFormat(16, 2, 44100);
    const std::vector<WaveFormatBlock> choices = AVIAudioFormatChoices(source);
    const auto chosen = std::find_if(choices.begin(), choices.end(), [&](const WaveFormatBlock& f) {
        return f.Format.wFormatTag == c.Tag && f.Format.nChannels == c.Channels &&
               int32_t(f.Format.nSamplesPerSec) == c.Rate;
    });
    ASSERT_NE(chosen, choices.end());

    TAviLayout l;
    l.Width = 8;
    l.Height = 8;
    l.Buffers = 10;
    l.Source = source;
    l.Stored = *chosen;
    l.Sound = toneBuffer;
    const TAviWritten w = writeAvi(p, l);

    auto a = probe(p, "a:0", "codec_name,sample_rate,channels");
    EXPECT_EQ(a["codec_name"], c.CodecName);
    EXPECT_EQ(a["sample_rate"], std::to_string(c.Rate));
    EXPECT_EQ(a["channels"], std::to_string(c.Channels));
    EXPECT_EQ(decodeErrors(p), "");
    EXPECT_EQ(probe(p, "v:0", "nb_read_frames", true)["nb_read_frames"], "10");

    // ffmpeg's decode equals our own decoders' of the same stream.
    const Bytes decoded = decodeSound(p, "s16le");
    const fs::path raw = dir / (std::string(c.Name) + ".coded");
    // The coded audio is copied out unchanged, so convertedSound gets exactly the bytes that
    // ffmpeg decoded.
    platform::testsupport::runProgram(
        {"ffmpeg", "-v", "error", "-y", "-i", p.string(), "-map", "0:a", "-c:a", "copy", "-f", "data", raw.string()});
    const WaveFormatBlock pcm = acm::pcm16Format(c.Channels, uint32_t(c.Rate));
    const Bytes ours = convertedSound(*chosen, pcm, wavetest::readBytes(raw));
    EXPECT_TRUE(ours == decoded) << ours.size() << " " << decoded.size();

    // The whole sound is there, the last block filled up with silence.
    const Bytes reference = convertedSound(source, pcm, w.Sound);
    EXPECT_GE(decoded.size(), reference.size());
    // Padding of the last block is allowed, but the decode may not run 8 × nBlockAlign bytes or
    // more past the reference.
    EXPECT_LT(decoded.size(), reference.size() + size_t(chosen->Format.nBlockAlign) * 8);

    // No further from the sound than ffmpeg's own encoder of the format.
    const fs::path refFile = dir / (std::string(c.Name) + ".s16");
    wavetest::writeBytes(refFile, reference);
    const fs::path theirs = dir / (std::string(c.Name) + "-ffmpeg.wav");
    // The yardstick encodes the same reference PCM with ffmpeg's encoder of the format.
    platform::testsupport::runProgram({"ffmpeg", "-v", "error", "-y", "-f", "s16le", "-ar", std::to_string(c.Rate),
                                       "-ac", std::to_string(c.Channels), "-i", refFile.string(), "-c:a", c.Encoder,
                                       theirs.string()});
    const Bytes theirsDecoded = decodeSound(theirs, "s16le");
    ASSERT_FALSE(theirsDecoded.empty());
    const double ourSnr = snr(samples16(reference), samples16(decoded));
    const double theirSnr = snr(samples16(reference), samples16(theirsDecoded));
    EXPECT_GE(ourSnr, theirSnr - 1.0) << "ours " << ourSnr << " dB, ffmpeg's " << theirSnr << " dB";
    EXPECT_GE(ourSnr, 10.0);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, AviCompressedSound,
    ::testing::Values(SoundCase{"Ima", WAVE_FORMAT_IMA_ADPCM, 2, 44100, "adpcm_ima_wav", "adpcm_ima_wav"},
                      SoundCase{"ImaMono", WAVE_FORMAT_IMA_ADPCM, 1, 22050, "adpcm_ima_wav", "adpcm_ima_wav"},
                      SoundCase{"Ms", WAVE_FORMAT_ADPCM, 2, 22050, "adpcm_ms", "adpcm_ms"},
                      SoundCase{"Alaw", WAVE_FORMAT_ALAW, 2, 44100, "pcm_alaw", "pcm_alaw"},
                      SoundCase{"Mulaw", WAVE_FORMAT_MULAW, 1, 8000, "pcm_mulaw", "pcm_mulaw"},
                      SoundCase{"Gsm", WAVE_FORMAT_GSM610, 1, 8000, "gsm_ms", "libgsm_ms"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace
