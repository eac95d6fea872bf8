// The encoding sink: raw and encoded output, the open failure, disk space
// and the property guards.
#include "encoder/mm_bin_file.h"

#include "encoder/kodra_binding.h"
#include "encoder/tests/mpeg_fixtures.h"
#include "engine/mm_wave_file.h"
#include "engine/wave_io.h"
#include "platform/volume.h"

#include <gtest/gtest.h>

namespace encoder {
namespace {

namespace fs = std::filesystem;
using mpegtest::Bytes;

// Each test reads in.wav through a TMMWaveFile source into the TMMBinaryFile sink under test, with
// the codec library path already set for the encoding tests.
class BinaryFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = mpegtest::scratchDir();
        wav = dir / "in.wav";
        mpegtest::writeWav(wav, 44100, 44100, 2);
        source.Wave()->SetFileName(wav.string());
        sink.SetInput(&source);
        SetCodecLibraryFile(KODRA_LIBRARY_FILE);
    }
    void TearDown() override {
        // Closing first, then clearing hooks and the library, leaves no open sink or loaded codec
        // for the next test, even after an early failure.
        sink.Close();
        platform::setVolumeHooks({});
        FreeCodecLibrary();
        SetCodecLibraryFile({});
    }

    // Reads the whole source through the sink as the trigger would.
    void pumpAll(int32_t bufferBytes = 4096) {
        source.Open();
        source.Start();
        engine::PWaveHdr header = engine::AllocWaveHdr(bufferBytes);
        bool more = true;
        // Every pass asks for the full buffer again. The loop ends when a load records nothing or
        // reports no more data.
        while (more) {
            header->dwBufferLength = uint32_t(bufferBytes);
            source.BufferLoad(header, more);
            if (header->dwBytesRecorded == 0)
                break;
            sink.BufferReady(header);
        }
        engine::FreeWaveHdr(header);
        source.Close();
    }

    // Returns only the wave file's sample data, without its header, for comparison with raw
    // output.
    Bytes sampleBytes() {
        engine::PWaveIOInfo info;
        EXPECT_EQ(engine::OpenWaveInfo(info, wav.string(), engine::WaveModeFile), 0);
        EXPECT_EQ(engine::ReopenWaveForRead(info.get()), 0);
        Bytes data(std::size_t(info->BytesLeft));
        EXPECT_EQ(engine::ReadWaveData(info.get(), data.data(), int32_t(data.size())),
                  int32_t(data.size()));
        engine::FreeWaveInfo(info);
        return data;
    }

    fs::path dir, wav;
    engine::TMMWaveFile source;
    TMMBinaryFile sink;
};

TEST_F(BinaryFileTest, RawOutputWithoutEncodingIsThePcmExactlyWithNoHeader) {
    const fs::path out = dir / "out.raw";
    sink.SetFileName(out.string());
    sink.Open();
    ASSERT_TRUE(sink.OutputOpened());
    sink.Start();
    pumpAll(1000); // not a multiple of anything the file has
    sink.Close();
    // The raw file must hold exactly these bytes and nothing else.
    EXPECT_EQ(mpegtest::readBytes(out), sampleBytes());
}

TEST_F(BinaryFileTest, EncodedOutputIsAnMp3FileThatMpg123Decodes) {
    const fs::path out = dir / "out.mp3";
    sink.SetFileName(out.string());
    sink.SetEncodeMP3(true);
    sink.SetOutputFormat(OutputFormat{44100, 2, 112000});
    int opens = 0, closes = 0;
    sink.OnOpen = [&](engine::TObject*) { ++opens; };
    sink.OnClose = [&](engine::TObject*) { ++closes; };
    sink.Open();
    sink.Start();
    pumpAll();
    sink.Close();
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(sink.WriteFailed());
    // One second at 1152 samples a frame, plus the encoder's delay: the flush
    // must have written the last frames.
    const std::vector<int64_t> frames = mpegtest::ffprobeFramePositions(out);
    // 44100 / 1152 ≈ 38.3, so at least 39 frames.
    EXPECT_GE(frames.size(), 39u);
    const fs::path decoded = dir / "decoded.wav";
    const mpegtest::ProgramResult r =
        mpegtest::runProgram({"mpg123", "-q", "-w", decoded.string(), out.string()});
    EXPECT_EQ(r.exitCode, 0);
    // More than one second of 16-bit stereo, 44100 × 4 bytes, must come back from the decoder.
    EXPECT_GT(fs::file_size(decoded), 44100u * 4u);
}

TEST_F(BinaryFileTest, MissingCodecLibraryFailsTheOpenWithTheFileNameAndLeavesItClosed) {
    SetCodecLibraryFile(dir / "missing" / "libkodra.so");
    const fs::path out = dir / "out.mp3";
    sink.SetFileName(out.string());
    sink.SetEncodeMP3(true);
    try {
        sink.Open();
        FAIL() << "open succeeded without a codec library";
    } catch (const EMMBinaryFileError& e) {
        // The exception names the output file, not the missing library.
        EXPECT_EQ(std::string(e.what()), "Unable to create \"" + out.string() + "\"");
    }
    EXPECT_FALSE(sink.OutputOpened());
    EXPECT_FALSE(CodecLibraryLoaded());
}

TEST_F(BinaryFileTest, UncreatableOutputFailsTheOpen) {
    const fs::path out = dir / "no-folder" / "out.raw";
    sink.SetFileName(out.string());
    EXPECT_THROW(sink.Open(), EMMBinaryFileError);
    EXPECT_FALSE(sink.OutputOpened());
}

TEST_F(BinaryFileTest, BufferIsRefusedWhenTheDriveLacksItsSizePlusTheReserve) {
    struct Case {
        uint64_t free;
        bool written;
    };
    // 4096 + 10240 = 14336 bytes must be free.
    for (const Case c : {Case{14000, false}, Case{14336, true}}) {
        const fs::path out = dir / ("out" + std::to_string(c.free) + ".raw");
        sink.SetFileName(out.string());
        sink.Open();
        sink.Start();
        // The hook is set after Open and Start, so it governs only the buffer write. 14000 is
        // refused and exactly 14336 passes, so free space equal to the need is enough.
        platform::setVolumeHooks(
            {[&](const fs::path&) {
                 return std::optional<platform::DiskSpace>(platform::DiskSpace{c.free, 1u << 30});
             },
             {}});
        engine::PWaveHdr header = engine::AllocWaveHdr(4096);
        header->dwBytesRecorded = 4096;
        sink.BufferReady(header);
        engine::FreeWaveHdr(header);
        platform::setVolumeHooks({});
        EXPECT_EQ(sink.WriteFailed(), !c.written) << c.free;
        EXPECT_EQ(sink.OutputOpened(), c.written) << "a refused buffer closes the sink";
        // A refused buffer writes nothing, leaving the file at 0 bytes.
        EXPECT_EQ(fs::file_size(out), c.written ? 4096u : 0u);
        sink.Close();
    }
}

TEST_F(BinaryFileTest, FileNameAndTypeAreGuardedWhileOpen) {
    const fs::path out = dir / "out.raw";
    sink.SetFileName(out.string());
    sink.Open();
    // Setting the same name or type while open is allowed; only a change throws.
    EXPECT_NO_THROW(sink.SetFileName(out.string()));
    EXPECT_THROW(sink.SetFileName((dir / "other.raw").string()), EMMBinaryFileError);
    EXPECT_NO_THROW(sink.SetFileType(ftRAW));
    EXPECT_THROW(sink.SetFileType(ftWAV), EMMBinaryFileError);
    sink.Close();
    EXPECT_NO_THROW(sink.SetFileName((dir / "other.raw").string()));
}

TEST_F(BinaryFileTest, WaveOutputOfAnEncodingCarriesTheLayer3Format) {
    const fs::path out = dir / "out.wav";
    sink.SetFileName(out.string());
    sink.SetFileType(ftWAV);
    sink.SetEncodeMP3(true);
    sink.SetOutputFormat(OutputFormat{44100, 2, 128000});
    sink.Open();
    sink.Start();
    pumpAll();
    sink.Close();
    engine::PWaveIOInfo info;
    ASSERT_EQ(engine::OpenWaveInfo(info, out.string(), engine::WaveModeFile), 0);
    EXPECT_EQ(info->Format.wFormatTag, 0x55);
    // 128000 bit/s / 8 = 16000 bytes a second.
    EXPECT_EQ(info->Format.nAvgBytesPerSec, 16000u);
    EXPECT_EQ(info->Format.cbSize, 12);
    engine::FreeWaveInfo(info);
}

TEST(MpegLayer3Format, FieldsFollowRateAndBitRate) {
    struct Case {
        OutputFormat format;
        uint32_t avgBytes;
        uint16_t blockSize;
    };
    // avgBytes is the bit rate / 8, and each block size equals 144 × bit rate / rate, rounded
    // down. So 144 × 128000 / 44100 = 417.96 gives 417, and 144 × 56000 / 22050 = 365.7 gives 365.
    for (const Case c :
         {Case{{44100, 2, 128000}, 16000, 417}, Case{{22050, 1, 56000}, 7000, 365},
          Case{{44100, 2, 112000}, 14000, 365}, Case{{22050, 2, 64000}, 8000, 417}}) {
        const engine::WaveFormatBlock b = MakeMpegLayer3Format(c.format);
        EXPECT_EQ(b.Format.wFormatTag, 0x55);
        EXPECT_EQ(b.Format.nChannels, c.format.Channels);
        EXPECT_EQ(b.Format.nSamplesPerSec, uint32_t(c.format.SampleRate));
        EXPECT_EQ(b.Format.nAvgBytesPerSec, c.avgBytes) << c.format.BitRate;
        EXPECT_EQ(b.Format.nBlockAlign, 1);
        EXPECT_EQ(b.Format.wBitsPerSample, 0);
        ASSERT_EQ(b.Extra.size(), 12u);
        // The block size sits at bytes 6 and 7, low byte first; the other bytes are the same for
        // every case.
        const Bytes expected{
            1, 0, 2,    0,   0, 0, uint8_t(c.blockSize & 0xFF), uint8_t(c.blockSize >> 8),
            1, 0, 0x71, 0x05};
        EXPECT_EQ(b.Extra, expected);
    }
}

} // namespace
} // namespace encoder
