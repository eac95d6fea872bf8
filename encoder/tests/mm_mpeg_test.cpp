// The MPEG file object and its component form: what they report closed and
// open, the change events, the errors a failed open raises, and the
// component as a chain source whose frames reach a wave file unchanged.
#include "encoder/mm_mpeg.h"
#include "encoder/mpeg_errors.h"
#include "encoder/tests/mpeg_fixtures.h"

#include "engine/acm_converter.h"
#include "engine/mm_stream.h"
#include "engine/mm_trigger.h"
#include "engine/mm_wave_file.h"
#include "engine/wave_io.h"
#include "platform/clock.h"
#include "platform/main_thread.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {
using namespace encoder;
using namespace mpegtest;
namespace fs = std::filesystem;

// The values a TMMMpeg reports with no file: an empty name, version v1, stereo mode, and zero for
// layer, rates, frames and time.
void expectClosed(const TMMMpeg& mpeg) {
    EXPECT_EQ(mpeg.FileName(), "");
    EXPECT_EQ(mpeg.Version(), v1);
    EXPECT_EQ(mpeg.Layer(), 0);
    EXPECT_EQ(mpeg.Mode(), smStereo);
    EXPECT_EQ(mpeg.BitRate(), 0);
    EXPECT_EQ(mpeg.SampleRate(), 0);
    EXPECT_EQ(mpeg.PlayBackRate(), 0);
    EXPECT_EQ(mpeg.Frames(), 0);
    EXPECT_EQ(mpeg.Time(), 0);
}

TEST(TMMMpegTest, ClosedObjectReportsZerosAndVersionOne) {
    TMMMpeg mpeg;
    expectClosed(mpeg);
    // The channel mode is cmBoth when nothing has set it.
    EXPECT_EQ(mpeg.ChannelMode(), cmBoth);
    EXPECT_EQ(mpeg.ClassName(), "TMMMpeg");
}

TEST(TMMMpegTest, SettingFileNameOpensAndAnEmptyNameCloses) {
    const fs::path folder = scratchDir();
    // a.mp3 is a v2LSF layer 3 mono stream and b.mp3 holds the fixtures' default frames, so
    // switching files must replace every field.
    writeBytes(folder / "a.mp3", frames(100, headerWord(v2LSF, 3, 8, 0, false, smSingleChannel)));
    writeBytes(folder / "b.mp3", frames(10));
    TMMMpeg mpeg;
    int changes = 0;
    mpeg.OnChange = [&](engine::TObject* sender) {
        EXPECT_EQ(sender, &mpeg);
        ++changes;
    };
    mpeg.SetFileName((folder / "a.mp3").string());
    // Opening raises OnChange once, with the object itself as sender.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(mpeg.FileName(), (folder / "a.mp3").string());
    EXPECT_EQ(mpeg.Version(), v2LSF);
    EXPECT_EQ(mpeg.Layer(), 3);
    EXPECT_EQ(mpeg.Mode(), smSingleChannel);
    EXPECT_EQ(mpeg.BitRate(), 64);
    EXPECT_EQ(mpeg.SampleRate(), 44100);
    // For this stream SampleRate reports 44100 while PlayBackRate reports 22050.
    EXPECT_EQ(mpeg.PlayBackRate(), 22050);

    // Scan counts frames exactly and raises a second change. 100 frames × 576 samples / 22050 Hz =
    // 2.612 s, reported as 2612 ms.
    mpeg.Scan(nullptr);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(mpeg.Frames(), 100);
    EXPECT_EQ(mpeg.Time(), 2612);

    mpeg.SetFileName((folder / "b.mp3").string());
    EXPECT_EQ(mpeg.Version(), v1);
    EXPECT_EQ(mpeg.BitRate(), 128);
    // Before a Scan the frame count is an estimate, here 9 for a ten-frame file.
    EXPECT_EQ(mpeg.Frames(), 9) << "estimated again for the new file";

    mpeg.SetFileName("");
    expectClosed(mpeg);
    // Expects at least two more changes: one when b.mp3 opened and one when the empty name closed
    // it.
    EXPECT_GE(changes, 4);
}

TEST(TMMMpegTest, FailedOpenRaisesTheNumberedTextAndLeavesTheObjectClosed) {
    const fs::path folder = scratchDir();
    writeBytes(folder / "good.mp3", frames(10));
    writeBytes(folder / "noise.mp3", Bytes(8000, 0x11));
    const struct {
        std::string name;
        int32_t code;
        std::string text;
    } cases[] = {
        {(folder / "missing.mp3").string(), MpegFileNotFound, "File not found"},
        {(folder / "noise.mp3").string(), MpegNoHeader, "No valid mpeg header found"},
        {folder.string(), MpegOpenError,
         "Datei " + folder.string() + " konnte nicht geöffnet werden"},
        {"RESOURCE://NoSuchTrack", MpegOpenError, "Resource not found"},
    };
    for (const auto& c : cases) {
        TMMMpeg mpeg;
        // Each case first opens good.mp3, so the test also sees the failed open close the previous
        // file.
        mpeg.SetFileName((folder / "good.mp3").string());
        int changes = 0;
        mpeg.OnChange = [&](engine::TObject*) { ++changes; };
        try {
            // A missing file, a file of repeated 0x11 bytes, a folder and an unregistered resource
            // each map to their own code and text.
            mpeg.SetFileName(c.name);
            ADD_FAILURE() << c.name << " opened";
        } catch (const EMMMpegError& e) {
            EXPECT_EQ(e.Code(), c.code) << c.name;
            EXPECT_EQ(std::string(e.what()), c.text) << c.name;
        }
        expectClosed(mpeg);
        EXPECT_GE(changes, 1) << "listeners learn that the old file is gone";
    }
}

// Scan needs an open stream; with none it throws the handle error.
TEST(TMMMpegTest, ScanWithoutAFileRaisesInvalidHandle) {
    TMMMpeg mpeg;
    try {
        mpeg.Scan(nullptr);
        ADD_FAILURE();
    } catch (const EMMMpegError& e) {
        EXPECT_STREQ(e.what(), "Invalid Handle");
    }
}

TEST(TMMMpegTest, MemoryBlockAndResourceOpenLikeFiles) {
    static const Bytes jingle = frames(60);
    // Resources and memory blocks go through the same opening and scanning as files.
    RegisterResource("MPA", "Jingle60", jingle);
    TMMMpeg mpeg;
    mpeg.SetFileName("RESOURCE://Jingle60");
    mpeg.Scan(nullptr);
    EXPECT_EQ(mpeg.Frames(), 60);

    const Bytes block = frames(20);
    mpeg.OpenMemory(block);
    // A memory block's name is the bare pointer prefix.
    EXPECT_EQ(mpeg.FileName(), PointerPrefix);
    mpeg.Scan(nullptr);
    EXPECT_EQ(mpeg.Frames(), 20);

    const Bytes silence(5000, 0);
    // A block without a frame header fails and leaves the object closed, as a file would.
    EXPECT_THROW(mpeg.OpenMemory(silence), EMMMpegError);
    expectClosed(mpeg);
}

TEST(TMMMPEGFileTest, ComponentForwardsToItsFileAndNamesItselfAsSender) {
    const fs::path folder = scratchDir();
    writeBytes(folder / "c.mp3", frames(51));
    engine::TMMComponent owner;
    // Created with owner, which then lists one component.
    auto* file = new TMMMPEGFile(&owner);
    EXPECT_EQ(owner.ComponentCount(), 1);
    std::vector<engine::TObject*> senders;
    file->OnChange = [&](engine::TObject* sender) { senders.push_back(sender); };
    file->SetFileName((folder / "c.mp3").string());
    file->Scan(nullptr);
    EXPECT_EQ(file->Frames(), 51);
    // 51 × 1152 / 44100 = 1.33224 s.
    EXPECT_EQ(file->Time(), 1332); // 1332.24
    EXPECT_EQ(file->Layer(), 3);
    EXPECT_EQ(file->SampleRate(), 44100);
    file->SetChannelMode(cmDownMix);
    // The component passes the channel mode on to its inner TMMMpeg.
    EXPECT_EQ(file->Mpeg().ChannelMode(), cmDownMix);
    // There are two changes, from SetFileName and Scan, and both name the component; setting the
    // channel mode added none.
    ASSERT_EQ(senders.size(), 2u);
    EXPECT_EQ(senders[0], file);
    EXPECT_EQ(file->ClassName(), "TMMMPEGFile");
}

// Reads a little-endian 16-bit value at offset at.
uint16_t le16(const Bytes& b, std::size_t at) {
    return uint16_t(b[at] | b[at + 1] << 8);
}

// The record each kind of stream travels under, and the engine's format
// conversion must take every one of them to PCM.
TEST(MpegWaveFormatTest, RecordFollowsLayerRateModeAndBitRate) {
    struct Case {
        const char* name;
        uint32_t word;
        int frames;
        uint16_t tag, channels;
        uint32_t rate, avgBytes;
        uint16_t cbSize;
    };
    // Layer 3 streams expect one tag and a 12-byte extra block; layers 1 and 2 expect another tag
    // and 22 bytes. avgBytes is the bit rate / 8, so 192 kbit/s gives 24000.
    const Case cases[] = {
        {"L3 128k 44100 joint", mp3Word(), 30, 0x55, 2, 44100, 16000, 12},
        {"LSF L3 64k 22050 mono", headerWord(v2LSF, 3, 8, 0, false, smSingleChannel), 30, 0x55, 1,
         22050, 8000, 12},
        {"L2 192k 48000 stereo", headerWord(v1, 2, 10, 1, false, smStereo), 30, 0x50, 2, 48000,
         24000, 22},
        {"L1 384k 48000 dual", headerWord(v1, 1, 12, 1, false, smDualChannel), 30, 0x50, 2, 48000,
         48000, 22},
    };
    for (const Case& c : cases) {
        TMMMpeg mpeg;
        const Bytes stream = frames(c.frames, c.word);
        mpeg.OpenMemory(stream);
        const std::optional<engine::WaveFormatBlock> f = MpegWaveFormat(mpeg.Info());
        ASSERT_TRUE(f) << c.name;
        EXPECT_EQ(f->Format.wFormatTag, c.tag) << c.name;
        EXPECT_EQ(f->Format.nChannels, c.channels) << c.name;
        EXPECT_EQ(f->Format.nSamplesPerSec, c.rate) << c.name;
        EXPECT_EQ(f->Format.nAvgBytesPerSec, c.avgBytes) << c.name;
        EXPECT_EQ(f->Format.nBlockAlign, 1) << c.name << ": a byte stream, cut anywhere";
        EXPECT_EQ(f->Format.wBitsPerSample, 0) << c.name;
        ASSERT_EQ(f->Format.cbSize, c.cbSize) << c.name;
        ASSERT_EQ(f->Extra.size(), c.cbSize) << c.name;
        if (c.tag == 0x55) {
            // For layer 3, the block size at bytes 6 and 7 must be the first frame length of this
            // stream.
            EXPECT_EQ(le16(f->Extra, 6), uint16_t(frameLengths(2, c.word)[0]))
                << c.name << ": the block size is the stream's own frame length";
        } else {
            // For layers 1 and 2, the extra block holds the layer code at 0 (1 for layer 1, 2
            // otherwise), the bit rate in bits per second at 2, and 0x10 at 12.
            EXPECT_EQ(le16(f->Extra, 0), mpeg.Layer() == 1 ? 1 : 2) << c.name;
            EXPECT_EQ(engine::getLE32(&f->Extra[2]), c.avgBytes * 8) << c.name;
            EXPECT_EQ(le16(f->Extra, 12), 0x10) << c.name << ": MPEG-1";
        }
        // A 16-bit PCM target with the stream's rate and channels, which the engine must be able
        // to convert to.
        engine::WaveFormatBlock pcm;
        pcm.Format.wFormatTag = 1;
        pcm.Format.nChannels = c.channels;
        pcm.Format.nSamplesPerSec = c.rate;
        pcm.Format.wBitsPerSample = 16;
        pcm.Format.nBlockAlign = uint16_t(c.channels * 2);
        pcm.Format.nAvgBytesPerSec = c.rate * pcm.Format.nBlockAlign;
        EXPECT_TRUE(engine::CanConvert(&*f, &pcm, false)) << c.name;
    }
    // A default TMpegInfo, with layer 0, gives no format.
    EXPECT_FALSE(MpegWaveFormat(TMpegInfo{})) << "no format without a stream";
}

TEST(MpegWaveFormatTest, VariableStreamGivesItsMeanBitRate) {
    TMpegInfo info;
    info.Layer = 3;
    info.PlayBackRate = 44100;
    // A bit rate of 0 marks a variable stream, so the mean comes from bytes per frame and frame
    // time: 522.5 / 0.02612245 s ≈ 20002 bytes a second.
    info.BitRate = 0;
    info.FrameTime = 26.12245;
    info.FrameBytes = 522.5; // 160 kbit/s on average
    const std::optional<engine::WaveFormatBlock> f = MpegWaveFormat(info);
    ASSERT_TRUE(f);
    EXPECT_NEAR(double(f->Format.nAvgBytesPerSec), 20000.0, 2.0);
}

class MpegChainTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Marks this thread as main and drains tasks posted by earlier tests before any chain is
        // built; TearDown drains what this test posted.
        platform::setMainThread();
        platform::processPostedTasks();
        folder = scratchDir();
    }
    void TearDown() override { platform::processPostedTasks(); }

    // Loads one buffer as a driving component does.
    static uint32_t load(engine::TMMDSPComponent& source, engine::PWaveHdr header, bool& more) {
        // Clearing both first means a load that writes nothing reads as 0 bytes with no more data.
        header->dwBytesRecorded = 0;
        more = false;
        source.BufferLoad(header, more);
        return header->dwBytesRecorded;
    }

    fs::path folder;
    platform::ManualClock clock;
    platform::ScopedClock scopedClock{clock};
};

// Tags before and after the frames are no audio: a wave file recorded from
// the component holds the frames exactly, and a peer reads every one.
TEST_F(MpegChainTest, FramesReachAWaveFileUnchangedWithoutTheTags) {
    // The frames come from lame. The file wraps them in an ID3 tag before and a 128-byte block
    // starting "TAG" after.
    const fs::path lame = lameMp3(folder, "song", samplesForFrames(40), 44100, {"-t"});
    const Bytes frameBytes = readBytes(lame);
    Bytes file = id3Tag(1000);
    append(file, frameBytes);
    Bytes id3v1(128, ' ');
    id3v1[0] = 'T', id3v1[1] = 'A', id3v1[2] = 'G';
    append(file, id3v1);
    const fs::path mp3 = folder / "tagged.mp3";
    writeBytes(mp3, file);
    const fs::path wav = folder / "frames.wav";

    TMMMPEGFile source;
    engine::TMMTrigger trigger;
    engine::TMMWaveFile sink;
    source.SetFileName(mp3.string());
    sink.Wave()->SetFileMustExist(false);
    sink.Wave()->SetFileName(wav.string());
    trigger.SetInput(&source);
    trigger.SetOutput(&sink);
    trigger.SetBufferSize(1000); // cuts through frames: the stream is bytes
    bool stopped = false;
    // The trigger stops at the end of the data, and closing it here ends the run; the loop below
    // runs posted tasks until this has fired.
    trigger.OnStop = [&](engine::TObject*) {
        stopped = true;
        trigger.Close();
    };
    // The sink learns the layer 3 format from the source as soon as the file is set, before Start.
    ASSERT_NE(sink.GetPWaveFormat(), nullptr);
    EXPECT_EQ(sink.GetPWaveFormat()->Format.wFormatTag, 0x55);
    trigger.Start();
    while (!stopped)
        platform::waitForPostedTasks(50);
    EXPECT_FALSE(sink.IsOpen());

    engine::PWaveIOInfo info;
    ASSERT_EQ(engine::OpenWaveInfo(info, wav.string(), engine::WaveModeFile), 0);
    ASSERT_EQ(engine::ReopenWaveForRead(info.get()), 0);
    EXPECT_EQ(info->Format.wFormatTag, 0x55);
    EXPECT_EQ(info->Format.nSamplesPerSec, 44100u);
    Bytes data(std::size_t(info->BytesLeft));
    EXPECT_EQ(engine::ReadWaveData(info.get(), data.data(), int32_t(data.size())),
              int32_t(data.size()));
    engine::FreeWaveInfo(info);
    // The recorded data equals the frames alone, so neither tag passed through, and a reader still
    // finds all 40 frames.
    EXPECT_EQ(data, frameBytes);
    EXPECT_EQ(ffprobeFramePositions(wav).size(), 40u);
}

TEST_F(MpegChainTest, FormatFollowsTheFileAndAScanLeavesARunningChainAlone) {
    writeBytes(folder / "a.mp3", frames(60));
    writeBytes(folder / "b.mp3", frames(60, headerWord(v2LSF, 3, 8, 0, false, smSingleChannel)));
    TMMMPEGFile source;
    engine::TMMWaveFile next;
    next.SetInput(&source);
    // The next component has no format until the source has a file.
    EXPECT_EQ(next.GetPWaveFormat(), nullptr);
    source.SetFileName((folder / "a.mp3").string());
    ASSERT_NE(next.GetPWaveFormat(), nullptr);
    EXPECT_EQ(next.GetPWaveFormat()->Format.nChannels, 2);
    source.SetFileName((folder / "b.mp3").string());
    ASSERT_NE(next.GetPWaveFormat(), nullptr);
    EXPECT_EQ(next.GetPWaveFormat()->Format.nChannels, 1);
    EXPECT_EQ(next.GetPWaveFormat()->Format.nSamplesPerSec, 22050u);

    source.Open();
    source.Start();
    source.Scan(nullptr);
    // Scan gives exact counts while the source runs but no new format, so the source stays
    // started.
    EXPECT_TRUE(source.Started()) << "exact counts are no new format";
    source.Close();

    source.SetFileName("");
    // An empty name clears the format both at the source and downstream.
    EXPECT_EQ(next.GetPWaveFormat(), nullptr);
    EXPECT_EQ(source.GetPWaveFormat(), nullptr);
}

// Each Start reads from the first frame; the end of the audio ends the data.
TEST_F(MpegChainTest, ReadingEndsAtTheAudioAndStartsOverWithEveryStart) {
    const Bytes stream = frames(10);
    TMMMPEGFile source;
    // A memory stream of 10 frames, read 3000 bytes a load.
    source.Mpeg().OpenMemory(stream);
    engine::PWaveHdr header = engine::AllocWaveHdr(3000);
    source.Open();
    for (int run = 0; run < 2; ++run) {
        source.Start();
        Bytes got;
        bool more = true;
        while (more) {
            header->dwBufferLength = 3000;
            const uint32_t n = load(source, header, more);
            if (n == 0)
                break;
            got.insert(got.end(), header->lpData, header->lpData + n);
        }
        // Both runs hand on the stream byte for byte, from its first frame.
        EXPECT_EQ(got, stream) << "run " << run;
        EXPECT_FALSE(more);
        header->dwBufferLength = 3000;
        EXPECT_EQ(load(source, header, more), 0u) << "nothing after the end";
        source.Stop();
    }
    source.Close();
    engine::FreeWaveHdr(header);
}

TEST_F(MpegChainTest, StoppedOrDisabledSourceHandsOnZerosAndWithoutAFileNothing) {
    const Bytes stream = frames(10);
    TMMMPEGFile source;
    engine::PWaveHdr header = engine::AllocWaveHdr(500);
    bool more = false;
    header->dwBufferLength = 500;
    // With no file, a load gives nothing and no more data.
    EXPECT_EQ(load(source, header, more), 0u) << "no file";
    EXPECT_FALSE(more);

    source.Mpeg().OpenMemory(stream);
    source.Open();
    struct Case {
        bool started, enabled;
    };
    // A source that was never started, and one that is started but disabled, each fill the whole
    // buffer with zeros and keep more set. The 0xAA fill shows that every byte was written.
    for (const Case c : {Case{false, true}, Case{true, false}}) {
        if (c.started)
            source.Start();
        source.SetEnabled(c.enabled);
        std::memset(header->lpData, 0xAA, 500);
        header->dwBufferLength = 500;
        EXPECT_EQ(load(source, header, more), 500u);
        EXPECT_TRUE(more) << "the chain keeps running";
        EXPECT_EQ(Bytes(header->lpData, header->lpData + 500), Bytes(500, 0));
    }
    // The disabled pass did not advance the position, so the first enabled load hands on the
    // stream's first 500 bytes.
    source.SetEnabled(true);
    header->dwBufferLength = 500;
    EXPECT_EQ(load(source, header, more), 500u);
    EXPECT_EQ(Bytes(header->lpData, header->lpData + 500),
              Bytes(stream.begin(), stream.begin() + 500))
        << "reading resumes where the stream starts";
    source.Close();
    engine::FreeWaveHdr(header);
}

TEST_F(MpegChainTest, AnotherFileWhileTheChainReadsIsRefused) {
    writeBytes(folder / "a.mp3", frames(20));
    writeBytes(folder / "b.mp3", frames(20));
    TMMMPEGFile source;
    source.SetFileName((folder / "a.mp3").string());
    source.Open();
    // Setting the name that is already open is allowed while open. A different name is refused
    // with the property text, and the old name is kept.
    EXPECT_NO_THROW(source.SetFileName((folder / "a.mp3").string()));
    try {
        source.SetFileName((folder / "b.mp3").string());
        ADD_FAILURE() << "changed while open";
    } catch (const EMMMpegError& e) {
        EXPECT_STREQ(e.what(), "Change to property while device was open");
    }
    EXPECT_EQ(source.FileName(), (folder / "a.mp3").string());
    source.Close();
    // After Close, the change is accepted.
    source.SetFileName((folder / "b.mp3").string());
    EXPECT_EQ(source.FileName(), (folder / "b.mp3").string());
}

} // namespace
