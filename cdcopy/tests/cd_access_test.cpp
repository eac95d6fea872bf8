// The access layer over image drives: drive lists and names, the two ways
// to the drives (SCSI commands through the Linux device code and the fake
// kernel, or the kernel's controls), the command blocks each maker's rules
// produce, table of contents arithmetic, sector reads with their retries,
// and the player.
#include "cdcopy/tests/cd_fixtures.h"

#include "cdcopy/cd_toc.h"
#include "cdcopy/scsi_commands.h"

#include "platform/clock.h"

#include <linux/cdrom.h>
#include <scsi/sg.h>

namespace {

using namespace cdtest;
using cdcopy::image::TImageDriveModel;
using cdcopy::image::TScsiRecord;

TEST(CDErrorTexts, CodesGiveTheirTextsAndUnknownCodesTheUnknownText) {
    struct Case {
        int32_t code;
        const char* text;
        int32_t result;
    };
    const Case cases[] = {
        {0, "", CDERR_NONE},
        {-1, "Initialization Error", CDERR_NONE},
        {-4, "Invalid DeviceID", CDERR_NONE},
        {-15, "Unable to read audio data", CDERR_NONE},
        {-16, "Synchronisation failed", CDERR_NONE},
        {-105, "Timeout during ASPI-call", CDERR_NONE},
        {7, "Unknown error code", CDERR_UNKNOWN},
        {-17, "Unknown error code", CDERR_UNKNOWN},
        {-106, "Unknown error code", CDERR_UNKNOWN},
    };
    for (const Case& c : cases) {
        std::string text = "untouched";
        EXPECT_EQ(CDErrorText(c.code, text), c.result) << c.code;
        EXPECT_EQ(text, c.text) << c.code;
    }
}

TEST(CDMsf, PackingAndFrameArithmetic) {
    EXPECT_EQ(MakeMSF(4, 3, 12), 0x0C0304u);
    EXPECT_EQ(MSFToFrames(MakeMSF(4, 3, 12)), 4 * 4500 + 3 * 75 + 12);
    EXPECT_EQ(FramesToMSF(18237), MakeMSF(4, 3, 12));
    EXPECT_EQ(FramesToMSF(-5), 0u);
    for (int32_t f : {0, 74, 75, 4499, 4500, 333000})
        EXPECT_EQ(MSFToFrames(FramesToMSF(f)), f);
}

// The track list walks the header's track numbers, so a disc whose first
// track is not 1 keeps its own tracks, and a reply cut short gives only the
// tracks whose end it holds.
TEST(CDTocReply, TracksComeFromTheHeadersNumbersWithinTheReply) {
    const auto reply = [](uint8_t First, uint8_t Last, std::vector<std::pair<uint8_t, uint32_t>> D,
                          std::size_t Declared) {
        Bytes r(4);
        r[0] = static_cast<uint8_t>(Declared >> 8);
        r[1] = static_cast<uint8_t>(Declared);
        r[2] = First;
        r[3] = Last;
        for (auto [track, lba] : D) {
            const Bytes d = {0, 0x10, track, 0, static_cast<uint8_t>(lba >> 24), static_cast<uint8_t>(lba >> 16),
                             static_cast<uint8_t>(lba >> 8), static_cast<uint8_t>(lba)};
            r.insert(r.end(), d.begin(), d.end());
        }
        return r;
    };
    TRawToc raw;
    TCDTOC toc;
    // Tracks 3 to 5 of a set, then the lead-out.
    ASSERT_TRUE(ParseReadTocReply(reply(3, 5, {{3, 0}, {4, 1000}, {5, 2500}, {0xAA, 4000}}, 34), raw));
    ASSERT_EQ(BuildTrackList(raw, toc), 3);
    EXPECT_EQ(toc.Tracks[0].Number, 3);
    EXPECT_EQ(toc.Tracks[2].Number, 5);
    EXPECT_EQ(MSFToFrames(toc.Tracks[2].Start), 2500 + 150);
    EXPECT_EQ(MSFToFrames(toc.Tracks[2].Length), 1500);
    // The reply says it is shorter than what arrived: the lead-out is not
    // taken, so the last track has no end and is left out.
    ASSERT_TRUE(ParseReadTocReply(reply(1, 2, {{1, 0}, {2, 100}, {0xAA, 200}}, 2 + 2 + 16), raw));
    EXPECT_EQ(BuildTrackList(raw, toc), 1);
    // Headers that cannot be.
    EXPECT_FALSE(ParseReadTocReply(reply(0, 2, {}, 2), raw));
    EXPECT_FALSE(ParseReadTocReply(reply(5, 4, {}, 2), raw));
    EXPECT_FALSE(ParseReadTocReply(reply(1, 100, {}, 2), raw));
    EXPECT_FALSE(ParseReadTocReply(Bytes{0, 2, 1}, raw));
}

TEST(CDDiscID, RepackedStartsAndTheEndOfAShortDisc) {
    TCDTOC toc;
    toc.Count = 2;
    toc.Tracks[0].Start = MakeMSF(0, 2, 0);
    toc.Tracks[1].Start = MakeMSF(3, 10, 5);
    toc.Tracks[1].Length = MakeMSF(1, 0, 1);
    const int32_t starts = (0 + 2 * 256 + 0) + (5 + 10 * 256 + 3 * 65536);
    const int32_t end = MSFToFrames(MakeMSF(3, 10, 5)) + MSFToFrames(MakeMSF(1, 0, 1)) + 1;
    EXPECT_EQ(CDDiscID(toc), starts + end);
    toc.Count = 0;
    EXPECT_EQ(CDDiscID(toc), 0);
}

class CDAccess : public ::testing::TestWithParam<Reach> {
protected:
    void SetUp() override { disc = standardDisc(::testing::UnitTest::GetInstance()->current_test_info()->name()); }

    std::shared_ptr<image::TImageDrive> driveWithDisc(TImageDriveModel Model = {}) {
        auto drive = drives.add(std::move(Model));
        std::string error;
        EXPECT_TRUE(drive->InsertDisc(disc.Cue, error)) << error;
        return drive;
    }

    TTestDisc disc;
    DriveSet drives{GetParam()};
};

TEST_P(CDAccess, DrivesAreListedByNodeAndInquiryName) {
    driveWithDisc({.Vendor = "TOSHIBA", .Product = "CDROM TEST"});
    driveWithDisc();
    Context c(drives.nodes());
    EXPECT_FALSE(c.generic());
    ASSERT_EQ(CDDeviceCount(c), 2);
    std::string name, letter;
    EXPECT_EQ(CDGetDeviceName(c, 0, name), CDERR_NONE);
    EXPECT_EQ(name, "TOSHIBA CDROM TEST");
    EXPECT_EQ(CDGetDriveLetter(c, 1, letter), CDERR_NONE);
    EXPECT_EQ(letter, "img1");
    EXPECT_EQ(CDGetDeviceName(c, 2, name), CDERR_DEVICEID);
    EXPECT_EQ(name, "Invalid DeviceID");
    EXPECT_EQ(CDSelectDevice(c, 1), CDERR_NONE);
    EXPECT_EQ(CDSelectDevice(c, 1), CDERR_DEVICEID); // already the current one
    EXPECT_EQ(CDSelectDevice(c, -1), CDERR_DEVICEID);
    EXPECT_EQ(CDSelectDevice(c, 2), CDERR_DEVICEID);
}

TEST_P(CDAccess, TheKernelsControlsServeWhenAskedForOrWhenNoDriveAnswersScsi) {
    driveWithDisc({.AnswersScsi = false});
    {
        Context c(drives.nodes());
        EXPECT_TRUE(c.generic());
    }
    driveWithDisc();
    Context asked(drives.nodes(), true);
    EXPECT_TRUE(asked.generic());
    ASSERT_EQ(CDDeviceCount(asked), 2);
    std::string name;
    CDGetDeviceName(asked, 1, name);
    EXPECT_EQ(name, "Generic Linux Device");
}

// Both ways to the drive give the same table of contents and sectors.
TEST_P(CDAccess, TheTableOfContentsAndTheSectorsInBothWays) {
    for (bool generic : {false, true}) {
        SCOPED_TRACE(generic);
        driveWithDisc();
        Context c(drives.nodes(), generic);
        ASSERT_EQ(CDSelectDevice(c, CDDeviceCount(c) - 1), CDERR_NONE);
        TCDTOC toc;
        ASSERT_EQ(CDReadTOC(c, toc), CDERR_NONE);
        ASSERT_EQ(toc.Count, 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(toc.Tracks[i].Number, i + 1);
            EXPECT_EQ(MSFToFrames(toc.Tracks[i].Start), 150 + 225 * i);
            // Each length is the distance to the next start, the last one
            // to the lead-out.
            EXPECT_EQ(MSFToFrames(toc.Tracks[i].Length), 225);
            EXPECT_EQ(toc.Tracks[i].Audio, i < 2);
        }
        // 100 sectors: more than one command or kernel call carries.
        EXPECT_EQ(readBlocks(c, 10, 100), disc.Bytes(10, 100));
        EXPECT_EQ(readBlocks(c, 449, 1), disc.Bytes(449, 1));
    }
    if (GetParam() == Reach::Kernel) {
        EXPECT_EQ(drives.kernel().Violations(), 0);
    }
}

TEST_P(CDAccess, ADriveThatReadsCdDaKeepsReadCdUnderAutoDetect) {
    auto drive = driveWithDisc();
    Context c(drives.nodes());
    ASSERT_EQ(CDSelectDevice(c, 0), CDERR_NONE);
    ASSERT_EQ(CDSetDeviceType(c, dtAUTO, false), CDERR_NONE);
    ASSERT_EQ(CDOpenDevice(c, true), CDERR_NONE);
    drive->TakeCommands();
    EXPECT_EQ(readBlocks(c, 0, 26), disc.Bytes(0, 26));
    const std::vector<TScsiRecord> sent = drive->TakeCommands();
    ASSERT_EQ(sent.size(), 1u);
    const Bytes readCd = {0xBE, 0x04, 0, 0, 0, 0, 0, 0, 26, 0xF0, 0, 0};
    EXPECT_EQ(sent[0].Cdb, readCd);
    EXPECT_EQ(drive->MalformedCommands(), 0);
}

// The maker rules through the command blocks a drive receives: the mode
// page each selects, the read command, and the data that comes out right
// (2368-byte blocks compacted, swapped samples swapped back) into a buffer
// of exactly 2352 bytes a sector.
TEST_P(CDAccess, MakerRulesSelectTheirModePageAndReadCommand) {
    struct Case {
        const char* name;
        TImageDriveModel model;
        TCDDeviceType type;
        Bytes modeList;
        Bytes firstRead;
    };
    const Bytes raw2368 = {0, 0, 0, 8, 0x82, 0, 0, 0, 0, 0, 0x09, 0x40};
    const Bytes cooked2352 = {0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0x09, 0x30};
    const Case cases[] = {
        {"Toshiba set explicitly", {.Vendor = "TOSHIBA", .RawBlocks = true}, dtTOSHIBA, raw2368,
         {0x28, 0, 0, 0, 0, 5, 0, 0, 26, 0}},
        {"Toshiba found by auto-detection",
         {.Vendor = "TOSHIBA", .ReadCd = false, .RawBlocks = true},
         dtAUTO,
         raw2368,
         {0x28, 0, 0, 0, 0, 5, 0, 0, 26, 0}},
        {"HP swaps its samples", {.Vendor = "HP", .ReadCd = false, .BigEndianAudio = true}, dtAUTO, cooked2352,
         {0x28, 0, 0, 0, 0, 5, 0, 0, 26, 0}},
        {"NEC reads with 0xD4", {.Vendor = "NEC", .ReadCd = false, .VendorD4 = true}, dtNEC, cooked2352,
         {0xD4, 0, 0, 0, 0, 5, 0, 0, 26, 0}},
        {"Sony reads with 0xD8", {.Vendor = "SONY", .ReadCd = false, .VendorD8 = true}, dtSONY, cooked2352,
         {0xD8, 0, 0, 0, 0, 5, 0, 0, 0, 26, 0, 0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto drive = driveWithDisc(k.model);
        Context c(drives.nodes());
        ASSERT_EQ(CDSelectDevice(c, CDDeviceCount(c) - 1), CDERR_NONE);
        ASSERT_EQ(CDSetDeviceType(c, k.type, false), CDERR_NONE);
        drive->TakeCommands();
        ASSERT_EQ(CDOpenDevice(c, true), CDERR_NONE);
        Bytes got(26 * kCDSectorSize);
        ASSERT_EQ(CDReadBlocks(c, got.data(), 5, 26), CDERR_NONE);
        EXPECT_EQ(got, disc.Bytes(5, 26));
        std::vector<TScsiRecord> sent = drive->TakeCommands();
        const auto select = std::find_if(sent.begin(), sent.end(), [](const TScsiRecord& r) { return r.Cdb[0] == 0x15; });
        ASSERT_NE(select, sent.end());
        EXPECT_EQ(select->Cdb, (Bytes{0x15, 0x10, 0, 0, 12, 0}));
        EXPECT_EQ(select->DataOut, k.modeList);
        EXPECT_EQ(sent.back().Cdb, k.firstRead);
        EXPECT_EQ(sent.back().DataLength, 26u * (k.model.RawBlocks ? 2368 : 2352));
        EXPECT_EQ(drive->MalformedCommands(), 0);
    }
}

TEST_P(CDAccess, AFailedReadIsTriedAgainExceptTheFirstAfterADataOpen) {
    auto drive = driveWithDisc();
    Context c(drives.nodes());
    ASSERT_EQ(CDSelectDevice(c, 0), CDERR_NONE);
    platform::ManualClock clock;
    platform::ScopedClock useClock(clock);
    int failures = 0;
    image::TImageDriveFaults faults;
    faults.FailRead = [&](int32_t, int32_t) { return failures-- > 0; };
    drive->SetFaults(faults);
    ASSERT_EQ(CDOpenDevice(c, true), CDERR_NONE);
    int32_t r = 0;
    failures = 1;
    readBlocks(c, 0, 1, &r);
    EXPECT_EQ(r, CDERR_READ) << "the first read after the open is tried once";
    failures = 19;
    const int64_t before = clock.microseconds();
    EXPECT_EQ(readBlocks(c, 0, 1, &r), disc.Bytes(0, 1));
    EXPECT_EQ(clock.microseconds() - before, 19 * 1000) << "1 ms between attempts";
    failures = 20;
    readBlocks(c, 0, 1, &r);
    EXPECT_EQ(r, CDERR_READ) << "twenty attempts in all";
}

TEST_P(CDAccess, ThePlayerFollowsTheClockAndTheTray) {
    auto drive = driveWithDisc();
    platform::ManualClock clock;
    platform::ScopedClock useClock(clock);
    Context c(drives.nodes());
    ASSERT_EQ(CDSelectDevice(c, 0), CDERR_NONE);
    EXPECT_EQ(CDMediaPresent(c), CDERR_NONE);
    EXPECT_EQ(CDGetMode(c), MCI_MODE_STOP);
    // Track 2 from its start for its length.
    ASSERT_EQ(CDPlay(c, MakeMSF(0, 5, 0), MakeMSF(0, 3, 0)), CDERR_NONE);
    EXPECT_EQ(CDGetMode(c), MCI_MODE_PLAY);
    clock.advance(1000000);
    EXPECT_EQ(CDGetPosition(c), static_cast<int32_t>(MakeMSF(0, 6, 0)));
    EXPECT_EQ(CDGetCurrentTrack(c), 2);
    clock.advance(3000000);
    EXPECT_EQ(CDGetMode(c), MCI_MODE_STOP) << "the play ended at the track's end";
    ASSERT_EQ(CDLockDoor(c, true), CDERR_NONE);
    EXPECT_EQ(CDLoadEject(c, false), CDERR_LOADEJECT);
    ASSERT_EQ(CDLockDoor(c, false), CDERR_NONE);
    ASSERT_EQ(CDLoadEject(c, false), CDERR_NONE);
    EXPECT_EQ(CDGetMode(c), MCI_MODE_OPEN);
    EXPECT_EQ(CDMediaPresent(c), CDERR_NOTREADY);
    ASSERT_EQ(CDLoadEject(c, true), CDERR_NONE);
    EXPECT_EQ(CDMediaPresent(c), CDERR_NONE);
    drive->RemoveDisc();
    EXPECT_EQ(CDMediaPresent(c), CDERR_NOTREADY);
    EXPECT_EQ(CDGetMode(c), MCI_MODE_NOT_READY);
    TCDTOC toc;
    EXPECT_NE(CDReadTOC(c, toc), CDERR_NONE);
    EXPECT_EQ(toc.Count, 0);
}

// Vendor reads need privileges the kernel does not give every user: the read
// fails with the read's own code. A handle opened only for reading cannot
// select the mode page: the data open fails as a whole rather than read
// blocks of another size.
TEST(CDAccessKernel, ACommandTheKernelRefusesFailsWithTheCallsOwnCode) {
    const TTestDisc disc = standardDisc(testName());
    DriveSet drives(Reach::Kernel);
    std::string error;
    ASSERT_TRUE(drives.add({.Vendor = "NEC", .ReadCd = false, .VendorD4 = true})->InsertDisc(disc.Cue, error));
    drives.kernel().SetUnprivileged(true);
    Context c(drives.nodes());
    ASSERT_EQ(CDSelectDevice(c, 0), CDERR_NONE);
    ASSERT_EQ(CDSetDeviceType(c, dtNEC, false), CDERR_NONE);
    int32_t r = 0;
    readBlocks(c, 0, 4, &r);
    EXPECT_EQ(r, CDERR_READ);
    drives.kernel().SetUnprivileged(true, true);
    EXPECT_EQ(CDOpenDevice(c, true), CDERR_OPEN);
    EXPECT_EQ(CDLockDoor(c, true), CDERR_LOCK);
}

INSTANTIATE_TEST_SUITE_P(Reaches, CDAccess, ::testing::Values(Reach::Kernel, Reach::Direct),
                         [](const auto& info) { return info.param == Reach::Kernel ? "ThroughTheKernel" : "Direct"; });

} // namespace
