// The wave object: opening, the play list, reading, positions, memory waves,
// creating files and assignment. Saving is in mm_wave_save_test.cpp.
#include "engine/class_errors.h"
#include "engine/mm_filer.h"
#include "engine/mm_wave.h"
#include "engine/tests/wave_fixtures.h"
#include "engine/tests/wave_object_fixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
using namespace engine;
using namespace wavetest;
namespace fs = std::filesystem;

// Every file of these tests goes into one scratch folder obtained from scratchDir.
fs::path dir() {
    return scratchDir("wave_object");
}

/// A 16-bit stereo wave of `frames` numbered frames at 8000 Hz.
fs::path numberedWave(const std::string& name, int frames) {
    // Each frame carries its own number, so frameNumbers can tell which frames a read returned;
    // 16-bit stereo makes a frame 4 bytes, so 1000 frames are 4000 data bytes.
    const fs::path p = dir() / name;
    // EXPECT rather than ASSERT because gtest's ASSERT macros can only be used in functions
    // returning void.
    EXPECT_EQ(writeWave(p, 16, 2, 8000, numberedFrames(frames)), WaveIOOk);
    return p;
}

// One play-list entry in frames; the defaulted == lets whole vectors of segments be compared with
// EXPECT_EQ.
struct Segment {
    int32_t start;
    int32_t length;
    bool operator==(const Segment&) const = default;
};

// Only Start and Length of each entry are taken, in play-list order; byte fields are checked
// directly where a test needs them.
std::vector<Segment> segments(const TMMWave& wave) {
    std::vector<Segment> out;
    for (int32_t i = 0; i < wave.PlayList().Count(); ++i)
        out.push_back({wave.PlayList().Cuts(i).Start, wave.PlayList().Cuts(i).Length});
    return out;
}

// gtest finds this overload and prints a failing Segment as (start, length) instead of its raw
// bytes.
void PrintTo(const Segment& s, std::ostream* os) {
    *os << "(" << s.start << ", " << s.length << ")";
}

class WaveTest : public ::testing::Test {
protected:
    // Rebuilt for every test, since gtest makes a fresh fixture each time.
    fs::path thousand = numberedWave("thousand.wav", 1000);
    // The wave keeps only a pointer to this list, so it lives in the fixture and outlives the wave
    // declared inside each test.
    TMMCutList cuts;

    /// Gives the wave the thousand numbered frames and links `cuts` with these cuts.
    void load(TMMWave& wave, std::initializer_list<TMMCut> list) {
        wave.SetFileName(thousand.string());
        // AddCut appends to what the list already holds; a test calling load more than once must
        // Clear it first.
        for (const TMMCut& c : list)
            cuts.AddCut(c);
        wave.SetCutList(&cuts);
    }
};

// ---------------------------------------------------------------------------
// Play list

TEST_F(WaveTest, CutsLeaveTheRegionsBetweenThemAsSegments) {
    TMMWave wave;
    load(wave, {cut(100, 50), cut(300, 100)});
    // Cuts [100,150) and [300,400) leave [0,100), [150,300) and [400,1000); the second starts at
    // 150 × 4 = 600 bytes and is 150 × 4 = 600 bytes long, and the play length is 100 + 150 + 600
    // = 850 frames, or 3400 bytes.
    EXPECT_EQ(segments(wave), (std::vector<Segment>{{0, 100}, {150, 150}, {400, 600}}));
    const TMMCut& second = wave.PlayList().Cuts(1);
    EXPECT_EQ(second.StartBytes, 600);
    EXPECT_EQ(second.LengthBytes, 600);
    EXPECT_EQ(wave.GetPlaySamples(), 850);
    EXPECT_EQ(wave.GetPlayBytes(), 3400);
}

TEST_F(WaveTest, PlayListCases) {
    const struct {
        const char* what;
        int32_t start, end; // play range
        std::vector<TMMCut> cuts;
        std::vector<Segment> expected;
    } cases[] = {
        {"no cuts", 0, 1000, {}, {{0, 1000}}},
        {"range inside the file", 200, 700, {}, {{200, 500}}},
        {"range starting inside a cut starts at its end", 120, 1000, {cut(100, 50)}, {{150, 850}}},
        {"range starting on a cut's last sample", 149, 1000, {cut(100, 50)}, {{150, 850}}},
        {"range starting just after a cut", 150, 1000, {cut(100, 50)}, {{150, 850}}},
        {"range ending inside a cut", 0, 120, {cut(100, 50)}, {{0, 100}}},
        {"cut at the very start", 0, 1000, {cut(0, 10)}, {{10, 990}}},
        {"cut to the very end", 0, 1000, {cut(900, 100)}, {{0, 900}}},
        {"cut beyond the range is ignored", 0, 500, {cut(600, 10)}, {{0, 500}}},
        {"a cut covering everything leaves one empty segment",
         0,
         1000,
         {cut(0, 1000)},
         {{1000, 0}}},
        {"a range inside one cut leaves one empty segment", 300, 400, {cut(200, 500)}, {{400, 0}}},
        {"adjacent cuts", 0, 1000, {cut(100, 50), cut(150, 50)}, {{0, 100}, {200, 800}}},
        {"a nested cut does not bring cut audio back",
         0,
         1000,
         {cut(100, 300), cut(200, 10)},
         {{0, 100}, {400, 600}}},
        {"an overlapping cut does not bring cut audio back",
         0,
         1000,
         {cut(100, 300), cut(350, 100)},
         {{0, 100}, {450, 550}}},
        {"a cut of length 0 splits nothing off", 0, 1000, {cut(500, 0)}, {{0, 500}, {500, 500}}},
    };
    // Each case gets its own wave and cut list, so nothing carries over from the case before.
    for (const auto& c : cases) {
        TMMWave wave;
        wave.SetFileName(thousand.string());
        wave.SetEndPos(c.end);
        wave.SetStartPos(c.start);
        TMMCutList cuts;
        // Add stores the cuts exactly as listed, overlapping and nested ones included.
        for (const TMMCut& x : c.cuts)
            cuts.Add(x);
        wave.SetCutList(&cuts);
        // All cases share one test, so the message names the one that failed.
        EXPECT_EQ(segments(wave), c.expected) << c.what;
    }
}

TEST_F(WaveTest, AnUnsortedCutListIsUsedInListOrderWithoutReplaying) {
    TMMWave wave;
    load(wave, {cut(100, 10), cut(300, 10)});
    // Now the cut at 500 comes first: the first segment runs 0..500, the cut ends at 510, and the
    // cut at 300 lies before that, so 510..1000 is one segment of 490 frames.
    cuts.SetCut(0, 500, 10); // now behind its successor
    // Linked again so the wave takes up the edited cut.
    wave.SetCutList(&cuts);
    EXPECT_EQ(segments(wave), (std::vector<Segment>{{0, 500}, {510, 490}}))
        << "the cut at 300 lies in audio already played and is passed over";
}

TEST_F(WaveTest, ReadingReturnsExactlyTheFramesOfTheSegments) {
    const std::vector<int> expected = join({range(0, 100), range(150, 300), range(400, 1000)});
    // 3 is less than one 4-byte frame and 65536 exceeds all 3400 play bytes, so reads split frames
    // and also take everything in one call.
    for (int32_t piece : {3, 400, 1000, 65536}) {
        TMMWave wave;
        // load appends to the fixture's list, which lives across loop runs, so it is emptied
        // first.
        cuts.Clear();
        load(wave, {cut(100, 50), cut(300, 100)});
        wave.OpenFile();
        EXPECT_EQ(wave.GetBytesLeft(), 3400);
        EXPECT_EQ(frameNumbers(readPlayList(wave, piece)), expected) << "pieces of " << piece;
        EXPECT_EQ(wave.GetBytesLeft(), 0);
        // The position counts play frames, not file frames, so it ends at 850 rather than 1000.
        EXPECT_EQ(wave.GetPosition(), 850);
    }
}

TEST_F(WaveTest, ACutCoveringEverythingReadsNothing) {
    TMMWave wave;
    load(wave, {cut(0, 1000)});
    wave.OpenFile();
    uint8_t buffer[16];
    // The only segment is {1000, 0}, so nothing can be read and the call reports -1, not 0.
    EXPECT_EQ(wave.ReadPlayData(buffer, 16), -1);
    EXPECT_EQ(wave.GetPlaySamples(), 0);
}

TEST_F(WaveTest, SetPositionSeeksAlongThePlayList) {
    TMMWave wave;
    load(wave, {cut(100, 50), cut(300, 100)});
    wave.OpenFile();
    // Positions count play frames: 100 is one past the first segment, so it lands on file frame
    // 150 with (850 - 100) × 4 = 3000 bytes left; 249 is the last frame of the second segment,
    // file frame 150 + 149 = 299 with 601 × 4 = 2404 bytes left; 250 jumps to frame 400.
    const struct {
        int32_t position;
        int firstFrame;
        int32_t bytesLeft;
    } cases[] = {{0, 0, 3400},     {99, 99, 3004},   {100, 150, 3000}, {120, 170, 2920},
                 {249, 299, 2404}, {250, 400, 2400}, {849, 999, 4}};
    for (const auto& c : cases) {
        wave.SetPosition(c.position);
        EXPECT_EQ(wave.GetBytesLeft(), c.bytesLeft) << "position " << c.position;
        uint8_t frame[4];
        // ASSERT so a short read stops before the frame bytes are compared.
        ASSERT_EQ(wave.ReadPlayData(frame, 4), 4) << "position " << c.position;
        EXPECT_EQ(frameNumbers(Bytes(frame, frame + 4)), std::vector<int>{c.firstFrame})
            << "position " << c.position;
        EXPECT_EQ(wave.GetPosition(), c.position + 1);
    }
    wave.SetPosition(5000);
    EXPECT_EQ(wave.GetBytesLeft(), 0) << "positions beyond the end are held at the end";
}

TEST_F(WaveTest, OpenFileContinuesAtThePositionSetBefore) {
    TMMWave wave;
    wave.SetFileName(thousand.string());
    wave.SetPosition(700);
    wave.OpenFile();
    EXPECT_EQ(frameNumbers(readPlayList(wave)), range(700, 1000));
    wave.CloseFile();
    EXPECT_EQ(wave.GetPosition(), 0) << "closing returns to the start";
    EXPECT_FALSE(wave.IsOpen());
}

TEST_F(WaveTest, AFileThatGivesOutEndsThePlayListWithOneZeroByte) {
    // 30000 frames are 120000 data bytes; starting at frame 20000, reads reach far past what
    // remains once the file is cut to 1000 bytes.
    const fs::path p = numberedWave("shrinks.wav", 30000);
    TMMWave wave;
    wave.SetFileName(p.string());
    wave.SetPosition(20000);
    wave.OpenFile();
    fs::resize_file(p, 1000);
    // The 0xEE fill shows which bytes a read actually stored.
    std::vector<uint8_t> buffer(100000, 0xEE);
    int32_t got = 0;
    int32_t last = 0;
    // Reads go on until the wave returns 0 or -1; last keeps the size of the final read that gave
    // data.
    while ((got = wave.ReadPlayData(buffer.data(), 4000)) > 0)
        last = got;
    EXPECT_EQ(last, 1);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(buffer[1], 0xEE) << "only one byte is stored";
    EXPECT_EQ(wave.GetBytesLeft(), 0);
    EXPECT_EQ(wave.GetPosition(), 30000) << "the position is the end of the play list";
}

TEST_F(WaveTest, AnEmptyRequestStoresNothing) {
    TMMWave wave;
    wave.SetFileName(thousand.string());
    wave.OpenFile();
    uint8_t guard = 0xEE;
    // A zero-length request returns 0 and must not touch the guard byte or the 1000 × 4 = 4000
    // bytes left.
    EXPECT_EQ(wave.ReadPlayData(&guard, 0), 0);
    EXPECT_EQ(guard, 0xEE);
    EXPECT_EQ(wave.GetBytesLeft(), 4000);
}

TEST_F(WaveTest, ReadPlaySamplesCountsFrames) {
    TMMWave wave;
    wave.SetFileName(thousand.string());
    wave.OpenFile();
    std::vector<uint8_t> buffer(400);
    // The count is in frames: 100 frames of 4 bytes fill the 400-byte buffer.
    EXPECT_EQ(wave.ReadPlaySamples(buffer.data(), 100), 100);
    EXPECT_EQ(frameNumbers(buffer), range(0, 100));
    TMMWave none;
    EXPECT_EQ(none.ReadPlaySamples(buffer.data(), 100), -1);
}

// ---------------------------------------------------------------------------
// Opening, properties and conversions

TEST_F(WaveTest, OpeningAFileDescribesIt) {
    TMMWave wave;
    wave.SetFileName(thousand.string());
    // The name is stored absolute and normalised, so the expected value is built the same way.
    EXPECT_EQ(wave.FileName(), fs::absolute(thousand).lexically_normal().string());
    // DataSize is in the time format's unit, frames by default, while FileSize is the whole file
    // in bytes, header included.
    EXPECT_EQ(wave.DataSize(), 1000);
    EXPECT_EQ(wave.FileSize(), int32_t(fs::file_size(thousand)));
    EXPECT_EQ(wave.BitLength(), 16);
    EXPECT_EQ(wave.Mode(), mStereo);
    EXPECT_EQ(wave.FormatTag(), 1);
    EXPECT_EQ(wave.FormatString(), "PCM");
    EXPECT_EQ(wave.SampleRate(), 8000);
    EXPECT_EQ(wave.GetStartPos(), 0);
    EXPECT_EQ(wave.GetEndPos(), 1000);
    EXPECT_FALSE(wave.IsEmpty());
}

TEST_F(WaveTest, WithoutAFileEverythingHasItsEmptyValue) {
    TMMWave wave;
    EXPECT_EQ(wave.GetStartPos(), -1);
    EXPECT_EQ(wave.GetEndPos(), -1);
    EXPECT_EQ(wave.GetPosition(), -1);
    EXPECT_EQ(wave.GetPlaySamples(), -1);
    EXPECT_EQ(wave.GetPlayLength(), -1);
    // With no format the wave still reports 11025 Hz.
    EXPECT_EQ(wave.SampleRate(), 11025);
    EXPECT_EQ(wave.FormatString(), "Unknown");
    EXPECT_EQ(wave.BitLength(), 0);
    EXPECT_EQ(wave.Mode(), mMono);
    EXPECT_EQ(wave.DataSize(), 0);
    EXPECT_TRUE(wave.IsEmpty());
    EXPECT_EQ(wave.PlayList().Count(), 0);
    uint8_t b[4];
    EXPECT_EQ(wave.ReadPlayData(b, 4), -1);
    EXPECT_EQ(wave.WriteData(b, 4), -1);
    wave.OpenFile(); // nothing to open
    EXPECT_FALSE(wave.IsOpen());
}

TEST_F(WaveTest, TimeFormatDecidesTheUnitOfPositions) {
    TMMWave wave;
    wave.SetFileName(thousand.string()); // 8000 Hz, 4 bytes a frame
    wave.SetEndPos(800);
    wave.SetTimeFormat(tfMillisecond);
    // 800 frames at 8000 Hz are 0.1 s, so 100 ms; the whole 1000-frame file is 125 ms.
    EXPECT_EQ(wave.GetEndPos(), 100);
    EXPECT_EQ(wave.DataSize(), 125);
    // 10 ms is 80 frames, which is 80 × 4 = 320 bytes.
    wave.SetStartPos(10);
    wave.SetTimeFormat(tfByte);
    EXPECT_EQ(wave.GetStartPos(), 320);
    // (800 - 80) × 4 = 2880 bytes between start and end.
    EXPECT_EQ(wave.GetPlayLength(), 2880);
    wave.SetTimeFormat(tfSample);
    EXPECT_EQ(wave.GetStartPos(), 80);
    // Changing the unit changes only how positions are given; the range stays frames 80..800.
    EXPECT_EQ(segments(wave), (std::vector<Segment>{{80, 720}}));
}

TEST_F(WaveTest, ThePlayRangeStaysInsideTheFile) {
    TMMWave wave;
    wave.SetFileName(thousand.string());
    // An end past the file is held at the last frame, a start past the end at the end, a negative
    // start at 0 and an end before the start at the start.
    wave.SetEndPos(5000);
    EXPECT_EQ(wave.GetEndPos(), 1000);
    wave.SetStartPos(2000);
    EXPECT_EQ(wave.GetStartPos(), 1000) << "not after the end";
    wave.SetStartPos(-5);
    EXPECT_EQ(wave.GetStartPos(), 0);
    wave.SetStartPos(600);
    wave.SetEndPos(100);
    EXPECT_EQ(wave.GetEndPos(), 600) << "not before the start";
}

TEST_F(WaveTest, AMissingFileRaisesOnlyWhenItMustExist) {
    TMMWave wave;
    wave.SetFileName(thousand.string());
    const std::string missing = (dir() / "missing.wav").string();
    // FileMustExist is on by default, so a missing file raises and the file loaded before stays.
    EXPECT_EQ(waveError([&] { wave.SetFileName(missing); }), "Error reading wave file");
    EXPECT_EQ(wave.DataSize(), 1000) << "the wave keeps its file";

    int changes = 0;
    wave.OnChange = [&](TObject*) { ++changes; };
    // With it off, a missing name is kept as the file name, with no data, position -1 and one
    // change reported.
    wave.SetFileMustExist(false);
    EXPECT_EQ(waveError([&] { wave.SetFileName(missing); }), "no error");
    EXPECT_EQ(wave.FileName(), missing);
    EXPECT_EQ(wave.DataSize(), 0);
    EXPECT_EQ(wave.GetPosition(), -1);
    EXPECT_EQ(changes, 1);
}

TEST_F(WaveTest, AnUnparsableFileIsAnInvalidWaveFile) {
    const fs::path p = dir() / "garbage.wav";
    writeBytes(p, Bytes(100, 'x'));
    TMMWave wave;
    wave.SetFileMustExist(false);
    // A file that exists but cannot be parsed raises even with FileMustExist off, and no name is
    // kept.
    EXPECT_EQ(waveError([&] { wave.SetFileName(p.string()); }), "Invalid wave file...");
    EXPECT_TRUE(wave.FileName().empty());
}

TEST_F(WaveTest, TheSameFileNameReopensOnlyAfterTheFileChanged) {
    const fs::path p = numberedWave("grows.wav", 100);
    TMMWave wave;
    int changes = 0;
    wave.OnChange = [&](TObject*) { ++changes; };
    wave.SetFileName(p.string());
    EXPECT_EQ(changes, 1);
    // Same name and unchanged size: the file is not reopened and no change is reported.
    wave.SetFileName(p.string());
    EXPECT_EQ(changes, 1) << "same name, same size";
    // Rewriting with 300 frames changes the file, so the same name now reopens it.
    ASSERT_EQ(writeWave(p, 16, 2, 8000, numberedFrames(300)), WaveIOOk);
    wave.SetFileName(p.string());
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(wave.DataSize(), 300);
}

TEST_F(WaveTest, AnEmptyNameFreesTheWave) {
    TMMWave wave;
    wave.SetFileName(thousand.string());
    int changes = 0;
    wave.OnChange = [&](TObject*) { ++changes; };
    // An empty name frees the file and play list with one change; freeing again has nothing to
    // announce.
    wave.SetFileName("");
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(wave.FileName().empty());
    EXPECT_EQ(wave.PlayList().Count(), 0);
    wave.FreeWave();
    EXPECT_EQ(changes, 1) << "freeing an empty wave announces nothing";
}

TEST_F(WaveTest, IOBufferSizeHasAFloor) {
    TMMWave wave;
    EXPECT_EQ(wave.IOBufferSize(), 32768);
    wave.SetIOBufferSize(4096);
    // 32768 by default; a smaller request is raised to the floor of 8192.
    EXPECT_EQ(wave.IOBufferSize(), 8192);
    wave.SetFileName(thousand.string());
    wave.OpenFile();
    // The size may change while the file is open, and reading still returns every frame.
    wave.SetIOBufferSize(65536);
    EXPECT_EQ(wave.IOBufferSize(), 65536);
    EXPECT_EQ(frameNumbers(readPlayList(wave)), range(0, 1000));
}

TEST_F(WaveTest, NoFadesCannotChangeWhileOpen) {
    TMMWave wave;
    wave.SetFileName(thousand.string());
    wave.SetNoFades(true);
    wave.OpenFile();
    EXPECT_EQ(waveError([&] { wave.SetNoFades(false); }), "Change to property while file was open");
    EXPECT_TRUE(wave.NoFades());
    wave.CloseFile();
    // The value could not change while open, so it is switched only after CloseFile.
    wave.SetNoFades(false);
    EXPECT_FALSE(wave.NoFades());
}

TEST_F(WaveTest, ObserversHearOfEveryChangeWithTheWave) {
    TMMWave wave;
    TMMObserver a, b;
    std::vector<void*> heard;
    a.OnNotify = [&](TMMObserver*, void* data) { heard.push_back(data); };
    b.OnNotify = [&](TMMObserver*, void* data) { heard.push_back(data); };
    wave.AddObserver(&a);
    wave.AddObserver(&b);
    wave.SetFileName(thousand.string());
    // Each observer gets the wave itself as its data, once per change.
    EXPECT_EQ(heard, (std::vector<void*>{&wave, &wave}));
    heard.clear();
    // Changes between BeginUpdate and EndUpdate are held and reported as one at EndUpdate, once to
    // each of the two observers.
    wave.BeginUpdate();
    wave.FreeWave();
    wave.SetFileName(thousand.string());
    EXPECT_TRUE(heard.empty());
    wave.EndUpdate();
    EXPECT_EQ(heard.size(), 2u) << "one change for the whole update";
}

// ---------------------------------------------------------------------------
// Play fades while reading

TEST_F(WaveTest, PlayFadesScaleWhatIsReadUnlessSwitchedOff) {
    const fs::path p = dir() / "loud.wav";
    Bytes data;
    // 100 mono 16-bit frames of 10000 make 200 bytes of data.
    for (int i = 0; i < 100; ++i)
        put16(data, 10000);
    ASSERT_EQ(writeWave(p, 16, 1, 8000, data), WaveIOOk);

    FadedWave wave;
    wave.SetFileName(p.string());
    // Two points ramp the gain from 0 at the first to 16384 at the second.
    wave.fades().Add(TMMFadePoint{0, 0, 0, 0, false});
    wave.fades().Add(TMMFadePoint{200, 16384, 16384, 16384, false});
    wave.OpenFile();
    Bytes faded = readPlayList(wave);
    ASSERT_EQ(faded.size(), 200u);
    // The ramp of the kernel tests: from 0 to just short of unity.
    EXPECT_EQ(faded[0] | faded[1] << 8, 0);
    EXPECT_EQ(faded[2] | faded[3] << 8, 100);
    EXPECT_EQ(faded[198] | faded[199] << 8, 9849);
    wave.CloseFile();

    // NoFades may only change while the file is closed, so each switch follows a CloseFile.
    wave.SetNoFades(true);
    wave.OpenFile();
    EXPECT_EQ(readPlayList(wave), data);
    wave.CloseFile();

    wave.SetNoFades(false);
    wave.fades().Delete(1);
    wave.OpenFile();
    EXPECT_EQ(readPlayList(wave), data) << "one point is no fade";
}

// ---------------------------------------------------------------------------
// Creating files

TEST_F(WaveTest, CreatedFileIsWrittenFinishedAndReopened) {
    const fs::path p = dir() / "created.wav";
    // The old content is replaced, not appended to.
    writeBytes(p, Bytes(5000, 'o')); // replaced
    TWaveFormatEx f;
    InitPCMFormat(f, 16, 2, 8000);
    TMMWave wave;
    int changes = 0;
    wave.OnChange = [&](TObject*) { ++changes; };
    wave.CreateFile(p.string(), &f);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(wave.FileName(), fs::absolute(p).lexically_normal().string());
    const Bytes frames = numberedFrames(500);
    // WriteData counts bytes and WriteSamples counts frames: 1000 bytes are 250 frames, and 250
    // more frames make 500.
    EXPECT_EQ(wave.WriteData(frames.data(), 1000), 1000);
    EXPECT_EQ(wave.WriteSamples(frames.data() + 1000, 250), 250);
    EXPECT_EQ(wave.DataSize(), 500);
    wave.SetFileName(p.string()); // finishes the file and opens it for reading
    EXPECT_EQ(wave.DataSize(), 500);
    wave.OpenFile();
    EXPECT_EQ(frameNumbers(readPlayList(wave)), range(0, 500));
    EXPECT_EQ(samplesOf(p), frames);
}

TEST_F(WaveTest, ClosingAFileBeingWrittenFinishesIt) {
    const fs::path p = dir() / "closed.wav";
    TWaveFormatEx f;
    // 8-bit mono has one byte per frame, so 777 bytes are 777 frames.
    InitPCMFormat(f, 8, 1, 8000);
    {
        TMMWave wave;
        wave.CreateFile(p.string(), &f);
        const Bytes data = ramp(777);
        wave.WriteData(data.data(), 777);
    } // destroyed
    EXPECT_EQ(samplesOf(p), ramp(777));
}

TEST_F(WaveTest, CreateFileFailsCleanlyAndIgnoresEmptyArguments) {
    TWaveFormatEx f;
    InitPCMFormat(f, 16, 2, 8000);
    TMMWave wave;
    wave.SetFileName(thousand.string());
    // An empty name or a null format returns without touching the loaded file.
    wave.CreateFile("", &f);
    wave.CreateFile((dir() / "x.wav").string(), nullptr);
    EXPECT_EQ(wave.DataSize(), 1000) << "empty arguments do nothing";
    EXPECT_EQ(
        waveError([&] { wave.CreateFile((dir() / "no" / "such" / "folder.wav").string(), &f); }),
        "Unable to create wave file");
    EXPECT_EQ(wave.DataSize(), 1000) << "the wave keeps its file";
}

// ---------------------------------------------------------------------------
// Memory waves

TEST_F(WaveTest, AMemoryWaveReadsItsImage) {
    const Bytes image = readBytes(thousand);
    // true makes a memory wave, which holds the whole file image in memory.
    TMMWave wave(true);
    TMemoryStream stream(image);
    stream.SetPosition(500); // the whole stream counts, wherever it stands
    wave.LoadFromStream(stream);
    EXPECT_EQ(wave.DataSize(), 1000);
    EXPECT_EQ(wave.MemoryImage(), image);
    TMMCutList cuts;
    // cut(10, 980) removes frames 10..989, leaving 0..9 and 990..999; pieces of 7 bytes split
    // frames.
    cuts.AddCut(cut(10, 980));
    wave.SetCutList(&cuts);
    wave.OpenFile();
    EXPECT_EQ(frameNumbers(readPlayList(wave, 7)), join({range(0, 10), range(990, 1000)}));

    TMemoryStream out;
    // Saving writes the stored image back byte for byte.
    wave.SaveToStream(out);
    EXPECT_EQ(out.Bytes(), image);
}

TEST_F(WaveTest, ABadImageKeepsTheOldOne) {
    TMMWave wave(true);
    wave.SetFileName(thousand.string()); // read into memory
    EXPECT_EQ(wave.DataSize(), 1000);
    TMemoryStream garbage(Bytes(64, 'x'));
    // A failed load keeps the previous image, and so does a missing file, so all 1000 frames still
    // read.
    EXPECT_EQ(waveError([&] { wave.LoadFromStream(garbage); }), "Error reading wave file");
    EXPECT_EQ(wave.DataSize(), 1000);
    EXPECT_EQ(waveError([&] { wave.SetFileName((dir() / "missing.wav").string()); }),
              "Error reading wave file");
    wave.OpenFile();
    EXPECT_EQ(frameNumbers(readPlayList(wave)), range(0, 1000));
}

TEST_F(WaveTest, AMemoryWaveRefusesToWrite) {
    TMMWave wave(true);
    TWaveFormatEx f;
    InitPCMFormat(f, 16, 2, 8000);
    uint8_t b[4] = {};
    // A memory wave refuses to create files or write data, whatever the arguments.
    EXPECT_EQ(waveError([&] { wave.CreateFile((dir() / "m.wav").string(), &f); }),
              "Can't write to MemoryWave");
    EXPECT_EQ(waveError([&] { wave.WriteData(b, 4); }), "Can't write to MemoryWave");
    EXPECT_EQ(waveError([&] { wave.WriteSamples(b, 1); }), "Can't write to MemoryWave");
    wave.SetFileMustExist(false);
    EXPECT_TRUE(wave.FileMustExist()) << "ignored for a memory wave";
}

TEST_F(WaveTest, AFileWaveHasNoImageToLoad) {
    TMMWave wave;
    TMemoryStream stream(readBytes(thousand));
    EXPECT_EQ(waveError([&] { wave.LoadFromStream(stream); }), "This is not a MemoryWave");
}

TEST_F(WaveTest, AMemoryWaveStoresItsImageAsTheDataProperty) {
    TMMWave wave(true);
    TBinaryPropertyWriter empty;
    // With no data nothing is stored under Data.
    wave.DefineProperties(empty);
    EXPECT_TRUE(empty.Properties().empty()) << "nothing stored without data";

    wave.SetFileName(thousand.string());
    TBinaryPropertyWriter writer;
    wave.DefineProperties(writer);
    ASSERT_EQ(writer.Properties().count("Data"), 1u);
    EXPECT_EQ(writer.Properties().at("Data"), readBytes(thousand));

    TMMWave copy(true);
    TBinaryPropertyReader reader(writer.Properties());
    // Reading the property into a fresh memory wave restores both the image and its size.
    copy.DefineProperties(reader);
    EXPECT_EQ(copy.MemoryImage(), readBytes(thousand));
    EXPECT_EQ(copy.DataSize(), 1000);
}

// ---------------------------------------------------------------------------
// Assignment

TEST_F(WaveTest, AssignCopiesFileRangePositionAndCutListAsOneChange) {
    TMMWave source;
    source.SetFileName(thousand.string());
    source.SetEndPos(900);
    source.SetStartPos(100);
    source.SetPosition(50);
    source.SetIOBufferSize(20000);
    TMMCutList cuts;
    cuts.AddCut(cut(200, 100));
    source.SetCutList(&cuts);

    TMMWave wave;
    int changes = 0;
    wave.OnChange = [&](TObject*) { ++changes; };
    // All properties are copied as one change, so OnChange fires once.
    wave.Assign(&source);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(wave.FileName(), source.FileName());
    EXPECT_EQ(wave.GetStartPos(), 100);
    EXPECT_EQ(wave.GetEndPos(), 900);
    EXPECT_EQ(wave.GetPosition(), 50);
    EXPECT_EQ(wave.IOBufferSize(), 20000);
    // The cut list is shared by pointer, not copied.
    EXPECT_EQ(wave.CutList(), &cuts);
    EXPECT_EQ(segments(wave), (std::vector<Segment>{{100, 100}, {300, 600}}));
    wave.OpenFile();
    // Play position 50 is 50 frames into the first segment, file frame 150, so reading covers
    // 150..199 and then 300..899.
    EXPECT_EQ(frameNumbers(readPlayList(wave)), join({range(150, 200), range(300, 900)}));
}

TEST_F(WaveTest, AssignIntoAMemoryWaveLoadsTheFileIntoMemory) {
    TMMWave source;
    source.SetFileName(thousand.string());
    TMMWave wave(true);
    // A file wave assigned into a memory wave is read into memory; memory into memory copies the
    // image.
    wave.Assign(&source);
    EXPECT_EQ(wave.MemoryImage(), readBytes(thousand));
    TMMWave another(true);
    another.Assign(&wave);
    EXPECT_EQ(another.MemoryImage(), readBytes(thousand));
}

TEST_F(WaveTest, AMemoryWaveCannotBeAssignedToAFileWave) {
    TMMWave source(true);
    source.SetFileName(thousand.string());
    TMMWave wave;
    wave.SetFileName(thousand.string());
    // A memory wave into a file wave is refused with EConvertError before anything changes, as is
    // an object of another class.
    EXPECT_THROW(wave.Assign(&source), EConvertError);
    EXPECT_EQ(wave.DataSize(), 1000) << "refused before anything changed";
    TMMCutList other;
    EXPECT_THROW(wave.Assign(&other), EConvertError);
}

TEST_F(WaveTest, AssignFromAFileBeingCreatedOpensItByName) {
    TWaveFormatEx f;
    InitPCMFormat(f, 8, 1, 22050);
    TMMWave source;
    source.CreateFile((dir() / "recording.wav").string(), &f);
    // A wave with a record and no name: the format of a recording to come.
    TMMWave copy;
    copy.Assign(&source);
    ASSERT_NE(copy.GetPWaveFormat(), nullptr);
    EXPECT_EQ(copy.SampleRate(), 22050);
    EXPECT_EQ(copy.FileName(), source.FileName()) << "a named source is opened by name";
}

TEST_F(WaveTest, AssignNullFreesAndUnlinks) {
    TMMWave wave;
    wave.SetFileName(thousand.string());
    TMMCutList cuts;
    wave.SetCutList(&cuts);
    // nullptr frees the file and unlinks the cut list; assigning the empty wave to itself leaves
    // it empty.
    wave.Assign(nullptr);
    EXPECT_TRUE(wave.FileName().empty());
    EXPECT_EQ(wave.CutList(), nullptr);
    wave.Assign(&wave);
    EXPECT_TRUE(wave.FileName().empty());
}

} // namespace
