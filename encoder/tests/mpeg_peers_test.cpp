// Index files of real MP3 files made by lame and ffmpeg, checked against the
// frame positions ffprobe reports for the same files.
#include "encoder/frame_index.h"
#include "encoder/mpeg_errors.h"
#include "encoder/mpeg_stream.h"
#include "encoder/tests/mpeg_fixtures.h"
#include "platform/clock.h"
#include "platform/testing/test_home.h"

#include <gtest/gtest.h>

#include <random>

namespace {
using namespace encoder;
using namespace mpegtest;
namespace fs = std::filesystem;

class MpegPeers : public ::testing::Test {
protected:
    void SetUp() override { m_folder = scratchDir(); }

    // Writes the index and checks every offset against ffprobe's frame
    // positions. ffprobe leaves out a leading tag frame (lame's "Xing" or
    // "Info" frame), which is a frame of the stream for us: skipped says
    // how many of our frames it does not list.
    Mfi indexAndCompare(const fs::path& mp3, int skipped) {
        TMMMpeg mpeg;
        mpeg.SetFileName(mp3.string());
        const int64_t first = mpeg.Info().FirstFrame;
        WriteMfiFile(mpeg, mp3, nullptr);
        const Mfi mfi = readMfi(MfiFileName(mp3));
        const std::vector<int64_t> probed = ffprobeFramePositions(mp3);
        EXPECT_EQ(mfi.frames, int(probed.size()) + skipped) << mp3;
        EXPECT_EQ(mfi.offsets.size(), std::size_t((mfi.frames + 49) / 50)) << mp3;
        for (std::size_t entry = 0; entry < mfi.offsets.size(); ++entry) {
            const std::size_t frame = entry * 50;
            if (frame < std::size_t(skipped))
                continue;
            if (frame - std::size_t(skipped) >= probed.size())
                break;
            EXPECT_EQ(first + mfi.offsets[entry], probed[frame - std::size_t(skipped)])
                << mp3 << " entry " << entry;
        }
        if (skipped == 0 && !probed.empty()) {
            EXPECT_EQ(first, probed[0]) << mp3;
        }
        return mfi;
    }

    fs::path m_folder;
    platform::ManualClock m_clock;
    platform::ScopedClock m_useClock{m_clock};
};

TEST_F(MpegPeers, LameStreamOfThousandFramesGivesTheExpectedHeaderAndFfprobesPositions) {
    const fs::path mp3 =
        lameMp3(m_folder, "cbr", samplesForFrames(1000), 44100, {"-t", "-b", "128"});
    ASSERT_EQ(ffprobeFramePositions(mp3).size(), 1000u) << "lame made another length than planned";
    const Mfi mfi = indexAndCompare(mp3, 0);
    EXPECT_EQ(mfi.sampleRate, 44100);
    EXPECT_EQ(mfi.layer, 3);
    EXPECT_TRUE(mfi.mode == smStereo || mfi.mode == smJointStereo) << mfi.mode;
    EXPECT_EQ(mfi.frames, 1000);
    EXPECT_EQ(mfi.time, 26122);
    EXPECT_EQ(mfi.bitRate, 128);
    ASSERT_EQ(mfi.offsets.size(), 20u);
    const std::vector<int64_t> probed = ffprobeFramePositions(mp3);
    EXPECT_EQ(mfi.offsets[1], probed[50] - probed[0]) << "the length of frames 0 to 49";
}

TEST_F(MpegPeers, Id3TagOfThousandBytesLeavesTheOffsetsCountedFromTheFirstFrame) {
    const fs::path plain =
        lameMp3(m_folder, "plain", samplesForFrames(300), 44100, {"-t", "-b", "128"});
    Bytes tagged = id3Tag(1000);
    append(tagged, readBytes(plain));
    const fs::path mp3 = m_folder / "tagged.mp3";
    writeBytes(mp3, tagged);
    const Mfi plainIndex = indexAndCompare(plain, 0);
    const Mfi taggedIndex = indexAndCompare(mp3, 0);
    EXPECT_EQ(ffprobeFramePositions(mp3).front(), 1000);
    EXPECT_EQ(taggedIndex.offsets, plainIndex.offsets);
    EXPECT_EQ(taggedIndex.frames, plainIndex.frames);
}

TEST_F(MpegPeers, LowSamplingFrequencyRecordsTheMpegOneRateAndPlaysAtItsOwn) {
    const fs::path mp3 = lameMp3(m_folder, "lsf", 22050 * 7, 22050, {"-t", "-b", "64"});
    MpegStream stream;
    ASSERT_EQ(stream.Open(mp3.string()), 0);
    TMpegInfo info;
    stream.GetInfo(info);
    EXPECT_EQ(info.Version, v2LSF);
    EXPECT_EQ(info.PlayBackRate, 22050);
    stream.Close();
    const Mfi mfi = indexAndCompare(mp3, 0);
    EXPECT_EQ(mfi.sampleRate, 44100);
    EXPECT_EQ(mfi.bitRate, 64);
    EXPECT_NEAR(mfi.time, 7000, 120);
}

TEST_F(MpegPeers, VariableStreamWithXingTagReportsBitRateZeroAndCountsTheTagFrame) {
    const fs::path mp3 = lameMp3(m_folder, "vbr", 44100 * 20, 44100, {"-V", "2"});
    const Mfi mfi = indexAndCompare(mp3, 1);
    EXPECT_EQ(mfi.bitRate, 0);
    EXPECT_NEAR(mfi.time, 20000, 100);
}

TEST_F(MpegPeers, ConstantStreamWithInfoTagKeepsItsBitRate) {
    const fs::path mp3 = lameMp3(m_folder, "info", 44100 * 5, 44100, {"-b", "192"});
    const Mfi mfi = indexAndCompare(mp3, 1);
    EXPECT_EQ(mfi.bitRate, 192);
}

TEST_F(MpegPeers, FortyNineAndFiftyOneFramesGiveOneAndTwoOffsets) {
    for (const int frames : {49, 51}) {
        const fs::path mp3 = lameMp3(m_folder, "f" + std::to_string(frames),
                                     samplesForFrames(frames), 44100, {"-t", "-b", "128"});
        ASSERT_EQ(ffprobeFramePositions(mp3).size(), std::size_t(frames));
        const Mfi mfi = indexAndCompare(mp3, 0);
        EXPECT_EQ(mfi.frames, frames);
        EXPECT_EQ(mfi.offsets.size(), frames == 49 ? 1u : 2u);
        EXPECT_EQ(mfi.offsets[0], 0);
    }
}

TEST_F(MpegPeers, MpegTwoLayerTwoFramesAreWalkedWhole) {
    const fs::path wav = m_folder / "in.wav";
    writeWav(wav, 22050 * 6, 22050, 2);
    const fs::path mp2 = m_folder / "lsf.mp2";
    ASSERT_EQ(runProgram({"ffmpeg", "-v", "error", "-y", "-i", wav.string(), "-c:a", "mp2", "-b:a",
                          "64k", mp2.string()})
                  .exitCode,
              0);
    const Mfi mfi = indexAndCompare(mp2, 0);
    EXPECT_EQ(mfi.layer, 2);
    EXPECT_EQ(mfi.sampleRate, 44100);
    EXPECT_NEAR(mfi.time, 6000, 120) << "each frame plays 1152 samples at 22050 Hz";
}

TEST_F(MpegPeers, WaveFileWrappingMp3IsIndexedFromItsDataChunk) {
    const fs::path mp3 =
        lameMp3(m_folder, "wrapped", samplesForFrames(120), 44100, {"-t", "-b", "128"});
    const fs::path wav = m_folder / "wrapped.wav";
    ASSERT_EQ(runProgram({"ffmpeg", "-v", "error", "-y", "-i", mp3.string(), "-c:a", "copy", "-f",
                          "wav", wav.string()})
                  .exitCode,
              0);
    const Mfi plain = indexAndCompare(mp3, 0);
    const Mfi wrapped = indexAndCompare(wav, 0);
    EXPECT_EQ(wrapped.frames, plain.frames);
    EXPECT_EQ(wrapped.offsets, plain.offsets);
}

TEST_F(MpegPeers, EveryFrameOfAProtectedLameStreamPassesItsCrc) {
    const fs::path mp3 = lameMp3(m_folder, "crc", 44100 * 3, 44100, {"-t", "-p", "-b", "128"});
    const Bytes bytes = readBytes(mp3);
    std::size_t checked = 0;
    for (std::size_t at = 0; at + 4 <= bytes.size();) {
        THeader header;
        ASSERT_TRUE(header.Decode(HeaderWord(&bytes[at]))) << at;
        ASSERT_TRUE(header.Protected());
        ASSERT_LE(at + std::size_t(header.FrameLength()), bytes.size());
        const std::span<const uint8_t> frame(&bytes[at], std::size_t(header.FrameLength()));
        EXPECT_TRUE(header.CheckCrc(frame)) << "frame at " << at;
        Bytes damaged(frame.begin(), frame.end());
        damaged[10] ^= 0x20;
        EXPECT_FALSE(header.CheckCrc(damaged)) << "frame at " << at;
        at += std::size_t(header.FrameLength());
        ++checked;
    }
    EXPECT_GT(checked, 100u);
}

// Cut streams and broken tags leave junk before the first frame; headers
// that turn up in it by chance (planted here, one reaching into the audio)
// must not fix the stream.
TEST_F(MpegPeers, JunkBeforeTheFirstFrameIsPassedOverAsFfprobeDoes) {
    const fs::path plain =
        lameMp3(m_folder, "plain", samplesForFrames(194), 44100, {"-t", "-b", "128"});
    std::mt19937 random(46);
    Bytes junk(3000);
    for (uint8_t& b : junk)
        b = uint8_t(random());
    for (const std::size_t at : {700u, 2500u, 2800u}) {
        const uint32_t word = mp3Word();
        for (int i = 0; i < 4; ++i)
            junk[at + std::size_t(i)] = uint8_t(word >> (24 - 8 * i));
    }
    Bytes bytes = junk;
    append(bytes, readBytes(plain));
    const fs::path mp3 = m_folder / "junk.mp3";
    writeBytes(mp3, bytes);
    ASSERT_EQ(ffprobeFramePositions(mp3).size(), 194u);
    const Mfi clean = indexAndCompare(plain, 0);
    const Mfi mended = indexAndCompare(mp3, 0);
    EXPECT_EQ(mended.frames, 194);
    EXPECT_EQ(mended.time, clean.time);
    EXPECT_EQ(mended.offsets, clean.offsets);
}

// Index files of stored MP3 files against the index files the encoder tool
// wrote for them (encoder/tests/data/make_index_fixtures.sh): the players
// read these bytes, so however the scan is made faster they stay the same.
// The scan does not wait on the clock, and ffprobe still finds every frame.
TEST_F(MpegPeers, StoredFilesGetTheirReferenceIndexByteForByte) {
    struct Case {
        const char* name;
        int skipped; // leading tag frame that ffprobe does not list
        int frames;
    };
    const Case cases[] = {
        {"index_clean", 0, 116},
        {"index_junk", 0, 116}, // 3000 bytes of junk with false headers first
        {"index_vbr", 1, 156},  // "Xing" frame
    };
    const fs::path data = platform::testsupport::sourceDir() / "encoder" / "tests" / "data";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path mp3 = m_folder / (std::string(c.name) + ".mp3");
        fs::copy_file(data / mp3.filename(), mp3);
        const int64_t before = m_clock.microseconds();
        const Mfi mfi = indexAndCompare(mp3, c.skipped);
        EXPECT_EQ(m_clock.microseconds(), before) << "the scan waited";
        EXPECT_EQ(mfi.frames, c.frames);
        const Bytes reference = readBytes(data / (std::string(c.name) + ".mfi"));
        ASSERT_FALSE(reference.empty());
        EXPECT_EQ(readBytes(MfiFileName(mp3)), reference);
    }
}

// MPEG 2.5 (8 kHz here) is not read: its headers lack the twelfth sync bit,
// and what looks like a header inside its frames is never confirmed, so the
// file gets no index instead of one false frame.
TEST_F(MpegPeers, MpegTwoAndAHalfFileHasNoValidHeader) {
    const fs::path mp3 = lameMp3(m_folder, "low", 8000 * 10, 8000, {"-t", "-b", "32"});
    ASSERT_GT(ffprobeFramePositions(mp3).size(), 100u);
    TMMMpeg mpeg;
    try {
        mpeg.SetFileName(mp3.string());
        ADD_FAILURE() << "opened with " << mpeg.Info().Frames << " frames";
    } catch (const EMMMpegError& e) {
        EXPECT_STREQ(e.what(), "No valid mpeg header found");
    }
    EXPECT_THROW(WriteMfiFile(mpeg, mp3, nullptr), EMMMpegError);
    EXPECT_FALSE(fs::exists(MfiFileName(mp3)));
}

} // namespace
