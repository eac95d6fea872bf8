// The AVI unit's objects: error texts, the checks of streams, files and
// workers, the sound worker's conversion with the rest it carries, the
// compressor's option records and its dialog hook.
#include "engine/avi_save_options_model.h"
#include "engine/tests/avi_fixtures.h"
#include "engine/tests/avi_options_request.h"
#include "engine/tests/wave_fixtures.h"

#include "engine/mm_stream.h"

#include "platform/error_text.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {
using namespace engine;
using namespace avitest;
namespace fs = std::filesystem;

// Each code's text is "AVI error (", the code in eight hex digits padded on the left with spaces
// as the 0x5 case shows, "): " and the code's name. Codes with no name read "Unknown error". A
// system error takes the platform's own text for that errno, so the expected string is built with
// systemErrorText rather than written out.
TEST(AviErrors, CodesGiveTheirTextsAndOthersUnknownError) {
    const struct {
        AVIRESULT Code;
        std::string Text;
    } cases[] = {
        {AVIERR_UNSUPPORTED, "AVI error (80044065): Unsupported"},
        {AVIERR_BADFORMAT, "AVI error (80044066): Bad format"},
        {AVIERR_FILEWRITE, "AVI error (8004406E): Error writing file"},
        {AVIERR_CANTCOMPRESS, "AVI error (80044075): Can't compress"},
        {AVIERR_USERABORT, "AVI error (800440C6): User abort"},
        {AVIERR_ERROR, "AVI error (800440C7): Error"},
        {0x80041234, "AVI error (80041234): Unknown error"},
        {0x5, "AVI error (       5): Unknown error"},
        {AVIErrorFromSystem(ENOSPC), "AVI error (8007001C): " + platform::systemErrorText(ENOSPC)},
    };
    // Each code must raise exactly its expected text through CheckAVIError.
    for (const auto& c : cases)
        EXPECT_EQ(raised([&] { CheckAVIError(c.Code); }), c.Text);
    // AVIERR_OK is the case that raises nothing.
    EXPECT_NO_THROW(CheckAVIError(AVIERR_OK));
}

// Using a file before OpenFile raises "File not opened", while CloseFile on an unopened file is
// allowed. A stream constructed from an empty first argument raises "Stream not opened", and an
// audio worker given no source format raises before it does anything else.
TEST(AviObjects, UseWithoutAFileOrStreamRaisesItsText) {
    TMMAVIFile file;
    EXPECT_EQ(raised([&] { file.CreateVideoStream(5, "Video"); }), "File not opened");
    EXPECT_EQ(raised([&] { file.EndRecord(); }), "File not opened");
    EXPECT_NO_THROW(file.CloseFile());

    TAVIRef<TMMAVIStream> none(new TMMAVIStream({}, 0));
    EXPECT_EQ(raised([&] { none->GetAVIStreamStart(); }), "Stream not opened");
    EXPECT_EQ(raised([&] { TMMAVIAudioWorker w(none.get(), nullptr); }), "Need a valid source format");

    // Opening this path for reading raises the Unsupported code, not a file-system error.
    file.SetFileName((wavetest::scratchDir("avi") / "read.avi").string());
    file.AccessMode = amRead;
    EXPECT_EQ(raised([&] { file.OpenFile(); }), "AVI error (80044065): Unsupported");
    // Writing under a folder that does not exist raises the wrapped system error for ENOENT, with
    // the platform's text after the code.
    file.SetFileName((wavetest::scratchDir("no such folder") / "x" / "y.avi").string());
    file.AccessMode = amWrite;
    EXPECT_EQ(raised([&] { file.OpenFile(); }), "AVI error (80070002): " + platform::systemErrorText(ENOENT));
}

// AVIOpenFlags combines an access mode and a stream mode into one flag word, and the expected
// words are fixed.
TEST(AviObjects, OpenFlagsAndReferencesFollowTheModes) {
    EXPECT_EQ(AVIOpenFlags(amWrite, smWrite), 0x1031u);
    EXPECT_EQ(AVIOpenFlags(amReadWrite, smNone), 0x1012u);
    EXPECT_EQ(AVIOpenFlags(amRead, smReadWrite), 0x1040u);

    // A temporary stream comes back holding one reference, owned by the caller.
    TMMAVIStream* s = CreateTempAudioStream(pcmFormat(16, 2, 44100));
    EXPECT_EQ(s->RefCount(), 1);
    {
        // The worker holds a second reference for as long as it lives and gives it back when this
        // block ends.
        TMMAVIStreamWorker worker(s);
        EXPECT_EQ(s->RefCount(), 2);
    }
    // 16 bits times 2 channels gives 4 bytes a sample.
    EXPECT_EQ(s->SampleSize(), 4);
    const uint8_t data[8] = {};
    // A temporary stream refuses writes with the Readonly code.
    EXPECT_EQ(raised([&] { s->Write(0, data, true, 8); }), "AVI error (80044072): Readonly");
    // Release returning 0 means the last reference is gone, so s must not be used after this.
    EXPECT_EQ(s->Release(), 0);
}

TEST(AviObjects, PictureWorkerWritesFullFramesWithHandlerZeroAndKeepsOneFormat) {
    const fs::path p = wavetest::scratchDir("avi") / "frames.avi";
    TMMAVIFile file;
    file.SetFileName(p.string());
    file.AccessMode = amWrite;
    file.OpenFile();
    TAVIRef<TMMAVIStream> video(file.CreateVideoStream(10, "Video"));
    TAVICompressOptions compressed;
    compressed.fccHandler = MakeFOURCC('c', 'v', 'i', 'd');
    // Asking for the cvid handler raises No compressor when the worker is built.
    EXPECT_EQ(raised([&] { TMMAVIVideoWorker w(video.get(), &compressed); }), "AVI error (80044071): No compressor");

    TAVICompressOptions full;
    // A default options record is accepted, and the worker reports the stream it writes to.
    TMMAVIVideoWorker worker(video.get(), &full);
    EXPECT_EQ(worker.Stream(), video.get());
    worker.WriteFrame(0, framePicture(0, 16, 8).get());
    worker.WriteFrame(1, framePicture(1, 16, 8).get());
    // A frame 20 pixels wide after two 16-pixel frames raises Unsupported, because the stream
    // keeps a single picture format.
    EXPECT_EQ(raised([&] { worker.WriteFrame(2, framePicture(2, 20, 8).get()); }),
              "AVI error (80044065): Unsupported");
    // A frame index ahead of the stream keeps the last picture up to it.
    worker.WriteFrame(4, framePicture(4, 16, 8).get());
    // Frames 0 to 4 give a length of 5, counting the two repeated frames.
    EXPECT_EQ(video->Info().dwLength, 5u);
    file.CloseFile();

    // The written file is read back by an outside prober: 5 frames at the 10 frames a second given
    // to CreateVideoStream.
    auto v = probe(p, "v:0", "nb_frames,r_frame_rate");
    EXPECT_EQ(v["nb_frames"], "5");
    EXPECT_EQ(v["r_frame_rate"], "10/1");
    // An empty result means the whole file decodes without errors.
    EXPECT_EQ(decodeErrors(p), "");
}

TEST(AviObjects, ASoundFormatEqualToTheSourceIsWrittenUnconverted) {
    TMMAVIFile file;
    file.SetFileName((wavetest::scratchDir("avi") / "same.avi").string());
    file.AccessMode = amWrite;
    file.OpenFile();
    TAVIRef<TMMAVIStream> audio(file.CreateAudioStream(pcmFormat(16, 2, 44100), "Audio"));
    const TAVIStreamInfo info = audio->Info();
    EXPECT_EQ(info.fccType, streamtypeAUDIO);
    // The scale is the block align of 16-bit stereo (4 bytes). The rate is 44100 × 4 = 176400
    // bytes a second, so rate over scale gives 44100 samples a second.
    EXPECT_EQ(info.dwScale, 4u);
    EXPECT_EQ(info.dwRate, 176400u);
    EXPECT_EQ(info.dwSampleSize, 4u);
    const WaveFormatBlock source = pcmFormat(16, 2, 44100);
    TMMAVIAudioWorker worker(audio.get(), &source);
    worker.BeginWrite(0, 35280);
    // The stored format equals the source, so the worker passes the bytes through without
    // converting.
    EXPECT_FALSE(worker.Converting());
    const Bytes sound = soundBuffer(0, 35280);
    worker.Write(sound.data(), 35280);
    // The position counts samples, not bytes: 35280 bytes / 4 bytes a sample = 8820.
    EXPECT_EQ(worker.Position(), 8820);
    worker.EndWrite();
    file.CloseFile();
}

/// Writes Sound in pieces of the given sizes through a converting worker.
int64_t writeConverted(const fs::path& P, const WaveFormatBlock& Stored, const Bytes& Sound,
                       const std::vector<int32_t>& Pieces) {
    TMMAVIFile file;
    file.SetFileName(P.string());
    file.AccessMode = amWrite;
    file.OpenFile();
    TAVIRef<TMMAVIStream> audio(file.CreateAudioStream(Stored, "Audio"));
    const WaveFormatBlock source = pcmFormat(16, 2, 44100);
    int64_t length = 0;
    {
        // The worker lives in its own block, so it is destroyed, and its stream reference given
        // back, before CloseFile. The length is read inside the block, after EndWrite.
        TMMAVIAudioWorker worker(audio.get(), &source);
        worker.BeginWrite(0, 35280);
        // Stored differs from the 16-bit stereo source, so every write goes through conversion.
        EXPECT_TRUE(worker.Converting());
        size_t at = 0;
        // The piece sizes repeat in a cycle and the last piece is cut to what is left. For {7, 13,
        // 1, 35280, 2} and 70566 bytes, one cycle reaches 35303. Then 7, 13 and 1 reach 35324, and
        // the next 35280 is cut to 35242.
        for (size_t i = 0; at < Sound.size(); ++i) {
            const auto n = std::min<size_t>(size_t(Pieces[i % Pieces.size()]), Sound.size() - at);
            worker.Write(Sound.data() + at, int32_t(n));
            at += n;
        }
        // EndWrite writes out whatever the conversion still holds back before the length is read.
        worker.EndWrite();
        length = audio->Info().dwLength;
    }
    file.CloseFile();
    return length;
}

TEST(AviObjects, AConvertingWorkerCarriesTheRestOfABlockToTheNextWrite) {
    const fs::path dir = wavetest::scratchDir("avi");
    // 70566 bytes is 17641 whole source samples of 4 bytes, with 2 bytes left over.
    Bytes sound = soundBuffer(3, 35280 * 2 + 6); // one and a half frames over
    const WaveFormatBlock u8mono = pcmFormat(8, 1, 44100);
    const int64_t whole = writeConverted(dir / "whole.avi", u8mono, sound, {int32_t(sound.size())});
    // Pieces of 7, 13 and 1 bytes split samples across writes, so the worker must carry the
    // partial block into the next Write.
    const int64_t pieces = writeConverted(dir / "pieces.avi", u8mono, sound, {7, 13, 1, 35280, 2});
    // Every whole source frame becomes one sample; the last 2 bytes are
    // less than a block and are dropped at the end.
    EXPECT_EQ(whole, int64_t(sound.size() / 4));
    // Splitting the input into pieces must change neither the length nor the decoded samples.
    EXPECT_EQ(pieces, whole);
    EXPECT_TRUE(decodeSound(dir / "pieces.avi", "u8") == decodeSound(dir / "whole.avi", "u8"));
    auto a = probe(dir / "pieces.avi", "a:0", "codec_name,channels,sample_rate");
    // The stored format is 8-bit unsigned mono, as the prober reports.
    EXPECT_EQ(a["codec_name"], "pcm_u8");
    EXPECT_EQ(a["channels"], "1");

    // A rate change keeps part of its output back; the end writes it.
    const int64_t half = writeConverted(dir / "half.avi", pcmFormat(16, 2, 22050), sound, {4410});
    // Halving the rate should give about half of the 17641 samples, that is 8820.5, within one
    // sample.
    EXPECT_NEAR(double(half), double(sound.size() / 4) / 2, 1.0);
}

TEST(AviCompressor, StreamsGetTheDefaultOptionsAndTheDialogSeesThem) {
    TMMAVIFile file;
    file.SetFileName((wavetest::scratchDir("avi") / "options.avi").string());
    file.AccessMode = amWrite;
    file.OpenFile();
    TAVIRef<TMMAVIStream> video(file.CreateVideoStream(5, "Video"));
    // A temporary 48 kHz sound stream sits beside the file's video stream.
    TAVIRef<TMMAVIStream> temp(CreateTempAudioStream(pcmFormat(16, 2, 48000)));
    TMMAVICompressor compressor;
    compressor.AddStream(video.get());
    compressor.AddStream(temp.get());
    // AddStream takes a reference of its own, so the count goes from 1 to 2.
    EXPECT_EQ(temp->RefCount(), 2);

    // The video defaults are fixed values: a key frame every 7, quality -1 as 0xFFFFFFFF, 60000
    // bytes a second and an interleave of 5.
    const TAVICompressOptions* v = compressor.GetOptions(0);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->fccType, streamtypeVIDEO);
    EXPECT_EQ(v->fccHandler, 0u);
    EXPECT_EQ(v->dwKeyFrameEvery, 7u);
    EXPECT_EQ(v->dwQuality, 0xFFFFFFFFu);
    EXPECT_EQ(v->dwBytesPerSecond, 60000u);
    EXPECT_EQ(v->dwFlags, 15u);
    EXPECT_EQ(v->dwInterleaveEvery, 5u);
    const TAVICompressOptions* a = compressor.GetOptions(1);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->dwFlags, 9u);
    EXPECT_EQ(a->dwInterleaveEvery, 5u);
    // The sound record holds an 18-byte format block, which has the standard wave-format layout
    // with the sample rate as a little-endian 32-bit value at offset 4.
    ASSERT_EQ(a->Format.size(), 18u);
    EXPECT_EQ(getLE32(a->Format.data() + 4), 48000u);
    // An index outside 0..StreamCount-1 gives nullptr, on either side.
    EXPECT_EQ(compressor.GetOptions(2), nullptr);
    EXPECT_EQ(compressor.GetOptions(-1), nullptr);

    // Without a dialog the defaults are confirmed.
    auto saved = SetAVISaveOptionsHandler(nullptr);
    EXPECT_TRUE(compressor.Execute());
    uint32_t flags = 0;
    size_t streams = 0;
    // The handler sees the compressor's own option records. Its edit to the second stream's format
    // stays even though it returns false and Execute reports a cancel.
    SetAVISaveOptionsHandler([&](TAVISaveOptionsRequest& R) {
        flags = R.Flags;
        streams = R.Streams.size();
        R.Streams[1].Options->Format = std::vector<uint8_t>(18, 1);
        return false;
    });
    compressor.ChooseKeyFrame = true;
    compressor.ChooseDataRate = true;
    EXPECT_FALSE(compressor.Execute());
    // ChooseKeyFrame and ChooseDataRate reach the handler as the two ICMF flags in the request.
    EXPECT_EQ(flags, ICMF_CHOOSE_KEYFRAME | ICMF_CHOOSE_DATARATE);
    EXPECT_EQ(streams, 2u);
    EXPECT_EQ(compressor.GetOptions(1)->Format[0], 1);
    SetAVISaveOptionsHandler(saved);

    // Clear drops every stream together with its references, so the temporary stream is back to
    // the caller's single reference.
    compressor.Clear();
    EXPECT_EQ(temp->RefCount(), 1);
    EXPECT_EQ(compressor.StreamCount(), 0);
    // DiscardFile closes the file and also removes it from disk.
    file.DiscardFile();
    EXPECT_FALSE(fs::exists(wavetest::scratchDir("avi") / "options.avi"));
}

TEST(AviCompressor, SoundChoicesStartWithTheSourceAndHoldEveryFormatTheConversionLayerWrites) {
    const WaveFormatBlock source = pcmFormat(16, 2, 44100);
    const std::vector<WaveFormatBlock> choices = AVIAudioFormatChoices(source);
    ASSERT_FALSE(choices.empty());
    // The first choice is the source format itself.
    EXPECT_FALSE(FormatsDiffer(&choices.front().Format, &source.Format));
    const auto count = [&](uint16_t Tag, int32_t Channels, int32_t Rate) {
        return std::count_if(choices.begin(), choices.end(), [&](const WaveFormatBlock& c) {
            return c.Format.wFormatTag == Tag && c.Format.nChannels == Channels && int32_t(c.Format.nSamplesPerSec) == Rate;
        });
    };
    const auto has = [&](int32_t Bits, int32_t Channels, int32_t Rate) {
        const WaveFormatBlock f = pcmFormat(Bits, Channels, Rate);
        return std::count_if(choices.begin(), choices.end(),
                             [&](const WaveFormatBlock& c) { return !FormatsDiffer(&c.Format, &f.Format); });
    };
    // has counts exact matches, so each of these PCM formats appears once and only once.
    EXPECT_EQ(has(16, 2, 44100), 1);
    EXPECT_EQ(has(8, 1, 22050), 1);
    EXPECT_EQ(has(16, 1, 48000), 1);
    EXPECT_EQ(std::count_if(choices.begin(), choices.end(),
                            [](const WaveFormatBlock& c) { return c.Format.wFormatTag == WAVE_FORMAT_PCM; }),
              20);
    // Each coded kind at every rate, stereo where it has stereo; GSM is mono.
    for (const uint16_t tag : {WAVE_FORMAT_IMA_ADPCM, WAVE_FORMAT_ADPCM, WAVE_FORMAT_ALAW, WAVE_FORMAT_MULAW})
        for (const int32_t rate : {8000, 11025, 22050, 44100, 48000})
            for (const int32_t channels : {1, 2})
                EXPECT_EQ(count(tag, channels, rate), 1) << tag << " " << channels << " " << rate;
    for (const int32_t rate : {8000, 11025, 22050, 44100, 48000}) {
        EXPECT_EQ(count(WAVE_FORMAT_GSM610, 1, rate), 1) << rate;
        EXPECT_EQ(count(WAVE_FORMAT_GSM610, 2, rate), 0) << rate;
    }
    // 20 PCM formats, plus 4 coded kinds × 5 rates × 2 channel counts = 40, plus 5 mono GSM
    // formats, gives 65.
    EXPECT_EQ(choices.size(), 20u + 40u + 5u);
    // Each offered format is either the source itself or one the conversion layer can produce from
    // the source.
    for (const WaveFormatBlock& c : choices)
        EXPECT_TRUE(CanConvert(&source, &c, false) || !FormatsDiffer(&c.Format, &source.Format));
}

} // namespace

namespace {
using namespace engine;

TEST(AviOptionsModel, OffersFullFramesAndThePresentCompressorsWithWhatEachTakes) {
    avitest::TOptionsRequest r;
    TAVISaveOptionsModel model(r.Request);
    // The request holds one video stream and one sound stream, and each gets its own page.
    ASSERT_EQ(model.StreamCount(), 2);
    EXPECT_EQ(model.StreamTitle(0), "Video: Video");
    EXPECT_EQ(model.StreamTitle(1), "Audio: Audio");
    const std::vector<std::string> names = model.Compressors();
    const std::vector<TAVIVideoCompressor> present = AVIVideoCompressors();
    // The list is "full frames" followed by each compressor AVIVideoCompressors reports.
    ASSERT_EQ(names.size(), present.size() + 1);
    EXPECT_EQ(names[0], "full frames (uncompressed)");
    EXPECT_EQ(model.Compressor(0), 0);
    EXPECT_TRUE(model.ShowKeyFrames());
    EXPECT_TRUE(model.ShowDataRate());
    EXPECT_EQ(model.KeyFrameEvery(0), 7);
    // The record's 60000 bytes a second is 58.59 KB, shown rounded down as 58.
    EXPECT_EQ(model.DataRateKB(0), 58);

    // The machine's software encoders: the usual codes of AVI files.
    const struct {
        const char* Name;
        bool KeyFrames, DataRate, Quality;
    } rows[] = {
        {"full frames (uncompressed)", false, false, false}, {"Motion JPEG (MJPG)", false, false, true},
        {"MPEG-4 Part 2 (FMP4)", true, true, true},           {"H.264 (H264)", true, true, true},
        {"FFV1 lossless (FFV1)", true, false, false},       {"HuffYUV lossless (HFYU)", false, false, false},
    };
    // Each row's name must be among the listed compressors. Selecting it sets which of key frames,
    // data rate and quality it accepts.
    for (const auto& row : rows) {
        const auto at = std::find(names.begin(), names.end(), row.Name);
        ASSERT_NE(at, names.end()) << row.Name;
        model.SetCompressor(0, int32_t(at - names.begin()));
        EXPECT_EQ(model.Compressor(0), int32_t(at - names.begin()));
        EXPECT_EQ(model.TakesKeyFrames(0), row.KeyFrames) << row.Name;
        EXPECT_EQ(model.TakesDataRate(0), row.DataRate) << row.Name;
        EXPECT_EQ(model.TakesQuality(0), row.Quality) << row.Name;
    }
    EXPECT_FALSE(model.TakesQuality(1)); // a sound page has no compressor

    // H.264's quality -1 shows its default; only a change replaces the -1.
    model.SetCompressor(0, int32_t(std::find(names.begin(), names.end(), "H.264 (H264)") - names.begin()));
    EXPECT_EQ(model.Quality(0), 54);
    model.SetQuality(0, 54);
    model.SetDataRateKB(0, 58); // shown unchanged: the bytes stay exact
    // A key-frame interval of 0 is applied as 1.
    model.SetKeyFrameEvery(0, 0);
    model.Apply();
    EXPECT_EQ(r.Video.fccHandler, MakeFOURCC('H', '2', '6', '4'));
    // Quality 54 is the value shown for -1, so setting it again keeps -1 in the record.
    EXPECT_EQ(r.Video.dwQuality, 0xFFFFFFFFu);
    EXPECT_EQ(r.Video.dwBytesPerSecond, 60000u);
    EXPECT_EQ(r.Video.dwKeyFrameEvery, 1u);
    model.SetQuality(0, 90);
    model.Apply();
    // Shown quality is scaled by 100 in the record: 90 becomes 9000.
    EXPECT_EQ(r.Video.dwQuality, 9000u);
}

TEST(AviOptionsModel, ARecordNamingAnAbsentCompressorKeepsItUntilAnotherIsChosen) {
    avitest::TOptionsRequest r;
    r.Video.fccHandler = MakeFOURCC('c', 'v', 'i', 'd');
    TAVISaveOptionsModel model(r.Request);
    // A handler missing from the list selects index -1, and none of the settings apply to it.
    EXPECT_EQ(model.Compressor(0), -1);
    EXPECT_FALSE(model.TakesKeyFrames(0));
    model.Apply();
    // Apply leaves the unknown handler in place while nothing else has been chosen.
    EXPECT_EQ(r.Video.fccHandler, MakeFOURCC('c', 'v', 'i', 'd'));
    model.SetCompressor(0, 0);
    model.Apply();
    // Choosing index 0, full frames, writes handler 0.
    EXPECT_EQ(r.Video.fccHandler, 0u);
}

TEST(AviOptionsModel, SoundFormatsGoByKindAndAttributesAndApplyTheChoice) {
    avitest::TOptionsRequest r;
    TAVISaveOptionsModel model(r.Request);
    const std::vector<std::string> names = model.FormatNames(1);
    const std::vector<WaveFormatBlock> choices = AVIAudioFormatChoices(avitest::TOptionsRequest::pcm(16, 2, 44100));
    ASSERT_EQ(names.size(), choices.size());
    // Each name is the kind followed by the format's own text, with the source first.
    EXPECT_EQ(names[0], "PCM, " + GetFormatText(&choices[0].Format));
    EXPECT_EQ(model.FormatIndex(1), 0);
    EXPECT_EQ(model.FormatTags(1), (std::vector<std::string>{"PCM", "IMA ADPCM", "Microsoft ADPCM", "CCITT A-Law",
                                                             "CCITT mu-Law", "GSM 6.10"}));
    EXPECT_EQ(model.FormatTag(1), 0);
    // The PCM kind has one attribute row for each of its 20 formats.
    EXPECT_EQ(model.Attributes(1).size(), 20u);
    // 176400 bytes a second / 1024 = 172.27, shown as 172 KB/s.
    EXPECT_EQ(model.Attributes(1)[size_t(model.Attribute(1))], "44.100 kHz, 16 Bit, Stereo, 172 KB/s");

    // Another kind keeps the rate and channels where it has them.
    model.SetFormatTag(1, 1);
    // IMA ADPCM has 44.1 kHz stereo, so the rate and channels stay and only the bits and bytes a
    // second change.
    EXPECT_EQ(model.Attributes(1)[size_t(model.Attribute(1))], "44.100 kHz, 4 Bit, Stereo, 43 KB/s");
    model.SetFormatTag(1, 5);
    // GSM has no stereo, so the 44.1 kHz stereo choice cannot be kept, and 8 kHz mono is shown
    // instead.
    EXPECT_EQ(model.Attributes(1)[size_t(model.Attribute(1))], "8.000 kHz, 1 Bit, Mono, 2 KB/s");
    model.SetAttribute(1, 3);
    // Attribute 3 of the GSM kind is its 44.1 kHz format, as the applied rate shows.
    model.Apply();
    const WaveFormatBlock applied = WaveFormatFromBytes(r.Audio.Format);
    EXPECT_EQ(applied.Format.wFormatTag, WAVE_FORMAT_GSM610);
    EXPECT_EQ(applied.Format.nSamplesPerSec, 44100u);
    EXPECT_EQ(applied.Format.nBlockAlign, 65);
    ASSERT_EQ(applied.Extra.size(), 2u);
    // The two extra bytes form a little-endian 16-bit value.
    EXPECT_EQ(applied.Extra[0] | applied.Extra[1] << 8, 320);

    // A record that holds a choice shows it selected next time.
    TAVISaveOptionsModel again(r.Request);
    // A new model over the same record finds the applied GSM format and selects its kind and
    // attribute again.
    EXPECT_EQ(again.FormatTag(1), 5);
    EXPECT_EQ(again.Attribute(1), 3);
}

} // namespace
