// Frame index files: the byte layout, the offsets of every 50th frame, and
// that writing one never leaves a broken index or an open file behind.
#include "encoder/frame_index.h"
#include "encoder/mpeg_errors.h"
#include "encoder/tests/mpeg_fixtures.h"
#include "platform/clock.h"
#include "platform/volume.h"

#include <gtest/gtest.h>

namespace {
using namespace encoder;
using namespace mpegtest;
namespace fs = std::filesystem;

// On a manual clock, so nothing in an index write can wait for real time.
class FrameIndexTest : public ::testing::Test {
protected:
    platform::ManualClock m_clock;
    platform::ScopedClock m_useClock{m_clock};
};

// Multi-byte fields are little-endian: 48000 gives 0x80 0xBB, 384 gives 0x80 0x01, and the offset
// -2 gives 0xFE 0xFF 0xFF 0xFF. The header size of 38 is 16 signature bytes plus 2+2+4+1+1+2+4+4+2
// for the fields that follow.
TEST_F(FrameIndexTest, FileBytesFollowTheLayoutFieldByField) {
    const TMfiHeader header{48000, 2, 3, 0x01020304, 0x0A0B0C0D, 384};
    const int32_t offsets[] = {0, 0x11223344, -2};
    const Bytes bytes = MfiFileBytes(header, offsets);
    const Bytes expected = {'M',  'P',  '3',  ' ',  'f',  'i',  'l',  'e',  ' ',  'i',  'n',  'f',
                            'o',  0x0D, 0x0A, 0x1A, 0x00, 0x01, // version 256
                            38,   0,                            // header size
                            0x80, 0xBB, 0x00, 0x00,             // 48000
                            2,                                  // layer
                            3,                                  // mode
                            50,   0,                            // frames per entry
                            0x04, 0x03, 0x02, 0x01,             // frames
                            0x0D, 0x0C, 0x0B, 0x0A,             // time
                            0x80, 0x01,                         // 384 kbit/s
                            0,    0,    0,    0,    0x44, 0x33, 0x22, 0x11, 0xFE, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(bytes, expected);
}

TEST_F(FrameIndexTest, IndexFileIsNamedAfterTheMp3File) {
    // The last extension is replaced whatever its case, a name without one gets ".mfi" appended,
    // and a dot in a folder name is left alone.
    EXPECT_EQ(MfiFileName("/card/temp.mp3"), fs::path("/card/temp.mfi"));
    EXPECT_EQ(MfiFileName("/card/TEMP.MP3"), fs::path("/card/TEMP.mfi"));
    EXPECT_EQ(MfiFileName("/card.d/show"), fs::path("/card.d/show.mfi"));
    EXPECT_EQ(MfiFileName("/card/a.b.mp3"), fs::path("/card/a.b.mfi"));
}

TEST_F(FrameIndexTest, ThousandFramesGiveTwentyOffsetsCountedFromTheFirstFrame) {
    const fs::path mp3 = scratchDir() / "show.mp3";
    // A tag comes before the frames, yet the offsets are counted from the first frame, so the
    // first offset must be 0.
    Bytes file = id3Tag(1000);
    append(file, frames(1000));
    writeBytes(mp3, file);
    TMMMpeg mpeg;
    std::vector<int32_t> percents;
    const TMfiHeader written = WriteMfiFile(mpeg, mp3, [&](int32_t p) { percents.push_back(p); });

    const Mfi mfi = readMfi(MfiFileName(mp3));
    ASSERT_TRUE(mfi.complete);
    EXPECT_EQ(mfi.signature, std::string("MP3 file info\r\n\x1A", 16));
    EXPECT_EQ(mfi.version, 256);
    EXPECT_EQ(mfi.headerSize, 38);
    EXPECT_EQ(mfi.sampleRate, 44100);
    EXPECT_EQ(mfi.layer, 3);
    EXPECT_EQ(mfi.mode, smJointStereo);
    EXPECT_EQ(mfi.framesPerEntry, 50);
    EXPECT_EQ(mfi.frames, 1000);
    // Time is in milliseconds: 1000 frames × 1152 samples / 44100 Hz = 26.122 s.
    EXPECT_EQ(mfi.time, 26122);
    EXPECT_EQ(mfi.bitRate, 128);
    const std::vector<int64_t> lengths = frameLengths(1000);
    ASSERT_EQ(mfi.offsets.size(), 20u);
    int64_t before = 0;
    // Offset k must equal the summed lengths of the 50·k frames before it.
    for (std::size_t i = 0; i < 1000; ++i) {
        if (i % 50 == 0) {
            EXPECT_EQ(mfi.offsets[i / 50], before) << "frame " << i;
        }
        before += lengths[i];
    }
    EXPECT_EQ(mfi.offsets[1], 50 * 417 + 17) << "the length of frames 0 to 49";
    EXPECT_EQ(written, (TMfiHeader{44100, 3, smJointStereo, 1000, 26122, 128}));
    // The callback runs once per frame, with non-decreasing percentages that end at 100.
    ASSERT_EQ(percents.size(), 1000u);
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_EQ(percents.back(), 100);
    // An empty name means WriteMfiFile closed the file it opened in the caller's object.
    EXPECT_EQ(mpeg.FileName(), "") << "the MP3 file must not stay open";
}

TEST_F(FrameIndexTest, OneOffsetForEveryFiftyFramesBegun) {
    const struct {
        int frames;
        std::size_t offsets;
    } cases[] = {{1, 1}, {49, 1}, {50, 1}, {51, 2}, {100, 2}, {101, 3}};
    const fs::path folder = scratchDir();
    for (const auto& c : cases) {
        const fs::path mp3 = folder / ("f" + std::to_string(c.frames) + ".mp3");
        writeBytes(mp3, frames(c.frames));
        TMMMpeg mpeg;
        WriteMfiFile(mpeg, mp3, nullptr);
        const Mfi mfi = readMfi(MfiFileName(mp3));
        EXPECT_EQ(mfi.frames, c.frames);
        EXPECT_EQ(mfi.offsets.size(), c.offsets) << c.frames << " frames";
    }
}

TEST_F(FrameIndexTest, FileWithoutFramesKeepsTheOldIndexAndIsClosed) {
    const fs::path folder = scratchDir();
    const fs::path mp3 = folder / "broken.mp3";
    // 6000 zero bytes hold no frame header, and the old index must survive the failed write byte
    // for byte.
    writeBytes(mp3, Bytes(6000, 0));
    const Bytes old = {1, 2, 3};
    writeBytes(MfiFileName(mp3), old);
    TMMMpeg mpeg;
    try {
        WriteMfiFile(mpeg, mp3, nullptr);
        ADD_FAILURE();
    } catch (const EMMMpegError& e) {
        EXPECT_STREQ(e.what(), "No valid mpeg header found");
    }
    EXPECT_EQ(readBytes(MfiFileName(mp3)), old);

    // A first frame cut short opens but holds no whole frame.
    Bytes cut = frame(mp3Word());
    cut.resize(200);
    writeBytes(mp3, cut);
    EXPECT_THROW(WriteMfiFile(mpeg, mp3, nullptr), EMMMpegError);
    EXPECT_EQ(readBytes(MfiFileName(mp3)), old);
    EXPECT_EQ(mpeg.FileName(), "");
    // Any name in the folder that starts with '.' counts here as a leftover temporary file.
    for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_NE(entry.path().filename().string().front(), '.') << "temporary file left behind";
}

TEST_F(FrameIndexTest, RemovableAndFixedVolumesGiveTheSameIndex) {
    const fs::path folder = scratchDir();
    const fs::path mp3 = folder / "card.mp3";
    Bytes file = frames(333);
    // A second run of frames with another header word makes the file mixed, 333 + 77 = 410 frames.
    append(file, frames(77, headerWord(v1, 3, 14, 0)));
    writeBytes(mp3, file);
    Bytes indexes[2];
    for (int removable = 0; removable < 2; ++removable) {
        // The hook reports only the volume kind; its first member stays null, as in the bit stream
        // tests.
        platform::setVolumeHooks({nullptr, [removable](const fs::path&) {
                                      return removable ? platform::VolumeKind::Removable
                                                       : platform::VolumeKind::Fixed;
                                  }});
        TMMMpeg mpeg;
        WriteMfiFile(mpeg, mp3, nullptr);
        indexes[removable] = readBytes(MfiFileName(mp3));
    }
    // Resets the hooks before the checks, so a failed expectation cannot leave them set for later
    // tests.
    platform::setVolumeHooks({});
    EXPECT_EQ(indexes[0], indexes[1]);
    EXPECT_EQ(readMfi(MfiFileName(mp3)).frames, 410);
}

} // namespace
