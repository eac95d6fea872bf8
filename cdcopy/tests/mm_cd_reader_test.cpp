// The CD reader as a source of the chain: the buffers it fills, its fixed
// format, the properties it guards while reading, its drive list, and whole
// copies through trigger and wave file in every copy mode, read back by sox,
// soxi, ffprobe and bchunk.
#include "cdcopy/tests/cd_fixtures.h"
#include "cdcopy/tests/cd_peers.h"

#include "cdcopy/mm_cd_reader.h"

#include "engine/mm_trigger.h"
#include "engine/mm_wave_file.h"
#include "engine/pcm_format.h"

#include "platform/main_thread.h"
#include "platform/program_arguments.h"
#include "platform/user_message.h"
#include "platform/testing/wait_cap.h"

namespace {

using namespace cdtest;
using namespace engine;
namespace fs = std::filesystem;

class CDReader : public ::testing::Test {
protected:
    void SetUp() override {
        platform::setMainThread();
        disc = standardDisc(testName());
        drive = drives.add();
        std::string error;
        ASSERT_TRUE(drive->InsertDisc(disc.Cue, error)) << error;
    }
    void TearDown() override {
        platform::processPostedTasks();
        platform::clearProgramArguments();
    }

    DriveSet drives{Reach::Direct};
    ScopedCDDriveNodes scoped{drives.nodes()};
    TTestDisc disc;
    std::shared_ptr<image::TImageDrive> drive;
};

/// Loads buffers the way the trigger does until the reader has no more.
struct Loader {
    explicit Loader(TMMDSPComponent& Source, uint32_t Size) : source(Source), size(Size) {
        header = AllocWaveHdr(static_cast<int32_t>(Size));
    }
    ~Loader() { FreeWaveHdr(header); }

    /// One load: the bytes delivered and whether more follow.
    uint32_t load(bool& More) {
        header->dwBufferLength = size;
        header->dwBytesRecorded = 0;
        More = false;
        source.BufferLoad(header, More);
        data.insert(data.end(), header->lpData, header->lpData + header->dwBytesRecorded);
        return header->dwBytesRecorded;
    }

    TMMDSPComponent& source;
    uint32_t size;
    PWaveHdr header = nullptr;
    Bytes data;
};

// 225 sectors, 26 a read, 15 a buffer: the first load reads 26 sectors and
// keeps 11, the 15th load takes the last bytes and ends the data.
TEST_F(CDReader, BuffersTakeWholeReadsAndKeepTheRest) {
    TMMCDReader reader;
    reader.SetDeviceID(0);
    reader.SetBlockCount(26);
    reader.SetRange(MakeMSF(0, 2, 0), MakeMSF(0, 3, 0));
    reader.Open();
    reader.Start();
    drive->TakeCommands();
    Loader loader(reader, 35280);
    bool more = false;
    EXPECT_EQ(loader.load(more), 35280u);
    EXPECT_TRUE(more);
    EXPECT_EQ(reader.NextLBA(), 26);
    const auto reads = drive->TakeCommands();
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0].Cdb[8], 26);
    int loads = 1;
    while (more && loads < 100) {
        loader.load(more);
        ++loads;
    }
    EXPECT_EQ(loads, 15);
    EXPECT_EQ(loader.data, disc.TrackBytes(0));
    reader.Stop();
    reader.Close();
}

TEST_F(CDReader, RangeModeAndDriveCannotChangeWhileReading) {
    TMMCDReader reader;
    reader.SetDeviceID(0);
    reader.SetRange(MakeMSF(0, 2, 0), MakeMSF(0, 3, 0));
    reader.Open();
    const std::string text = "Change to property while device was open";
    const auto refuses = [&](const std::function<void()>& Change) {
        try {
            Change();
        } catch (const EMMCDDAError& e) {
            return std::string(e.what()) == text;
        }
        return false;
    };
    EXPECT_TRUE(refuses([&] { reader.SetRange(MakeMSF(0, 5, 0), MakeMSF(0, 1, 0)); }));
    EXPECT_TRUE(refuses([&] { reader.SetCopyMode(cmSync); }));
    EXPECT_TRUE(refuses([&] { reader.SetBlockCount(5); }));
    EXPECT_TRUE(refuses([&] { reader.SetDeviceType(dtTOSHIBA); }));
    reader.Close();
    reader.SetRange(MakeMSF(0, 5, 0), MakeMSF(0, 1, 0));
    EXPECT_EQ(reader.FirstLBA(), 225);
    EXPECT_EQ(reader.EndLBA(), 300);
}

TEST_F(CDReader, OnlyTheCdFormatIsTaken) {
    TMMCDReader reader;
    TWaveFormatEx mono{};
    InitPCMFormat(mono, 16, 1, 44100);
    const auto block = CopyWaveFormat(&mono);
    try {
        reader.SetPWaveFormat(&*block);
        FAIL() << "a foreign format was taken";
    } catch (const EMMCDDAError& e) {
        EXPECT_STREQ(e.what(), "It's not allowed to change the WaveFormat");
    }
    const PWaveFormat kept = reader.GetPWaveFormat();
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->Format.nSamplesPerSec, 44100u);
    EXPECT_EQ(kept->Format.nChannels, 2);
    EXPECT_EQ(kept->Format.wBitsPerSample, 16);
    TMMWaveFile sink;
    sink.SetInput(&reader);
    EXPECT_EQ(sink.GetPWaveFormat()->Format.nBlockAlign, 4) << "the format travels down the chain";
}

TEST(CDGenericSwitch, OnlyAWholeArgumentInEitherCaseCounts) {
    EXPECT_TRUE(UseGenericCDAccess({"/G"}));
    EXPECT_TRUE(UseGenericCDAccess({"show.kl5", "-g"}));
    EXPECT_FALSE(UseGenericCDAccess({"/Go"}));
    EXPECT_FALSE(UseGenericCDAccess({"x/G"}));
    EXPECT_FALSE(UseGenericCDAccess({"G", "--G", "/"}));
    EXPECT_FALSE(UseGenericCDAccess({}));
}

TEST_F(CDReader, TheSwitchOnTheCommandLineSelectsTheKernelsControls) {
    platform::setProgramArguments({"show.kl5", "/g"});
    TMMCDReader generic;
    EXPECT_TRUE(generic.Generic());
    ASSERT_EQ(generic.Devices().size(), 1u);
    EXPECT_EQ(generic.Devices()[0].Name, "Generic Linux Device");
    platform::setProgramArguments({"/gx"});
    TMMCDReader scsi;
    EXPECT_FALSE(scsi.Generic());
    EXPECT_EQ(scsi.Devices()[0].Name, "KALEON CD IMAGE");
}

// A drive without a name is left out of the list; the list's second drive
// is then the layer's third, and it is the one selected.
TEST_F(CDReader, TheListKeepsEachDrivesIndexInTheLayer) {
    drives.add({.Vendor = "", .Product = ""});
    auto third = drives.add({.Vendor = "THIRD"});
    const TTestDisc other = cdcopy::testing::MakeTestDisc(disc.Cue.parent_path(), "other", {{true, 100}});
    std::string error;
    ASSERT_TRUE(third->InsertDisc(other.Cue, error)) << error;
    TMMCDReader reader;
    ASSERT_EQ(reader.Devices().size(), 2u);
    EXPECT_EQ(reader.Devices()[1].LayerIndex, 2);
    reader.SetDeviceID(1);
    EXPECT_EQ(reader.DriveLetter(), "img2");
    ASSERT_TRUE(reader.ReadTOC());
    EXPECT_EQ(reader.Tracks().Count, 1);
    EXPECT_EQ(MSFToFrames(reader.Tracks().Tracks[0].Length), 100);
}

TEST_F(CDReader, NoDriveGivesTheInvalidIdTextsAndPlayerDefaults) {
    TMMCDReader reader;
    EXPECT_EQ(reader.DeviceID(), -1);
    EXPECT_EQ(reader.DeviceName(), "Invalid DeviceID");
    EXPECT_EQ(reader.DriveLetter(), "Invalid DeviceID");
    EXPECT_EQ(reader.DeviceType(), dtAUTO);
    EXPECT_EQ(reader.GetCurrentTrack(), 1);
    EXPECT_EQ(reader.GetPosition(), 0u);
    EXPECT_FALSE(reader.ReadTOC());
    EXPECT_THROW(reader.SetDeviceID(5), EMMCDDAError);
}

TEST_F(CDReader, TheDiscIdOfTheTestDisc) {
    TMMCDReader reader;
    reader.SetDeviceID(0);
    ASSERT_TRUE(reader.ReadTOC());
    // Starts 00:02:00, 00:05:00, 00:08:00; three tracks: the end of the
    // last (00:11:00 in frames) + 1 is added.
    const int32_t starts = 2 * 256 + 5 * 256 + 8 * 256;
    EXPECT_EQ(reader.GetDiscID(), starts + 11 * 75 + 1);
}

// ---------------------------------------------------------------------------
// Whole copies: reader -> trigger -> wave file.

struct CopyResult {
    bool stopped = false;
    std::vector<std::string> messages;
};

CopyResult copyTrack(TMMCDReader& Reader, const TCDTrack& Track, const fs::path& Target) {
    TMMTrigger trigger;
    TMMWaveFile file;
    file.Wave()->SetFileMustExist(false);
    file.Wave()->SetFileName(Target.string());
    trigger.SetInput(&Reader);
    trigger.SetOutput(&file);
    trigger.SetBufferSize(35280);
    CopyResult result;
    const auto previous = platform::setUserMessageHandler(
        [&](std::string_view Text) { result.messages.emplace_back(Text); });
    trigger.OnStop = [&](TObject*) {
        result.stopped = true;
        trigger.Close();
    };
    Reader.SetRange(Track.Start, Track.Length);
    trigger.Start();
    platform::testsupport::untilDone([&] { return result.stopped; }, [] { platform::waitForPostedTasks(20); });
    platform::processPostedTasks();
    platform::setUserMessageHandler(previous);
    trigger.SetInput(nullptr);
    return result;
}

class CDCopy : public CDReader, public ::testing::WithParamInterface<TMMCDCopyMode> {};

// The test disc's two audio tracks in each mode: the wave file's samples are
// the disc's and bchunk's, and soxi and ffprobe read 44100 Hz, 2 channels,
// 16 bits and 132300 samples.
TEST_P(CDCopy, ATrackBecomesTheSameWaveAsBchunksInEveryMode) {
    TMMCDReader reader;
    reader.SetDeviceID(0);
    reader.SetBlockCount(26);
    reader.SetCopyMode(GetParam());
    ASSERT_TRUE(reader.ReadTOC());
    for (std::size_t t = 0; t < 2; ++t) {
        SCOPED_TRACE(t + 1);
        const fs::path wave = disc.Cue.parent_path() / ("track" + std::to_string(t + 1) + ".wav");
        const CopyResult r = copyTrack(reader, reader.Tracks().Tracks[t], wave);
        ASSERT_TRUE(r.stopped);
        EXPECT_TRUE(r.messages.empty()) << r.messages.front();
        const Bytes samples = soxSamples(wave);
        EXPECT_EQ(samples, disc.TrackBytes(t));
        EXPECT_EQ(samples, bchunkTrack(disc.Bin, disc.Cue, static_cast<int>(t + 1)));
        EXPECT_EQ(soxiDescription(wave), "44100 2 16 132300");
        EXPECT_EQ(ffprobeDescription(wave), "pcm_s16le,44100,2,132300");
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, CDCopy, ::testing::Values(cmNormal, cmBurst, cmSync), [](const auto& info) {
    return info.param == cmNormal ? "Normal" : info.param == cmBurst ? "Burst" : "Sectorsync";
});

// Jitter on every read that goes back: Sectorsync still copies the second
// track byte for byte, last buffer included; data it cannot align ends the
// copy with "Synchronisation failed" and leaves a shorter, valid wave.
TEST_F(CDReader, SectorsyncCopiesThroughJitterAndReportsWhatItCannotAlign) {
    TMMCDReader reader;
    reader.SetDeviceID(0);
    reader.SetBlockCount(26);
    reader.SetCopyMode(cmSync);
    ASSERT_TRUE(reader.ReadTOC());
    image::TImageDriveFaults faults;
    faults.JitterSteps = 300;
    faults.JitterSeed = 5;
    drive->SetFaults(faults);
    const fs::path wave = disc.Cue.parent_path() / "jitter.wav";
    CopyResult r = copyTrack(reader, reader.Tracks().Tracks[1], wave);
    ASSERT_TRUE(r.stopped);
    EXPECT_EQ(soxSamples(wave), disc.TrackBytes(1));

    faults = {};
    faults.Reads = image::TImageDriveFaults::Content::Noise;
    drive->SetFaults(faults);
    const fs::path broken = disc.Cue.parent_path() / "noise.wav";
    r = copyTrack(reader, reader.Tracks().Tracks[1], broken);
    ASSERT_TRUE(r.stopped);
    EXPECT_EQ(r.messages, std::vector<std::string>{"Synchronisation failed"});
    const std::string description = soxiDescription(broken);
    EXPECT_EQ(description.substr(0, 11), "44100 2 16 ") << description;
    EXPECT_LT(std::stoi(description.substr(11)), 132300);
}

} // namespace
